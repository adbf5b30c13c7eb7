/*
 * Checks text and float conversions: a strict colour-number parser that leaves its output
 * untouched when it fails, a general float writer that keeps 15 significant digits, picture-format
 * output with optional digits, grouping, literals and sections, and date pictures over days
 * counted from 1899-12-30.
 */
#include "engine/pdf_number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/errors.h"

namespace kestrane {
namespace {

// The separator must match the one passed, and a leading or trailing blank is allowed but a tab is
// not. An exponent needs digits, and hex, NaN and infinity are refused; underflow such as 1e-400
// reads as 0, but overflow such as 1e400 fails.
TEST(PdfNumberText, ColourNumbersAreStrict) {
  struct Case {
    const char* text;
    char separator;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", '.', true, 0.5},     {"0,5", ',', true, 0.5},     {"0,5", '.', false, 0},
      {"0.5", ',', false, 0},      {" -1e2", '.', true, -100},  {"+1", '.', true, 1},
      {"1", '.', true, 1},         {".5", '.', true, 0.5},      {"5.", '.', true, 5},
      {"1E-2", '.', true, 0.01},   {"2e+1", '.', true, 20},     {"0.5 ", '.', true, 0.5},
      {"1e-400", '.', true, 0},    {"-0", '.', true, 0},
      {"", '.', false, 0},         {" ", '.', false, 0},        {".", '.', false, 0},
      {"nan", '.', false, 0},      {"NaN", '.', false, 0},      {"inf", '.', false, 0},
      {"-infinity", '.', false, 0}, {"0x1p3", '.', false, 0},   {"0x10", '.', false, 0},
      {"1e", '.', false, 0},       {"1e+", '.', false, 0},      {"1.2.3", '.', false, 0},
      {"1,000.5", '.', false, 0},  {"--1", '.', false, 0},      {"1 2", '.', false, 0},
      {"1e400", '.', false, 0},    {"\t1", '.', false, 0},      {"1f", '.', false, 0},
      {"e5", '.', false, 0},       {"+", '.', false, 0},
  };
  // The output starts at 99 so the loop can show that a failed parse leaves it unchanged.
  for (const Case& c : cases) {
    double out = 99;
    EXPECT_EQ(ParseColourNumber(c.text, c.separator, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(out, c.value) << c.text;
    } else {
      EXPECT_EQ(out, 99) << c.text;
    }
  }
  // The default separator is '.', so "3,25" throws EConvertError, as does "inf".
  EXPECT_DOUBLE_EQ(PdfStrToFloat("3.25"), 3.25);
  EXPECT_DOUBLE_EQ(PdfStrToFloat("3,25", ','), 3.25);
  EXPECT_THROW(PdfStrToFloat("3,25"), EConvertError);
  EXPECT_THROW(PdfStrToFloat("inf"), EConvertError);
}

// Text switches to E notation from 1e15 up and from 1e-6 down, while 0.00001 stays plain; NaN,
// infinity and -0 all give "0".
TEST(PdfNumberText, GeneralFloatText) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {123456789012345.0, "123456789012345"},
      {1e15, "1E15"},
      {1.5e20, "1.5E20"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1E-6"},
      {-1.25e-7, "-1.25E-7"},
      {44259.2125, "44259.2125"},
      {std::numeric_limits<double>::quiet_NaN(), "0"},
      {std::numeric_limits<double>::infinity(), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(PdfFloatToStr(c.value), c.text) << c.value;
  // The separator also replaces the point in exponent form.
  EXPECT_EQ(PdfFloatToStr(-2.25, ','), "-2,25");
  EXPECT_EQ(PdfFloatToStr(1.5e20, ','), "1,5E20");
  // The text reads back within the 15 digits it keeps.
  const double v = 12345.678901234567;
  EXPECT_NEAR(PdfStrToFloat(PdfFloatToStr(v)), v, 1e-9);
}

// '0' forces a digit and '#' shows one only when needed, yet integer digits beyond the picture
// still appear, as 123 under "00" shows. Quoted text is copied as is, and ';' separates the
// negative and zero sections. A negative value that rounds to zero loses its sign, and an empty
// picture falls back to general text.
TEST(PdfNumberText, PictureFormat) {
  struct Case {
    const char* format;
    double value;
    const char* text;
  } cases[] = {
      {"00", 5, "05"},
      {"00", 123, "123"},
      {"0.00", 3.14159, "3.14"},
      {"0.00", 2.005, "2.00"},  // the binary value is just below 2.005
      {"0.##", 2.5, "2.5"},
      {"0.##", 2, "2"},
      {"#.##", 0.5, ".5"},
      {"#,##0", 1234567, "1,234,567"},
      {"#,##0.0", -1234.56, "-1,234.6"},
      {"0.00", -0.001, "0.00"},
      {"0.0E+00", 12345, "1.2E+04"},
      {"0.0E-0", 0.00012, "1.2E-4"},
      {"'x='0", 3, "x=3"},
      {"0' pt'", 3, "3 pt"},
      {"0;(0)", -4, "(4)"},
      {"0;(0);'zero'", 0, "zero"},
      {"", 0.5, "0.5"},
      {"0", std::numeric_limits<double>::quiet_NaN(), "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PdfFormatFloat(c.format, c.value), c.text) << c.format << " " << c.value;
  }
}

TEST(PdfNumberText, DateTimePicture) {
  // 2021-03-04 05:06:07.890 as days since 1899-12-30.
  const double when = 44259 + (5 * 3600 + 6 * 60 + 7.890) / 86400.0;
  // After an hour field, "mm" means minutes.
  EXPECT_EQ(PdfFormatDateTime("yyyymmddhhnnss", when), "20210304050607");
  EXPECT_EQ(PdfFormatDateTime("yyyy-mm-dd hh:mm:ss.zzz", when), "2021-03-04 05:06:07.890");
  EXPECT_EQ(PdfFormatDateTime("d/m/yy h:n:s", when), "4/3/21 5:6:7");
  EXPECT_EQ(PdfFormatDateTime("'yyyy'=yyyy", when), "yyyy=2021");
  EXPECT_EQ(PdfFormatDateTime("YYYY-MM-DD", when), "2021-03-04");
  EXPECT_EQ(PdfFormatDateTime("yyyy-mm-dd", 0), "1899-12-30");
  // For -1.25 the day is 1899-12-29 and the fraction 0.25 is counted forward from midnight, giving
  // 06:00.
  EXPECT_EQ(PdfFormatDateTime("yyyy-mm-dd hh:nn", -1.25), "1899-12-29 06:00");
  EXPECT_EQ(PdfFormatDateTime("yyyy-mm-dd", 2958465), "9999-12-31");
  // Day 2958465 is the last date shown; 1e12 and NaN give empty text.
  EXPECT_EQ(PdfFormatDateTime("yyyy", 1e12), "");
  EXPECT_EQ(PdfFormatDateTime("yyyy", std::numeric_limits<double>::quiet_NaN()), "");
  // The seventh field fills zzz, padded to three digits as 005.
  platform::LocalDateTime t{2024, 2, 29, 23, 59, 58, 5, 0};
  EXPECT_EQ(PdfFormatDateTime("dd.mm.yyyy hh:nn:ss zzz", t), "29.02.2024 23:59:58 005");
}

}  // namespace
}  // namespace kestrane
