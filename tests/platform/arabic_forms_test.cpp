#include "platform/arabic_forms.h"

#include <gtest/gtest.h>

namespace kestrane::platform {
namespace {

TEST(ArabicForms, LettersTakeTheFormOfWhereTheyStand) {
  const struct {
    const char* what;
    std::u16string text, joined;
    bool shown_order;
  } cases[] = {
      // beh initial, yeh medial, teh final; a blank ends the word; alef only joins on its right.
      {"a word", u"\u0628\u064A\u062A", u"\uFE91\uFEF4\uFE96", false},
      {"two words and a colon", u"\u0628\u062A: \u0627\u0628",
       u"\uFE91\uFE96: \uFE8D\uFE8F", false},
      // lam before alef stays two letters, lam medial and alef final, not their ligature.
      {"lam alef", u"\u0628\u0644\u0627", u"\uFE91\uFEE0\uFE8E", false},
      {"lam alef in the order shown", u"\u0627\u0644\u0628", u"\uFE8E\uFEE0\uFE91", true},
      {"other characters stay", u"A1 \u05D0", u"A1 \u05D0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string text = c.text;
    ToJoinedForms(text, c.shown_order);
    EXPECT_TRUE(text == c.joined);
  }
}

TEST(ArabicForms, AFormReadsAsItsLetter) {
  EXPECT_EQ(LetterOfJoinedForm(0xFE91), char32_t{0x0628});
  EXPECT_EQ(LetterOfJoinedForm(0xFE8E), char32_t{0x0627});
  EXPECT_EQ(LetterOfJoinedForm(0xFB58), char32_t{0x067E});  // peh initial, a form of Persian
  EXPECT_EQ(LetterOfJoinedForm(0xFEFB), char32_t{0xFEFB});  // a ligature of two letters stays
  EXPECT_EQ(LetterOfJoinedForm(U'A'), char32_t{U'A'});
  EXPECT_TRUE(IsArabicLetter(0x0628));
  EXPECT_FALSE(IsArabicLetter(0x0660));  // a digit
  EXPECT_FALSE(IsArabicLetter(0xFE91));
}

}  // namespace
}  // namespace kestrane::platform
