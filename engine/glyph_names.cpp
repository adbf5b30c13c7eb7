#include "engine/glyph_names.h"

#include <algorithm>
#include <cstdio>

namespace kestrane {

std::string GlyphNameForCharacter(char32_t character) {
  const TAdobeGlyphName* end = kAdobeGlyphNames + kAdobeGlyphNameCount;
  const TAdobeGlyphName* found = std::lower_bound(
      kAdobeGlyphNames, end, character, [](const TAdobeGlyphName& entry, char32_t c) { return entry.character < c; });
  if (found != end && found->character == character) return found->name;
  char name[16];
  std::snprintf(name, sizeof name, character <= 0xFFFF ? "uni%04X" : "u%05X", static_cast<unsigned>(character));
  return name;
}

}  // namespace kestrane
