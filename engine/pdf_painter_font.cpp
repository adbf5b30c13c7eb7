// What the painter reads from a font: its resource name, character widths and metrics.
#include "engine/pdf_painter_font.h"

#if __has_include("engine/pdf_font.h")
#include "engine/pdf_font.h"
#define KESTRANE_PAINTER_HAS_FONT 1
#endif

namespace kestrane {

#ifdef KESTRANE_PAINTER_HAS_FONT

std::string PainterFontName(const TPDFFont& font) { return font.ResourceName; }

int PainterCharWidth(const TPDFFont& font, unsigned char code) { return font.CharWidth(code); }

double PainterFontMetric(const TPDFFont& font, int kind) {
  switch (kind) {
    case kFontAscent: return font.Ascent;
    case kFontDescent: return font.Descent;
    case kFontLeft: return font.BBoxLeft;
    case kFontTop: return font.BBoxTop;
    case kFontRight: return font.BBoxRight;
    case kFontBottom: return font.BBoxBottom;
    default: return 0;
  }
}

#else

// Without the font module no font object can exist; these are never reached with one.
std::string PainterFontName(const TPDFFont&) { return std::string(); }
int PainterCharWidth(const TPDFFont&, unsigned char) { return 0; }
double PainterFontMetric(const TPDFFont&, int) { return 0; }

#endif

}  // namespace kestrane
