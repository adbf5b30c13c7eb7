#include "engine/glyph_names.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrane {
namespace {

TEST(GlyphNames, AdobeNamesWhereTheListHasOneElseUnicodeNames) {
  const struct {
    char32_t character;
    const char* name;
  } cases[] = {
      {U'A', "A"},
      {0x2264, "lessequal"},
      {0x2212, "minus"},
      {0x2192, "arrowright"},
      {0x2113, "afii61289"},   // the list also names it lsquare
      {0x0416, "afii10024"},   // as the 1251 /Differences name it, not Zhecyrillic
      {0x1EBF, "ecircumflexacute"},
      {0x00A0, "space"},       // as the code pages' /Differences draw it
      {0x51FA, "uni51FA"},     // not in the list
      {0x00E9, "eacute"},
      {0x1F600, "u1F600"},     // beyond the Basic Multilingual Plane
      {0x10FFFF, "u10FFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(GlyphNameForCharacter(c.character), c.name) << std::hex << static_cast<unsigned>(c.character);
}

TEST(GlyphNames, TheListIsInRisingOrderOfCharacters) {
  ASSERT_GT(kAdobeGlyphNameCount, 3000u);
  const TAdobeGlyphName* end = kAdobeGlyphNames + kAdobeGlyphNameCount;
  EXPECT_EQ(std::adjacent_find(kAdobeGlyphNames, end,
                               [](const TAdobeGlyphName& a, const TAdobeGlyphName& b) { return a.character >= b.character; }),
            end);
}

}  // namespace
}  // namespace kestrane
