#include "platform/utf.h"

#include <gtest/gtest.h>

namespace kestrane::platform {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  const std::string text = "a\x7f\xc3\xa9\xe2\x82\xac\xef\xbf\xbf\xf0\x9f\x98\x80\xf4\x8f\xbf\xbf";
  std::u16string wide;
  ASSERT_TRUE(Utf8ToUtf16(text, wide));
  EXPECT_EQ(wide, (std::u16string{u'a', 0x7f, 0xe9, 0x20ac, 0xffff, 0xd83d, 0xde00, 0xdbff, 0xdfff}));
  std::string back;
  ASSERT_TRUE(Utf16ToUtf8(wide, back));
  EXPECT_EQ(back, text);
  EXPECT_TRUE(IsValidUtf8(text));
  // A zero character is a character like any other here.
  ASSERT_TRUE(Utf8ToUtf16(std::string("a\0b", 3), wide));
  EXPECT_EQ(wide.size(), 3u);
}

TEST(Utf, RejectsMalformedUtf8) {
  const char* const bad[] = {
      "\x80",              // lone continuation byte
      "\xc0\xaf",          // overlong "/"
      "\xc1\xbf",          // overlong
      "\xe0\x80\xaf",      // overlong three-byte form
      "\xf0\x80\x80\xaf",  // overlong four-byte form
      "\xed\xa0\x80",      // encoded high surrogate D800
      "\xed\xbf\xbf",      // encoded low surrogate DFFF
      "\xf4\x90\x80\x80",  // U+110000
      "\xf5\x80\x80\x80",  // lead byte beyond the range
      "\xff",
      "\xc3",              // truncated
      "\xe2\x82",          // truncated
      "\xc3\x28",          // bad continuation
      "ok\xe2\x82",        // truncated at the end after good text
  };
  for (const char* s : bad) {
    std::u16string out = u"left over";
    EXPECT_FALSE(Utf8ToUtf16(s, out)) << ::testing::PrintToString(std::string(s));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(IsValidUtf8(s)) << ::testing::PrintToString(std::string(s));
  }
}

TEST(Utf, RejectsLoneSurrogates) {
  const std::u16string bad[] = {
      {0xd800}, {0xdc00}, {u'a', 0xd83d}, {0xd83d, u'a'}, {0xde00, 0xd83d},
  };
  for (const auto& s : bad) {
    std::string out = "left over";
    EXPECT_FALSE(Utf16ToUtf8(s, out));
    EXPECT_TRUE(out.empty());
  }
}

TEST(Utf, CharactersAreTheScalarValuesUnicodeAssigns) {
  // Private-use characters count; noncharacters and unassigned code points do not.
  for (char32_t c : {U'A', char32_t{0xFFFD}, char32_t{0xFDCF}, char32_t{0xFDF0}, char32_t{0x1F600}, char32_t{0xE000},
                     char32_t{0x10FFFD}, char32_t{0xFFAB}}) {
    EXPECT_TRUE(IsUnicodeCharacter(c)) << std::hex << static_cast<unsigned>(c);
  }
  for (char32_t c : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0xFDD0}, char32_t{0xFDEF}, char32_t{0xFFFE},
                     char32_t{0xFFFF}, char32_t{0x1FFFE}, char32_t{0x10FFFF}, char32_t{0x110000}, char32_t{0xFFDF},
                     char32_t{0x0378}}) {
    EXPECT_FALSE(IsUnicodeCharacter(c)) << std::hex << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace kestrane::platform
