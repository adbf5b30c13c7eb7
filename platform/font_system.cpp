// Installed fonts through fontconfig (enumeration, matching) and FreeType (metrics, widths).
#include "platform/font_system.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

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

char16_t Windows1252ToUnicode(uint8_t code) {
  if (code >= 128 && code < 160) {
    const char16_t u = kWindows1252High[code - 128];
    return u != 0 ? u : code;
  }
  return code;
}

// fontconfig language that a Windows character set asks for; nullptr for none.
const char* LanguageForCharSet(uint8_t char_set) {
  switch (char_set) {
    case 128: return "ja";
    case 129: case 130: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    case 161: return "el";
    case 162: return "tr";
    case 163: return "vi";
    case 177: return "he";
    case 178: return "ar";
    case 186: return "lt";
    case 204: return "ru";
    case 222: return "th";
    case 238: return "pl";
    default: return nullptr;
  }
}

// The process's font services: one FreeType library and the faces opened so far, guarded by one
// mutex. Faces stay open for the life of the process; a face that fails to open is remembered
// as null.
class FontCache {
 public:
  static FontCache& Instance() {
    static FontCache cache;
    return cache;
  }

  std::mutex& Mutex() { return mutex_; }

  // Requires the mutex. Null when the face cannot be opened.
  FT_Face Face(const RealisedFont& font) {
    if (font.path.empty() || library_ == nullptr || font.index < 0) return nullptr;
    const auto key = std::make_pair(font.path, font.index);
    auto found = faces_.find(key);
    if (found != faces_.end()) return found->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library_, font.path.c_str(), font.index, &face) != 0) face = nullptr;
    if (face != nullptr && (face->units_per_EM == 0 || !FT_IS_SCALABLE(face))) {
      FT_Done_Face(face);
      face = nullptr;
    }
    faces_.emplace(key, face);
    return face;
  }

  // Requires the mutex. The fontconfig configuration, loaded on first use; null when it fails.
  FcConfig* Config() {
    if (!fontconfig_tried_) {
      fontconfig_tried_ = true;
      config_ = FcInitLoadConfigAndFonts();
    }
    return config_;
  }

 private:
  FontCache() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FontCache() {
    for (auto& entry : faces_) {
      if (entry.second != nullptr) FT_Done_Face(entry.second);
    }
    if (library_ != nullptr) FT_Done_FreeType(library_);
    if (config_ != nullptr) {
      FcConfigDestroy(config_);
      FcFini();
    }
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  bool fontconfig_tried_ = false;
  FcConfig* config_ = nullptr;
};

int32_t Scale(FT_Face face, int64_t units) {
  return static_cast<int32_t>(std::llround(static_cast<double>(units) * 1000.0 /
                                           static_cast<double>(face->units_per_EM)));
}

bool HasSymbolMap(FT_Face face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
  }
  return false;
}

// Glyph for a Unicode character. A face with only a symbol map is reached through the private
// range U+F000..U+F0FF, as Windows does for symbol fonts.
FT_UInt GlyphFor(FT_Face face, uint32_t character) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph != 0) return glyph;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
    FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0 && character < 256) glyph = FT_Get_Char_Index(face, 0xF000 + character);
    return glyph;
  }
  return 0;
}

// Advance of a glyph in 1/1000 em (a missing glyph has the advance of glyph 0).
int32_t GlyphWidth(FT_Face face, FT_UInt glyph) {
  if (glyph >= static_cast<FT_UInt>(face->num_glyphs)) glyph = 0;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return Scale(face, advance);
}

int32_t CharWidth(FT_Face face, uint32_t character) {
  return GlyphWidth(face, GlyphFor(face, character));
}

uint8_t ClampCharIndex(unsigned value, bool symbol) {
  if (symbol && value >= 0xF000 && value <= 0xF0FF) value -= 0xF000;
  return static_cast<uint8_t>(std::min(value, 255u));
}

}  // namespace

std::vector<std::string> EnumerateFontFamilies() {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  std::vector<std::string> families;
  FcConfig* config = cache.Config();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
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
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  families.assign(unique.begin(), unique.end());
  return families;
}

namespace {

// fontconfig compares family names without regard to case or blanks.
bool SameFamily(const char* a, const char* b) {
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
  for (int i = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i) {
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
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  const std::vector<std::string> wanted = StronglyBoundFamilies(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string found;
  FcChar8* name = nullptr;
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
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return found;
}

RealisedFont RealiseFont(const std::string& face_name, uint8_t char_set, bool bold, bool italic) {
  RealisedFont font;
  font.bold = bold;
  font.italic = italic;
  font.char_set = char_set;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FcConfig* config = cache.Config();
  if (config == nullptr) return font;
  FcPattern* pattern = FcPatternCreate();
  if (pattern == nullptr) return font;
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
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) font.index = index;
    FcChar8* family = nullptr;
    if (FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family) {
      font.family = reinterpret_cast<const char*>(family);
    }
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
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
  const bool has_os2 = os2 != nullptr && os2->version != 0xFFFF;

  if (post != nullptr) {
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
    if (first > last) std::swap(first, last);
    metrics.first_char = first;
    metrics.last_char = last;
  } else {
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
  if (metrics.avg_char_width == 0) metrics.avg_char_width = metrics.max_char_width / 2;

  const bool fixed = FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0);
  // TrueType and vector bits (0x04, 0x02); the family nibble says modern for a fixed pitch.
  metrics.pitch_and_family = static_cast<uint8_t>(0x06 | (fixed ? 0x30 : kVariablePitchBit));
  if (symbol) {
    metrics.char_set = kSymbolCharSet;
  } else if (font.char_set == kDefaultCharSet || font.char_set == kSymbolCharSet) {
    metrics.char_set = kAnsiCharSet;
  } else {
    metrics.char_set = font.char_set;
  }
  return true;
}

bool GetCharWidths(const RealisedFont& font, int first, int last, std::vector<int32_t>& widths) {
  widths.clear();
  if (first < 0 || last > 255 || first > last) return false;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return false;
  widths.reserve(static_cast<size_t>(last - first + 1));
  for (int code = first; code <= last; ++code) {
    widths.push_back(CharWidth(face, Windows1252ToUnicode(static_cast<uint8_t>(code))));
  }
  return true;
}

int32_t GetWideCharWidth(const RealisedFont& font, char16_t character) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return 0;
  if (character >= 0xD800 && character <= 0xDFFF) return GlyphWidth(face, 0);
  return CharWidth(face, character);
}

int32_t GetTextWidth(const RealisedFont& font, const std::string& text) {
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return 0;
  int64_t total = 0;
  for (unsigned char byte : text) total += CharWidth(face, Windows1252ToUnicode(byte));
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

bool GetCellMetrics(const RealisedFont& font, int32_t& ascent, int32_t& descent) {
  ascent = descent = 0;
  FontCache& cache = FontCache::Instance();
  std::lock_guard<std::mutex> lock(cache.Mutex());
  FT_Face face = cache.Face(font);
  if (face == nullptr) return false;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent = Scale(face, os2->usWinAscent);
    descent = Scale(face, os2->usWinDescent);
  } else {
    ascent = Scale(face, face->ascender);
    descent = Scale(face, -static_cast<int64_t>(face->descender));
  }
  return true;
}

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
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0; code = FT_Get_Next_Char(face, code, &glyph)) {
    // A symbol map reaches its characters through U+F000..U+F0FF; they stand for their low byte.
    const char32_t character = unicode ? static_cast<char32_t>(code) : static_cast<char32_t>(code & 0xFF);
    if (glyph < characters.size() && (characters[glyph] == 0 || character < characters[glyph])) {
      characters[glyph] = character;
    }
  }
  return characters;
}

}  // namespace kestrane::platform
