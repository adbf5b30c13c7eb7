/*
 * Checks the byte-string helpers used for PDF text: searching, trimming, copying, ASCII case
 * change, replacement, comparison, integer and truth conversion, and a NaN test on
 * single-precision bit patterns. Each test calls the helpers directly with fixed inputs, and no
 * state is shared between tests. Integer parsing either falls back to a given default or throws
 * EConvertError, the latter declared in the errors header.
 */
#include "engine/pdf_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/errors.h"

namespace kestrane {
namespace {

TEST(PdfHelpers, ByteStringHelpers) {
  // Positions are 1-based and 0 means no match, as it also does when either the needle or the text
  // is empty; "bc" in "abcbc" answers the first match, 2.
  EXPECT_EQ(PdfPos("", "abc"), 0);
  EXPECT_EQ(PdfPos("b", ""), 0);
  EXPECT_EQ(PdfPos("bc", "abcbc"), 2);
  EXPECT_EQ(PdfPos("x", "abc"), 0);
  // The explicit length of 10 keeps the trailing NUL; trimming drops bytes at or below 32 from
  // both ends, NUL included.
  EXPECT_EQ(PdfTrim(std::string("\x01 \tab c\r\n\0", 10)), "ab c");
  EXPECT_EQ(PdfTrim("   "), "");
  EXPECT_EQ(PdfTrim("\xa0x\xa0"), "\xa0x\xa0");  // bytes above 32 stay
  // Copy takes a 1-based start, so 0 and -5 both act as 1; a start past the end gives empty, and a
  // length of INT64_MAX stops at the end of the text.
  EXPECT_EQ(PdfCopy("abcdef", 0, 2), "ab");
  EXPECT_EQ(PdfCopy("abcdef", -5, 3), "abc");
  EXPECT_EQ(PdfCopy("abc", 5, 2), "");
  EXPECT_EQ(PdfCopy("abc", 4, 2), "");
  EXPECT_EQ(PdfCopy("abc", 2, 0), "");
  EXPECT_EQ(PdfCopy("abc", 2, -1), "");
  EXPECT_EQ(PdfCopy("abc", 2, INT64_MAX), "bc");
  EXPECT_EQ(PdfCopy("abc", INT64_MAX, 1), "");
  // Only ASCII letters change case; the UTF-8 bytes of é stay as they are.
  EXPECT_EQ(PdfUpperCase("a#\xc3\xa9z"), "A#\xc3\xa9Z");
  EXPECT_EQ(CopyAnsiString(std::string("a\0b", 3)), std::string("a\0b", 3));
  EXPECT_EQ(DuplicateAnsiString("xy"), "xy");
}

TEST(PdfHelpers, StringReplace) {
  EXPECT_EQ(PdfStringReplace("aXbxc", "x", "-", ReplaceFirst), "aXb-c");
  // IgnoreCase without ReplaceAll still replaces only the first match, here the capital X.
  EXPECT_EQ(PdfStringReplace("aXbxc", "x", "-", IgnoreCase), "a-bxc");
  EXPECT_EQ(PdfStringReplace("aXbxc", "x", "-", ReplaceAll | IgnoreCase), "a-b-c");
  EXPECT_EQ(PdfStringReplace("aaaa", "aa", "a", ReplaceAll), "aa");  // no rescanning
  EXPECT_EQ(PdfStringReplace("abc", "", "z", ReplaceAll), "abc");
  EXPECT_EQ(PdfStringReplace("abc", "abcd", "z", ReplaceAll), "abc");
  // Case folding covers ASCII only, so \xe9 does not match \xc9.
  EXPECT_EQ(PdfStringReplace("\xe9\xc9", "\xe9", "e", ReplaceAll | IgnoreCase), "e\xc9");
}

// Results are -1, 0 or 1 in unsigned byte order, with embedded NULs compared like any byte; "Font"
// is above "FONT" because 'o' (0x6F) exceeds 'O' (0x4F).
TEST(PdfHelpers, CompareIsByteOrderWithAsciiCaseFolding) {
  EXPECT_EQ(PdfCompareStr("abc", "abc"), 0);
  EXPECT_EQ(PdfCompareStr("abc", "abd"), -1);
  EXPECT_EQ(PdfCompareStr("b", "a"), 1);
  EXPECT_EQ(PdfCompareStr("ab", "abc"), -1);
  EXPECT_EQ(PdfCompareStr("Font", "FONT"), 1);
  EXPECT_EQ(PdfCompareStr(std::string("a\0b", 3), std::string("a\0c", 3)), -1);
  EXPECT_EQ(PdfCompareStr(std::string("a\0", 2), "a"), 1);
  EXPECT_EQ(PdfCompareStr("\x80", "\x7f"), 1);
  EXPECT_EQ(PdfCompareText("Font", "FONT"), 0);
  EXPECT_EQ(PdfCompareText("font", "FONU"), -1);
  EXPECT_EQ(PdfCompareText("\xe9", "\xc9"), 1);  // only ASCII letters fold
  EXPECT_EQ(PdfCompareText(std::string("A\0B", 3), std::string("a\0b", 3)), 0);
}

// Hex takes a $, 0x or X prefix; leading blanks pass but a tab or a trailing blank does not. Hex
// wraps within 32 bits, so $FFFFFFFF is -1, while decimal text outside the int32 range is bad.
TEST(PdfHelpers, IntegerTexts) {
  struct Case {
    const char* text;
    int32_t value;  // 7 when bad
  } cases[] = {
      {"$1F", 31},        {"0x1f", 31},         {"X10", 16},          {"x10", 16},
      {"  42", 42},       {"+42", 42},          {"-42", -42},         {"-$10", -16},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}, {"$FFFFFFFF", -1},
      {"007", 7},         {"12abc", 7},         {"-", 7},             {"", 7},
      {"4294967296", 7},  {"2147483648", 7},    {"-2147483649", 7},   {"$100000000", 7},
      {"42 ", 7},         {"$", 7},             {"0x", 7},            {"1.5", 7},
      {"--1", 7},         {"\t1", 7},           {"$G", 7},            {"1e3", 7},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfStrToIntDef(c.text, 7), c.value) << c.text;
  EXPECT_EQ(PdfStrToIntDef("-", 0), 0);
  EXPECT_EQ(PdfStrToIntDef("4294967296", 0), 0);
  EXPECT_EQ(PdfStrToInt("$7fffffff"), INT32_MAX);
  EXPECT_THROW(PdfStrToInt("12abc"), EConvertError);
  EXPECT_THROW(PdfStrToInt("4294967296"), EConvertError);
  EXPECT_EQ(PdfStrToInt64Def("4294967296", 0), 4294967296);
  EXPECT_EQ(PdfStrToInt64Def("-9223372036854775808", 0), INT64_MIN);
  EXPECT_EQ(PdfStrToInt64Def("9223372036854775808", 5), 5);
  EXPECT_EQ(PdfStrToInt64Def("$FFFFFFFFFFFFFFFF", 0), -1);
  EXPECT_EQ(PdfStrToInt64Def("$10000000000000000", 3), 3);
}

// Hex is padded to at least the given digits and never cut, and a negative value shows the full
// width of its argument type.
TEST(PdfHelpers, IntegerAndTruthTextsOut) {
  EXPECT_EQ(PdfIntToStr(0), "0");
  EXPECT_EQ(PdfIntToStr(-123), "-123");
  EXPECT_EQ(PdfIntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_EQ(PdfIntToHex(255, 4), "00FF");
  EXPECT_EQ(PdfIntToHex(0x12345, 2), "12345");
  EXPECT_EQ(PdfIntToHex(0, 0), "0");
  EXPECT_EQ(PdfIntToHex(int32_t{-1}, 2), "FFFFFFFF");
  EXPECT_EQ(PdfIntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(PdfIntToHex(uint8_t{0xAB}, 1), "AB");
  EXPECT_EQ(PdfBoolToStr(true), "T");
  EXPECT_EQ(PdfBoolToStr(false), "F");
  // Only the exact text "T" reads as true.
  EXPECT_TRUE(PdfStrToBool("T"));
  EXPECT_FALSE(PdfStrToBool("t"));
  EXPECT_FALSE(PdfStrToBool("TRUE"));
  EXPECT_FALSE(PdfStrToBool(""));
}

// A NaN has all exponent bits set and a non-zero mantissa: 0xFF800001 is negative with mantissa 1.
TEST(PdfHelpers, SingleNaN) {
  EXPECT_FALSE(IsSingleNaN(0x7F800000u));  // +infinity
  EXPECT_FALSE(IsSingleNaN(0xFF800000u));  // -infinity
  EXPECT_TRUE(IsSingleNaN(0x7FC00000u));
  EXPECT_TRUE(IsSingleNaN(0xFF800001u));
  EXPECT_FALSE(IsSingleNaN(0x3F800000u));  // 1.0
  EXPECT_FALSE(IsSingleNaN(0x007FFFFFu));  // subnormal
}

}  // namespace
}  // namespace kestrane
