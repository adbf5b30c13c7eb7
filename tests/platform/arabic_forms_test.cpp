#include "platform/arabic_forms.h"

#include <gtest/gtest.h>
#include <unicode/ushape.h>

#include <algorithm>
#include <vector>

namespace kestrane::platform {
namespace {

TEST(ArabicForms, LettersTakeTheFormOfWhereTheyStand) {
  const struct {
    const char* what;
    std::u16string text, joined;
    bool shown_order;
    std::vector<size_t> lam_alef;  // lam, alef, and the ligature as its code
  } cases[] = {
      // beh initial, yeh medial, teh final; a blank ends the word; alef only joins on its right.
      {"a word", u"\u0628\u064A\u062A", u"\uFE91\uFEF4\uFE96", false, {}},
      {"two words and a colon", u"\u0628\u062A: \u0627\u0628", u"\uFE91\uFE96: \uFE8D\uFE8F", false, {}},
      // lam before alef stays two letters, lam medial and alef final; their ligature is final too.
      {"lam alef", u"\u0628\u0644\u0627", u"\uFE91\uFEE0\uFE8E", false, {1, 2, 0xFEFC}},
      {"lam alef in the order shown", u"\u0627\u0644\u0628", u"\uFE8E\uFEE0\uFE91", true, {1, 0, 0xFEFC}},
      // A lam that starts its group makes the isolated ligature, also across a mark (fatha).
      {"lam hamza-alef", u"\u0644\u0623", u"\uFEDF\uFE84", false, {0, 1, 0xFEF7}},
      {"lam, fatha, alef madda", u"\u0644\u064E\u0622 ", u"\uFEDF\u064E\uFE82 ", false, {0, 2, 0xFEF5}},
      {"other characters stay", u"A1 \u05D0", u"A1 \u05D0", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::u16string text = c.text;
    const std::vector<TLamAlef> pairs = ToJoinedForms(text, c.shown_order);
    EXPECT_TRUE(text == c.joined);
    std::vector<size_t> lam_alef;
    for (const TLamAlef& pair : pairs) lam_alef.insert(lam_alef.end(), {pair.lam, pair.alef, pair.ligature});
    EXPECT_EQ(lam_alef, c.lam_alef);
  }
}

TEST(ArabicForms, FormsAndLigaturesAreThoseOfTheShaper) {
  // The forms, with each lam-alef pair drawn as its ligature, are the letters ICU's shaper gives
  // when it makes the ligatures itself (it leaves a blank beside each).
  const std::u16string label =
      u"\u0623\u0647\u0644\u0627 \u0648\u0633\u0647\u0644\u0627 \u0625\u0644\u0649 \u0627\u0644\u0645\u062F\u0631\u0633\u0629\u060C "
      u"\u0645\u0633\u0624\u0648\u0644\u060C \u0631\u0626\u064A\u0633\u060C \u0622\u0645\u0646\u060C \u0645\u0627\u0621\u060C "
      u"\u0647\u064A\u0626\u0629 \u0627\u0644\u0633\u0644\u0627\u0645 \u0644\u0622\u0644\u0626 \u0625\u0644\u0627 \u0644\u0623\u0646";
  std::u16string ours = label;
  std::vector<bool> merged(label.size(), false);
  for (const TLamAlef& pair : ToJoinedForms(ours)) {
    ours[pair.lam] = pair.ligature;
    merged[pair.alef] = true;
  }
  std::u16string drawn;
  for (size_t i = 0; i < ours.size(); ++i) {
    if (!merged[i] && ours[i] != u' ') drawn += ours[i];
  }
  std::vector<UChar> shaped(label.size());
  UErrorCode status = U_ZERO_ERROR;
  u_shapeArabic(reinterpret_cast<const UChar*>(label.data()), static_cast<int32_t>(label.size()), shaped.data(),
                static_cast<int32_t>(shaped.size()), U_SHAPE_LETTERS_SHAPE | U_SHAPE_LENGTH_FIXED_SPACES_NEAR, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::u16string icu;
  for (UChar c : shaped) {
    if (c != u' ') icu += static_cast<char16_t>(c);
  }
  EXPECT_TRUE(drawn == icu);
  EXPECT_EQ(drawn.size(), label.size() - std::count(label.begin(), label.end(), u' ') - 6);  // six ligatures
}

TEST(ArabicForms, AFormReadsAsTheCharactersItStandsFor) {
  EXPECT_EQ(CharactersOfJoinedForm(0xFE91), U"\u0628");
  EXPECT_EQ(CharactersOfJoinedForm(0xFE8E), U"\u0627");
  EXPECT_EQ(CharactersOfJoinedForm(0xFB58), U"\u067E");  // peh initial, a form of Persian
  // Letters with hamza or madda read as the letters, composed, not as alef and a mark.
  EXPECT_EQ(CharactersOfJoinedForm(0xFE83), U"\u0623");
  EXPECT_EQ(CharactersOfJoinedForm(0xFE81), U"\u0622");
  EXPECT_EQ(CharactersOfJoinedForm(0xFE8C), U"\u0626");
  EXPECT_EQ(CharactersOfJoinedForm(0xFBA4), U"\u06C0");  // Persian heh with yeh above
  EXPECT_EQ(CharactersOfJoinedForm(0xFBB0), U"\u06D3");  // Urdu yeh barree with hamza above
  EXPECT_EQ(CharactersOfJoinedForm(0xFEFB), U"\u0644\u0627");  // a ligature reads as both letters
  EXPECT_EQ(CharactersOfJoinedForm(0xFEF8), U"\u0644\u0623");
  EXPECT_EQ(CharactersOfJoinedForm(U'A'), U"A");
  EXPECT_TRUE(IsArabicLetter(0x0628));
  EXPECT_FALSE(IsArabicLetter(0x0660));  // a digit
  EXPECT_FALSE(IsArabicLetter(0xFE91));
}

}  // namespace
}  // namespace kestrane::platform
