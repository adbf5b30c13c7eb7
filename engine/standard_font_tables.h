// Built-in tables of the 14 standard Type 1 fonts: names, the Latin glyph set with its codes in
// the four simple encodings, character widths and the font metrics. Widths and metrics are in
// 1/1000 em.
#pragma once

#include <array>
#include <cstdint>

namespace kestrane {

constexpr int kStandardFontCount = 14;       // fonts 1..14 (index 0..13)
constexpr int kStandardWidthFontCount = 12;  // fonts 1..12 use the Latin glyph set
constexpr int kStandardGlyphCount = 229;     // glyphs of the Latin character set
constexpr int kBuiltInWidthCount = 223;      // Symbol and ZapfDingbats: codes 32..254

// One glyph of the Latin character set with its code in each encoding, -1 where it has none.
struct TStandardGlyphEncoding {
  const char* name;
  int16_t standard;
  int16_t mac_roman;
  int16_t win_ansi;
  int16_t pdf_doc;
};

// Bounding box (left, bottom, right, top), ascent and descent of a standard font.
struct TStandardFontMetric {
  int32_t left, bottom, right, top, ascent, descent;
};

// Base font names; font number n is element n - 1.
extern const std::array<const char*, kStandardFontCount> StandardFontNames;
// The Latin glyphs in alphabetical (byte) order of their names.
extern const std::array<TStandardGlyphEncoding, kStandardGlyphCount> StandardGlyphEncodings;
// Widths of the Latin glyphs for fonts 1..12 (element n - 1), in StandardGlyphEncodings order.
extern const std::array<std::array<int16_t, kStandardGlyphCount>, kStandardWidthFontCount>
    StandardFontWidths;
// Widths of codes 32..254 under the fonts' built-in encodings, 0 where a code is not encoded.
extern const std::array<int16_t, kBuiltInWidthCount> SymbolFontWidths;
extern const std::array<int16_t, kBuiltInWidthCount> ZapfDingbatsFontWidths;
// The Unicode character of each code 32..254 of the Symbol font's built-in encoding (Greek
// letters, mathematical signs, arrows; the Euro sign at 160), 0 where a code is not encoded.
extern const std::array<char16_t, kBuiltInWidthCount> SymbolFontCharacters;
// The Symbol font's code of a Unicode character, -1 when the font does not have it.
int SymbolCodeForCharacter(char16_t character);
// Metrics of fonts 1..14 (element n - 1).
extern const std::array<TStandardFontMetric, kStandardFontCount> StandardFontMetrics;

}  // namespace kestrane
