/*
 * Gives the glyph name for a Unicode character. It uses the Adobe Glyph List table when the
 * character is listed, else builds a "uni" or "u" name from its hexadecimal code.
 */
#include "engine/glyph_names.h"

#include <algorithm>
#include <cstdio>

namespace kestrane {

namespace {

// The Adobe Glyph List's name of a character, nullptr where the list has none.
const char* AdobeGlyphName(char32_t character) {
  const TAdobeGlyphName* end = kAdobeGlyphNames + kAdobeGlyphNameCount;
  // lower_bound is only correct if kAdobeGlyphNames is sorted by rising character, as the header
  // states.
  const TAdobeGlyphName* found = std::lower_bound(
      kAdobeGlyphNames, end, character, [](const TAdobeGlyphName& entry, char32_t c) { return entry.character < c; });
  return found != end && found->character == character ? found->name : nullptr;
}

}  // namespace

bool HasAdobeGlyphName(char32_t character) { return AdobeGlyphName(character) != nullptr; }

std::string GlyphNameForCharacter(char32_t character) {
  if (const char* listed = AdobeGlyphName(character)) return listed;
  char name[16];
  // Example: an unlisted 0x1F600 gives "u1F600". Sixteen bytes hold any name up to "u10FFFF" with
  // its terminator.
  std::snprintf(name, sizeof name, character <= 0xFFFF ? "uni%04X" : "u%05X", static_cast<unsigned>(character));
  return name;
}

}  // namespace kestrane
