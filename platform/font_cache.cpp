// The process's font services: FreeType faces, the fontconfig configuration and the faces
// fontconfig falls back on.
#include "platform/font_cache.h"

#include FT_ADVANCES_H

#include <cmath>

namespace kestrane::platform {

// Unlisted character sets give nullptr, and FallbackFor then adds no language to its pattern.
const char* LanguageForCharSet(uint8_t char_set) {
  switch (char_set) {
    case 128: return "ja";
    case 129:
    case 130: return "ko";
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

int32_t Scale(FT_Face face, int64_t units) {
  // Face rejects faces with units_per_EM 0, so the division is defined; a 2048-unit em with
  // advance 1229 gives llround(600.1) = 600.
  return static_cast<int32_t>(
      std::llround(static_cast<double>(units) * 1000.0 / static_cast<double>(face->units_per_EM)));
}

bool HasSymbolMap(FT_Face face) {
  for (int i = 0; i < face->num_charmaps; ++i) {
    if (face->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL) return true;
  }
  return false;
}

FT_UInt GlyphFor(FT_Face face, uint32_t character) {
  // FT_Select_Charmap changes the face's current map for later lookups; the Unicode map is tried
  // first, and a miss there falls through to the symbol map.
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph != 0) return glyph;
  }
  if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
    FT_UInt glyph = FT_Get_Char_Index(face, character);
    // A character below 256 that is missing from the symbol map is retried at U+F000 plus its
    // value, so 0x41 becomes 0xF041.
    if (glyph == 0 && character < 256) glyph = FT_Get_Char_Index(face, 0xF000 + character);
    return glyph;
  }
  return 0;
}

int32_t GlyphWidth(FT_Face face, FT_UInt glyph) {
  // An out-of-range glyph falls back to glyph 0; FT_LOAD_NO_SCALE yields the advance in font units
  // for Scale, and a FreeType error gives width 0.
  if (glyph >= static_cast<FT_UInt>(face->num_glyphs)) glyph = 0;
  FT_Fixed advance = 0;
  if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
  return Scale(face, advance);
}

// ---- the cache ----

FontCache& FontCache::Instance() {
  static FontCache cache;
  return cache;
}

FontCache::FontCache() {
  // A failed init leaves library_ null, so Face returns null for every request.
  if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
}

FontCache::~FontCache() {
  // Faces are released before the library they were opened from, and fontconfig's font sets before
  // the configuration; FcFini runs only when a configuration was loaded.
  for (auto& entry : faces_) {
    if (entry.second != nullptr) FT_Done_Face(entry.second);
  }
  if (library_ != nullptr) FT_Done_FreeType(library_);
  for (auto& entry : fallbacks_) {
    if (entry.second.faces != nullptr) FcFontSetDestroy(entry.second.faces);
  }
  if (config_ != nullptr) {
    FcConfigDestroy(config_);
    FcFini();
  }
}

FT_Face FontCache::Face(const RealisedFont& font) {
  if (font.path.empty() || library_ == nullptr || font.index < 0) return nullptr;
  const auto key = std::make_pair(font.path, font.index);
  auto found = faces_.find(key);
  if (found != faces_.end()) return found->second;
  FT_Face face = nullptr;
  if (FT_New_Face(library_, font.path.c_str(), font.index, &face) != 0) face = nullptr;
  // A non-scalable face or one with units_per_EM 0 cannot be scaled to 1/1000 em, so it is treated
  // as not openable.
  if (face != nullptr && (face->units_per_EM == 0 || !FT_IS_SCALABLE(face))) {
    FT_Done_Face(face);
    face = nullptr;
  }
  // Failures are stored as null too, so a bad file is not opened again on later calls.
  faces_.emplace(key, face);
  return face;
}

FcConfig* FontCache::Config() {
  if (!fontconfig_tried_) {
    // The flag is set before the load, so a failed load is not retried and config_ stays null.
    fontconfig_tried_ = true;
    config_ = FcInitLoadConfigAndFonts();
  }
  return config_;
}

// ---- faces matched before ----

namespace {

// Requests whose faces are kept: far more faces than a machine has.
constexpr size_t kMaxRealisedKept = 4096;

}  // namespace

const RealisedFont* FontCache::KnownRealised(const std::string& face_name, uint8_t char_set, bool bold,
                                             bool italic) const {
  const auto found = realised_.find(RealisedKey{face_name, char_set, bold, italic});
  // The pointer refers into the map; std::map entries do not move when others are inserted.
  return found != realised_.end() ? &found->second : nullptr;
}

void FontCache::RememberRealised(const std::string& face_name, const RealisedFont& font) {
  // Past the limit, new requests are simply not kept, and emplace leaves an existing entry
  // unchanged.
  if (realised_.size() < kMaxRealisedKept) {
    realised_.emplace(RealisedKey{face_name, font.char_set, font.bold, font.italic}, font);
  }
}

// ---- faces fontconfig falls back on ----

namespace {

// Characters that a face may draw from another face: not control characters, not surrogates.
bool IsGraphicCharacter(char32_t c) {
  // Excludes C0 controls, DEL and the C1 controls, then code points beyond U+10FFFF and the
  // surrogate range.
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return false;
  return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// Widths found for one request are kept up to this many characters.
constexpr size_t kMaxFallbackWidthsKept = 65536;

}  // namespace

FontCache::Fallback& FontCache::FallbackFor(const RealisedFont& font) {
  const FallbackKey key{font.family, font.bold, font.italic, font.char_set};
  auto found = fallbacks_.find(key);
  if (found != fallbacks_.end()) return found->second;
  // The entry is created before any fontconfig work, so a missing configuration or pattern is
  // remembered as a fallback with no faces.
  Fallback& fallback = fallbacks_[key];
  FcConfig* config = Config();
  FcPattern* pattern = config != nullptr ? FcPatternCreate() : nullptr;
  if (pattern == nullptr) return fallback;
  // The request that realised the font, as a text renderer makes it: fontconfig sorts every face
  // by it and keeps those that add characters to the ones before them.
  if (!font.family.empty()) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(font.family.c_str()));
  }
  FcPatternAddInteger(pattern, FC_WEIGHT, font.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  if (const char* language = LanguageForCharSet(font.char_set)) {
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
  }
  // The configuration's substitutions are applied first and the defaults second, so the defaults
  // only fill what the configuration left unset.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // FcTrue trims faces that add no new characters; the set belongs to this entry and is destroyed
  // with the cache.
  fallback.faces = FcFontSort(config, pattern, FcTrue, nullptr, &result);
  FcPatternDestroy(pattern);
  return fallback;
}

int32_t FontCache::FallbackWidth(const RealisedFont& font, char32_t character) {
  // Control and surrogate values get -1 without consulting fontconfig or storing anything in the
  // width map.
  if (!IsGraphicCharacter(character)) return -1;
  Fallback& fallback = FallbackFor(font);
  auto known = fallback.widths.find(character);
  if (known != fallback.widths.end()) return known->second;
  int32_t width = -1;
  // The loop stops at the first face that yields a width; a face whose charset lists the character
  // but whose glyph lookup fails is passed over.
  for (int i = 0; fallback.faces != nullptr && i < fallback.faces->nfont && width < 0; ++i) {
    FcPattern* candidate = fallback.faces->fonts[i];
    FcCharSet* characters = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &characters) != FcResultMatch ||
        !FcCharSetHasChar(characters, character) || FcPatternGetString(candidate, FC_FILE, 0, &file) != FcResultMatch ||
        file == nullptr) {
      continue;
    }
    // When the pattern has no index, index stays 0, the first face in the file.
    FcPatternGetInteger(candidate, FC_INDEX, 0, &index);
    RealisedFont other;
    other.path = reinterpret_cast<const char*>(file);
    other.index = index;
    // Face() opens the file through the same cache, so each fallback file is opened only once.
    FT_Face face = Face(other);
    const FT_UInt glyph = face != nullptr ? GlyphFor(face, character) : 0;
    if (glyph != 0) width = GlyphWidth(face, glyph);
  }
  // A -1 result is stored as well, so a character no face has is not searched again; past the
  // limit, widths are recomputed on each call.
  if (fallback.widths.size() < kMaxFallbackWidthsKept) fallback.widths.emplace(character, width);
  return width;
}

}  // namespace kestrane::platform
