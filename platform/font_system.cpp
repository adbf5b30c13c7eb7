// Installed fonts through fontconfig (enumeration, matching) and FreeType (metrics, widths).
#include "platform/font_system.h"

#include "platform/font_cache.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <utility>

namespace kestrane::platform {

namespace {

// Windows-1252 codes 128..159 as Unicode; 0 where the page defines no character.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Codes 128..159 come from the table, and a zero entry returns the code unchanged. Every other
// code is already its own Unicode value: 65 gives U+0041 and 200 gives U+00C8.
char16_t Windows1252ToUnicode(uint8_t code) {
  if (code >= 128 && code < 160) {
    const char16_t u = kWindows1252High[code - 128];
    return u != 0 ? u : code;
  }
  return code;
}

// Width of a character in the realised font: its face's glyph; for a character the face lacks,
// the glyph of the face fontconfig draws it with instead (a face with a Unicode map only, as
// Windows links fonts for Unicode text); else the face's glyph 0.
int32_t CharWidth(FontCache& cache, const RealisedFont& font, FT_Face face, uint32_t character) {
  // A glyph index of 0 from GlyphFor counts as missing.
  const FT_UInt glyph = GlyphFor(face, character);
  if (glyph != 0) return GlyphWidth(face, glyph);
  // Also makes Unicode the face's active charmap. A face with no Unicode map, such as a
  // symbol-only face, skips the fallback and takes glyph 0.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    const int32_t width = cache.FallbackWidth(font, character);
    // A negative fallback width means no face was found for the character.
    if (width >= 0) return width;
  }
  return GlyphWidth(face, 0);
}

// Symbol faces declare their range in U+F000..U+F0FF, which is reduced to its low byte: 0xF020
// gives 0x20. Any other value above 255 clamps, so 0x20AC gives 255.
uint8_t ClampCharIndex(unsigned value, bool symbol) {
  if (symbol && value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
  return static_cast<uint8_t>(std::min(value, 255u));
}

}  // namespace

// Lists every font with an empty pattern, asking only for families. Only the first family name of
// each font is kept, and the std::set sorts the names and removes repeats. A missing configuration
// or a failed allocation gives an empty list, not an error.
std::vector<std::string> EnumerateFontFamilies() {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  std::vector<std::string> families;
  FcConfig* config = cache.Config();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  // The variadic builder needs a typed null pointer to end its list.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, static_cast<char*>(nullptr));
  FcFontSet* set = (pattern && objects) ? FcFontList(config, pattern, objects) : nullptr;
  std::set<std::string> unique;
  if (set != nullptr) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
          *family) {
        unique.insert(reinterpret_cast<const char*>(family));
      }
    }
    FcFontSetDestroy(set);
  }
  // The object set and the pattern are destroyed whether or not listing succeeded.
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  families.assign(unique.begin(), unique.end());
  return families;
}

namespace {

// fontconfig compares family names without regard to case or blanks.
bool SameFamily(const char* a, const char* b) {
  // Skips blanks anywhere in both names and compares letters without case. The names are equal
  // only when both end together: "DejaVu Sans" equals "dejavusans", but "Arial" does not equal
  // "Arial Black".
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (*a == '\0' || *b == '\0') return *a == *b;
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    ++a;
    ++b;
  }
}

// The family values of a pattern that are bound strongly: the requested family and the
// replacements the configuration binds to it. Generic preferences ("sans-serif" and the faces
// preferred for it) are bound weakly.
std::vector<std::string> StronglyBoundFamilies(const FcPattern* pattern) {
  std::vector<std::string> families;
  FcValue value;
  FcValueBinding binding;
  // Walks every family value by index until fontconfig reports no more.
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
    // Non-string values and weakly bound ones, the generic preferences, are left out.
    if (value.type == FcTypeString && binding != FcValueBindingWeak) {
      families.emplace_back(reinterpret_cast<const char*>(value.u.s));
    }
  }
  return families;
}

// The generic family names of CSS and fontconfig: fontconfig's choice for them is the face the
// machine draws such text with, so it is a real match (SVG editors write these names).
bool IsGenericFamily(const std::string& family) {
  static constexpr const char* kGeneric[] = {"sans-serif", "serif", "monospace", "sans", "mono",
                                             "cursive", "fantasy", "system-ui"};
  for (const char* generic : kGeneric) {
    if (SameFamily(family.c_str(), generic)) return true;
  }
  return false;
}

}  // namespace

// An empty name, or one with an embedded NUL that c_str() would cut short, returns "" before the
// lock is taken.
std::string MatchingFamily(const std::string& family) {
  if (family.empty() || family.find('\0') != std::string::npos) return "";
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FcConfig* config = cache.Config();
  if (config == nullptr) return "";
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return "";
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Configuration substitution comes first, then defaults, both before matching. The strong family
  // list is read after substitution, so it includes the replacements the configuration binds.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  const std::vector<std::string> wanted = StronglyBoundFamilies(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string found;
  FcChar8* name = nullptr;
  // Walks the matched font's families until one is accepted. A generic request accepts the first
  // family. Otherwise a family must equal a strongly bound one, so a match reached only through
  // weak generic preferences leaves the result empty.
  for (int i = 0; match != nullptr && found.empty() && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch;
       ++i) {
    const char* text = reinterpret_cast<const char*>(name);
    if (IsGenericFamily(family)) {
      found = text;
      break;
    }
    for (const std::string& w : wanted) {
      if (SameFamily(text, w.c_str())) {
        found = text;
        break;
      }
    }
  }
  // Both patterns are destroyed before returning; found holds its own copy of the name.
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

// Looks in the cache under the lock before doing any fontconfig work. The returned font carries
// the requested style and character set even when nothing matches.
RealisedFont RealiseFont(const std::string& face_name, uint8_t char_set, bool bold, bool italic) {
  RealisedFont font;
  font.bold = bold;
  font.italic = italic;
  font.char_set = char_set;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  // Cached entries are keyed by the requested name, character set and style, not by the family
  // found.
  if (const RealisedFont* known = cache.KnownRealised(face_name, char_set, bold, italic)) return *known;
  FcConfig* config = cache.Config();
  // Without a configuration or a pattern, the result is returned without being cached.
  if (config == nullptr) return font;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return font;
  // An empty name, or one with an embedded NUL, adds no family, so fontconfig's defaults choose
  // the face.
  if (!face_name.empty() && face_name.find('\0') == std::string::npos) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face_name.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (const char* language = LanguageForCharSet(char_set)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  }
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  if (match != nullptr) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
      font.path = reinterpret_cast<const char*>(file);
    }
    int index = 0;
    // The face index stays 0 when the match gives none.
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) font.index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family) {
      font.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  // A failed match is also remembered, with an empty path, so repeated requests get the same
  // result without searching again.
  cache.RememberRealised(face_name, font);
  return font;
}

bool GetFontMetrics(const RealisedFont& font, FontMetrics& metrics) {
  metrics = FontMetrics();
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return false;

  const bool symbol = HasSymbolMap(face);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
  // An OS/2 table with version 0xFFFF is treated as if the face had none.
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;

  if (post != nullptr) {
    // italicAngle is 16.16 fixed point; dividing by 65536 gives degrees, and multiplying by 10
    // gives tenths: -786432 becomes -12.0 degrees, which is -120.
    metrics.italic_angle = static_cast<int32_t>(
        std::lround(static_cast<double>(post->italicAngle) / 65536.0 * 10.0));
  }
  if (has_os2) {
    metrics.ascent = Scale(face, os2->sTypoAscender);
    metrics.descent = Scale(face, os2->sTypoDescender);
    metrics.avg_char_width = Scale(face, os2->xAvgCharWidth);
    uint8_t first = ClampCharIndex(os2->usFirstCharIndex, symbol);
    uint8_t last = ClampCharIndex(os2->usLastCharIndex, symbol);
    // Some faces declare their first character past the space they map; the space must keep
    // its width, so the range then starts at the space.
    if (first > 32 && GlyphFor(face, 32) != 0) first = 32;
    // Keeps the FirstChar <= LastChar rule the header promises.
    if (first > last) std::swap(first, last);
    metrics.first_char = first;
    metrics.last_char = last;
  } else {
    // Without an OS/2 table, the face's own ascender and descender are used and the full 0..255
    // range is declared.
    metrics.ascent = Scale(face, face->ascender);
    metrics.descent = Scale(face, face->descender);
    metrics.first_char = 0;
    metrics.last_char = 255;
  }
  metrics.box_left = Scale(face, face->bbox.xMin);
  metrics.box_top = Scale(face, face->bbox.yMax);
  metrics.box_right = Scale(face, face->bbox.xMax);
  metrics.box_bottom = Scale(face, face->bbox.yMin);
  metrics.max_char_width = Scale(face, face->max_advance_width);
  // A zero average width becomes half the maximum advance: a maximum of 1200 gives 600.
  if (metrics.avg_char_width == 0) metrics.avg_char_width = metrics.max_char_width / 2;

  const bool fixed = FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0);
  // TrueType and vector bits (0x04, 0x02); the family nibble says modern for a fixed pitch.
  metrics.pitch_and_family = static_cast<uint8_t>(0x06 | (fixed ? 0x30 : kVariablePitchBit));
  // A symbol map always reports the symbol set. A default or symbol request on a face without one
  // reports ANSI, and any other request keeps its own set.
  if (symbol) {
    metrics.char_set = kSymbolCharSet;
  } else if (font.char_set == kDefaultCharSet || font.char_set == kSymbolCharSet) {
    metrics.char_set = kAnsiCharSet;
  } else {
    metrics.char_set = font.char_set;
  }
  return true;
}

// Rejects an empty or out-of-range span before taking the lock. For example, 32..126 yields 95
// widths, each code read as Windows-1252 before CharWidth measures it.
bool GetCharWidths(const RealisedFont& font, int first, int last, std::vector<int32_t>& widths) {
  widths.clear();
  if (first < 0 || last > 255 || first > last) return false;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return false;
  widths.reserve(static_cast<size_t>(last - first + 1));
  for (int code = first; code <= last; ++code) {
    widths.push_back(CharWidth(cache, font, face, Windows1252ToUnicode(static_cast<uint8_t>(code))));
  }
  return true;
}

// Takes no lock itself; GetCharacterWidth locks the cache and handles surrogates.
int32_t GetWideCharWidth(const RealisedFont& font, char16_t character) { return GetCharacterWidth(font, character); }

// Checks only the realised face's own glyphs, with no fallback face.
bool HasCharacter(const RealisedFont& font, char32_t character) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  return face != nullptr && character <= 0x10FFFF && GlyphFor(face, character) != 0;
}

// Unlike HasCharacter, a character the face lacks still counts when a fallback face gives a width
// of 0 or more.
bool IsDrawable(const RealisedFont& font, char32_t character) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr || character > 0x10FFFF) return false;
  return GlyphFor(face, character) != 0 || cache.FallbackWidth(font, character) >= 0;
}

int32_t GetCharacterWidth(const RealisedFont& font, char32_t character) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return 0;
  // Surrogates and values past U+10FFFF take glyph 0's width and are never sent to a fallback
  // face.
  if ((character >= 0xD800 && character <= 0xDFFF) || character > 0x10FFFF) return GlyphWidth(face, 0);
  return CharWidth(cache, font, face, character);
}

int32_t GetTextWidth(const RealisedFont& font, const std::string& text) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return 0;
  int64_t total = 0;
  // Each byte is measured on its own and the widths are summed, in 64 bits.
  for (unsigned char byte : text) total += CharWidth(cache, font, face, Windows1252ToUnicode(byte));
  // Clamps a very long text's total to the int32 range instead of letting it wrap.
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

bool GetCellMetrics(const RealisedFont& font, int32_t& ascent, int32_t& descent) {
  ascent = descent = 0;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return false;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // When both Windows metrics are zero, the horizontal header values are used instead.
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = Scale(face, os2->usWinAscent);
    descent = Scale(face, os2->usWinDescent);
  } else {
    ascent = Scale(face, face->ascender);
    // FreeType's descender is negative below the baseline; widening before negating keeps the
    // cell's descent positive.
    descent = Scale(face, -static_cast<int64_t>(face->descender));
  }
  return true;
}

// The glyph count is capped at 65536 entries. The Unicode map is preferred, then the Microsoft
// symbol map. A face with neither returns the all-zero vector rather than an empty one.
std::vector<char32_t> GetGlyphCharacters(const RealisedFont& font) {
  std::vector<char32_t> characters;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr || face->num_glyphs <= 0) return characters;
  characters.assign(static_cast<size_t>(std::min<FT_Long>(face->num_glyphs, 65536)), 0);
  const bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  if (!unicode && FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) != 0) return characters;
  FT_UInt glyph = 0;
  // Iteration ends when FreeType returns glyph 0, which means no further character.
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
    // A symbol map reaches its characters through U+F000..U+F0FF; they stand for their low byte.
    const char32_t character = unicode ? static_cast<char32_t>(code) : static_cast<char32_t>(code & 0xFF);
    // Keeps the lowest character for each glyph: a glyph reached by U+00A0 and U+0020 keeps 0x20.
    // Glyph indices past the cap are ignored.
    if (glyph < characters.size() && (characters[glyph] == 0 || character < characters[glyph])) {
      characters[glyph] = character;
    }
  }
  return characters;
}

}  // namespace kestrane::platform
