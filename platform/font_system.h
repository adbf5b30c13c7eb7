// Installed fonts: enumerating families, realising a face by name, character set and style,
// and reading its metrics and character widths in 1/1000 em; single bytes of Windows and OEM
// code pages converted to UTF-16. Backed by fontconfig, FreeType and ICU; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrane::platform {

// Windows character-set bytes used by the engine.
constexpr uint8_t kAnsiCharSet = 0;
constexpr uint8_t kDefaultCharSet = 1;
constexpr uint8_t kSymbolCharSet = 2;

// Bit 0 of the pitch-and-family byte: SET for a variable-pitch font, CLEAR for a fixed-pitch
// one (the Windows text-metric convention).
constexpr uint8_t kVariablePitchBit = 0x01;

// A face chosen for a request: the font file and the face within it.
struct RealisedFont {
  std::string path;    // empty when no installed font matched at all
  int index = 0;       // face index within the file
  std::string family;  // family name of the chosen face
  bool bold = false;   // style asked for
  bool italic = false;
  uint8_t char_set = kDefaultCharSet;  // character set asked for
};

// Metrics of a realised face in 1/1000 em; all 0 when the face cannot be read.
struct FontMetrics {
  int32_t italic_angle = 0;  // tenths of a degree, negative for a face leaning right
  int32_t ascent = 0;
  int32_t descent = 0;  // negative below the baseline, as the font gives it
  int32_t box_left = 0, box_top = 0, box_right = 0, box_bottom = 0;
  int32_t avg_char_width = 0;
  int32_t max_char_width = 0;
  uint8_t first_char = 0;  // FirstChar <= LastChar always
  uint8_t last_char = 0;
  uint8_t pitch_and_family = 0;
  uint8_t char_set = 0;  // kSymbolCharSet when the face has a symbol character map
};

// Family names of the installed fonts, sorted and without duplicates.
std::vector<std::string> EnumerateFontFamilies();

// The installed family that fontconfig's configuration gives for a requested family: the family
// itself, or a family the configuration binds to it as a replacement (its metric-compatible
// twin, or an alias a font package declares, such as DejaVu Serif for Bitstream Vera Serif).
// For a generic family ("sans-serif", "serif", "monospace", ...) the face fontconfig draws it
// with. Empty when fontconfig would only fall back on a default face for its generic family.
std::string MatchingFamily(const std::string& family);

// Chooses the installed face that best matches a family name, a Windows character set and a
// style; a family that is not installed is replaced by the closest match.
RealisedFont RealiseFont(const std::string& face_name, uint8_t char_set, bool bold, bool italic);

// Metrics of the realised face; false (and all fields 0) when the face cannot be read.
bool GetFontMetrics(const RealisedFont& font, FontMetrics& metrics);

// Widths below are those of the realised face's glyphs. A character the face lacks (not a control
// character) takes the width of its glyph in the face fontconfig draws it with instead, as
// Windows links fonts; only a character no installed face has takes the face's missing glyph.

// Widths of the 8-bit codes first..last, each taken as a Windows-1252 character; false when the
// face cannot be read or the range is empty or outside 0..255.
bool GetCharWidths(const RealisedFont& font, int first, int last, std::vector<int32_t>& widths);

// Width of one UTF-16 character (a surrogate counts as a missing glyph); 0 when unreadable.
int32_t GetWideCharWidth(const RealisedFont& font, char16_t character);

// True when the realised face itself has a glyph for the character.
bool HasCharacter(const RealisedFont& font, char32_t character);

// True when the realised face has a glyph for the character, or the face fontconfig draws it with
// where the face lacks it.
bool IsDrawable(const RealisedFont& font, char32_t character);

// Width of one Unicode character (a surrogate or a value above U+10FFFF counts as a missing
// glyph); 0 when unreadable.
int32_t GetCharacterWidth(const RealisedFont& font, char32_t character);

// Width of a short text of Windows-1252 bytes; 0 when unreadable.
int32_t GetTextWidth(const RealisedFont& font, const std::string& text);

// Converts one byte of a Windows or OEM code page (437, 850, 852, 874, 932, 1250..1258, ...) to
// UTF-16; false when the page is unknown or the byte stands for no character by itself.
bool CodePageByteToWide(int code_page, uint8_t byte, char16_t& character);

// One character of a double-byte text and the number of bytes it takes (1 or 2).
struct DecodedCharacter {
  char32_t character;
  uint8_t bytes;
};

// Text of a double-byte Windows code page (932 Japanese, 936 Simplified Chinese, 949 Korean,
// 950 Traditional Chinese) as characters, in order; a byte sequence that does not decode gives
// one "?" for each of its bytes. False (no characters) for any other page.
bool DecodeDoubleByteText(int code_page, std::string_view bytes, std::vector<DecodedCharacter>& characters);

// The cell of a realised face in 1/1000 em, as Windows text metrics give it: the ascent above
// and the descent below the baseline (both positive; OS/2 Windows metrics, else the horizontal
// header's). False (both 0) when the face cannot be read.
bool GetCellMetrics(const RealisedFont& font, int32_t& ascent, int32_t& descent);

// For each glyph index of a realised face (at most 65536), the lowest Unicode character its
// character map gives for it, 0 for a glyph that no character reaches. Empty when unreadable.
std::vector<char32_t> GetGlyphCharacters(const RealisedFont& font);

// Horizontal pixels per inch of the screen: a fixed 96.
int ScreenPixelsPerInchX();

}  // namespace kestrane::platform
