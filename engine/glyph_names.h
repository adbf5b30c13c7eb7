// The glyph names by which PDF readers know characters: a font whose /Differences give each code
// such a name shows that character, in the reader's text and, where its font has the glyph, on
// the page.
#pragma once

#include <cstddef>
#include <string>

namespace kestrane {

struct TAdobeGlyphName {
  char32_t character;
  const char* name;
};

// The characters the Adobe Glyph List names, in rising order, each with the one name that the
// code pages' /Differences use (adobe_glyph_names.cpp, generated).
extern const TAdobeGlyphName kAdobeGlyphNames[];
extern const size_t kAdobeGlyphNameCount;

// True where the Adobe Glyph List names the character. Some readers find a glyph in a font's
// Unicode character map by such a name only, by no "uniXXXX" name.
bool HasAdobeGlyphName(char32_t character);

// The glyph name of a Unicode character: its Adobe Glyph List name where the list has one
// ("lessequal", "minus", "afii61289"), else "uni" and four hexadecimal digits, beyond the Basic
// Multilingual Plane "u" and five or six. The character must be a Unicode scalar value.
std::string GlyphNameForCharacter(char32_t character);

}  // namespace kestrane
