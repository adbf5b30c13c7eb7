// The process's font services behind font_system.h: one FreeType library with the faces opened so
// far, the fontconfig configuration, and the faces fontconfig falls back on for characters a face
// lacks. Internal to platform/.
#pragma once

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "platform/font_system.h"

namespace kestrane::platform {

// fontconfig language that a Windows character set asks for; nullptr for none.
const char* LanguageForCharSet(uint8_t char_set);

// Font units scaled to 1/1000 em.
int32_t Scale(FT_Face face, int64_t units);

bool HasSymbolMap(FT_Face face);

// Glyph for a Unicode character, 0 when the face has none. A face with only a symbol map is
// reached through the private range U+F000..U+F0FF, as Windows does for symbol fonts.
FT_UInt GlyphFor(FT_Face face, uint32_t character);

// Advance of a glyph in 1/1000 em (a glyph the face does not have: the advance of glyph 0).
int32_t GlyphWidth(FT_Face face, FT_UInt glyph);

// One FreeType library and the faces opened so far, guarded by one mutex. Faces stay open for the
// life of the process; a face that fails to open is remembered as null.
class FontCache {
 public:
  static FontCache& Instance();

  std::mutex& Mutex() { return mutex_; }

  // Requires the mutex. Null when the face cannot be opened.
  FT_Face Face(const RealisedFont& font);

  // Requires the mutex. The fontconfig configuration, loaded on first use; null when it fails.
  FcConfig* Config();

  // Requires the mutex. The face fontconfig matched before for the same request, if any;
  // RememberRealised keeps a bounded number of them (fontconfig's configuration does not change
  // while the process runs, so a request always gets the same face).
  const RealisedFont* KnownRealised(const std::string& face_name, uint8_t char_set, bool bold, bool italic) const;
  void RememberRealised(const std::string& face_name, const RealisedFont& font);

  // Requires the mutex. The width in 1/1000 em of a character that the realised font's face
  // lacks, in the face fontconfig draws it with instead (the first face of fontconfig's
  // preference list for the font's family, style and language that has it); -1 when no
  // installed face has it.
  int32_t FallbackWidth(const RealisedFont& font, char32_t character);

 private:
  // fontconfig's faces for one request, in order of preference, and the widths found so far.
  struct Fallback {
    FcFontSet* faces = nullptr;
    std::unordered_map<char32_t, int32_t> widths;
  };
  using FallbackKey = std::tuple<std::string, bool, bool, uint8_t>;
  using RealisedKey = std::tuple<std::string, uint8_t, bool, bool>;

  FontCache();
  ~FontCache();
  Fallback& FallbackFor(const RealisedFont& font);

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::map<std::pair<std::string, int>, FT_Face> faces_;
  bool fontconfig_tried_ = false;
  FcConfig* config_ = nullptr;
  std::map<FallbackKey, Fallback> fallbacks_;
  std::map<RealisedKey, RealisedFont> realised_;
};

}  // namespace kestrane::platform
