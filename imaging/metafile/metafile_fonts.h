// The fonts of one metafile playback: which faces the machine has, the PDF fonts made for the
// form (one per face, style and code page) with the metrics that placing text needs, and the
// logical font that is selected.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/font_system.h"

namespace kestrane {

class TPDFFont;
class TMetafilePlayer;

// One PDF font of the form and the installed face behind it.
struct TMetafileFontFace {
  TPDFFont* font = nullptr;
  bool symbol = false;  // the standard Symbol font: its codes are the Windows Symbol font's
  platform::RealisedFont realised;
  int32_t cell_ascent = 0, cell_descent = 0;  // the text cell around the baseline, 1/1000 em
  int32_t average_width = 0;                  // 1/1000 em
  double printable_ascii_width = -1;          // mean advance of ' '..'~', 1/1000 em; read on first use
  bool glyphs_read = false;
  std::vector<char32_t> glyph_characters;  // glyph index -> character, read on first use
};

// The page number that stands for the document's own encoding among code pages.
inline constexpr int kOwnEncodingPage = -1;
// The page number that stands for a Type 3 font over a font of the document's own encoding
// (TPDFFont::SetType3FontOfGlyphs), for characters drawn through one.
inline constexpr int kGlyphFontPage = -2;

// A character's code in a font of the document's own encoding.
struct TOwnEncodingCode {
  TMetafileFontFace* face = nullptr;
  uint8_t code = 0;
};

// The logical font selected last, as its record asked for it.
struct TMetafileLogFont {
  std::string face;
  bool bold = false, italic = false, strike_out = false;
  int32_t height = -8;  // negative: em height, positive: cell height, 0: the default height
  int32_t width = 0;    // average character width, 0 for the face's own proportions
  uint8_t char_set = 1;
};

class TMetafileFonts {
 public:
  // True when the machine has the face, itself or as a metric-compatible face (Arial is
  // Liberation Sans, Times New Roman Liberation Serif, Courier New Liberation Mono, ...).
  bool IsInstalled(const std::string& face);
  // The face that text of a requested face is drawn with: the face itself when the machine has
  // it (or its metric twin) or when it is the Symbol face, else the family that fontconfig binds
  // to it as a replacement, else Arial.
  std::string ResolveFace(const std::string& face);
  // True for the Symbol face, which is drawn with the standard Symbol font of PDF readers.
  static bool IsSymbolFace(const std::string& face);

  // The font of a face, style and code page (0: the Windows ANSI page), made in the player's
  // store and added to its font list on first use.
  TMetafileFontFace& Face(TMetafilePlayer& player, const std::string& face, bool bold, bool italic, int code_page);

  // The code of a character in the fonts of a face and style whose encoding the document makes
  // (their /Differences name each code's character, their /ToUnicode map the characters it reads
  // as): the code it was given, else a new code of the newest of these fonts (a new font when
  // that one is full). A character thus has one code, and the fonts hold each character once.
  // With `read_as`, the code of the character that reads as that text instead of what the
  // character stands for, likewise one for each character and text. A form of joined writing
  // whose glyph name the Adobe Glyph List lacks and that reads as its letter gets its code in
  // Type 3 fonts of the face and style, which draw it through such a font (see
  // DrawnByType3Font in metafile_fonts.cpp).
  TOwnEncodingCode OwnEncodingCode(TMetafilePlayer& player, const std::string& face, bool bold, bool italic,
                                   char32_t character, const std::u32string& read_as = {});

  // Reverse map of a single-byte code page: character -> byte (1252 for page 0).
  const std::unordered_map<char16_t, uint8_t>& CodePageBytes(int code_page);
  // The characters of a single-byte code page's 256 bytes (1252 for page 0); U+FFFD for a byte
  // that stands for no character by itself.
  const std::u16string& CodePageCharacters(int code_page);

  // The code page that text in a font of this character set is written in; 0 for ANSI and
  // for sets that one byte per character cannot show.
  static int CodePageForCharSet(uint8_t char_set);
  // The right-to-left code page that 8-bit text in a font of this character set is written in:
  // 1255 for Hebrew, 1256 for Arabic; 0 for every other set.
  static int RightToLeftCodePage(uint8_t char_set);
  // The key of a font in the form's font list: face, " {page}" for a page other than 0, then
  // " [Bold]" and " [Italic]".
  static std::string FontName(const std::string& face, bool bold, bool italic, int code_page);

  TMetafileLogFont current;

 private:
  // The fonts of one face and style in the document's own encoding, and each character's code.
  struct TOwnEncodingFonts {
    std::vector<std::unique_ptr<TMetafileFontFace>> fonts;
    std::vector<std::unique_ptr<TMetafileFontFace>> type3_fonts;  // for forms some readers draw by name only
    std::unordered_map<char32_t, TOwnEncodingCode> codes;
    std::map<std::u32string, TOwnEncodingCode> read_codes;  // the character, then what it reads as
  };

  // A face made for a font in the player's store (its own encoding when `code_page` is
  // kOwnEncodingPage, a Type 3 font over one when it is kGlyphFontPage), added to the player's
  // font list.
  std::unique_ptr<TMetafileFontFace> MakeFace(TMetafilePlayer& player, const std::string& face, bool bold, bool italic,
                                              int code_page);

  bool installed_read_ = false;
  std::unordered_set<std::string> installed_;  // lower-case family names
  std::unordered_map<std::string, std::string> resolved_;  // requested face -> face drawn
  std::unordered_map<std::string, std::unique_ptr<TMetafileFontFace>> faces_;
  std::unordered_map<std::string, TOwnEncodingFonts> own_encoding_;
  std::unordered_map<int, std::unordered_map<char16_t, uint8_t>> pages_;
  std::unordered_map<int, std::u16string> page_characters_;
};

// Bounds of the em of metafile text in form units (the picture's side is 1000). At most four
// sides of the picture: a picture is at most 14,400 points high, so an em stays below the 65,535
// pixels a side that FreeType draws at 72 dots per inch (readers fail on larger ones); wider
// glyphs (a log font's width) are held to the same bound. At least 1/100,000 of a side: a size
// of 0 makes the font matrix singular.
inline constexpr double kMaxTextEm = 4000;
inline constexpr double kMinTextEm = 0.01;

// Text is drawn in a frame whose units are as long across as down on the picture: x in the frame
// is x in form space divided by the frame's scale, the reference device's pixel aspect. The
// frame's scale and the positions in it are written with four decimals, so text is drawn only
// while the scale lies within kMinTextSquash..kMaxTextSquash: below, the written scale is off by
// more than a thousandth (and is written as 0 in the end); above, a position in the frame is off
// by more than half a form unit. No real device comes near either bound.
inline constexpr double kMinTextSquash = 0.05;
inline constexpr double kMaxTextSquash = 10000;

// The em height in form units of a logical font in the player's current mapping, within
// kMinTextEm..kMaxTextEm.
double FontEmSize(const TMetafilePlayer& player, const TMetafileFontFace& face, const TMetafileLogFont& font);

}  // namespace kestrane
