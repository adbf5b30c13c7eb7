// What the painter reads from a font: its resource name, character widths and metrics.
#include "engine/pdf_painter_font.h"

#include "engine/pdf_font.h"

namespace kestrane {

std::string PainterFontName(const TPDFFont& font) { return font.ResourceName(); }

int PainterCharWidth(const TPDFFont& font, unsigned char code) { return font.CharWidth(code); }

int PainterDrawnWidth(const TPDFFont& font, unsigned char code) { return font.DrawnWidth(code); }

double PainterFontMetric(const TPDFFont& font, int kind) {
  switch (kind) {
    case kFontAscent: return font.Ascent();
    case kFontDescent: return font.Descent();
    case kFontLeft: return font.BBoxLeft();
    case kFontTop: return font.BBoxTop();
    case kFontRight: return font.BBoxRight();
    case kFontBottom: return font.BBoxBottom();
    default: return 0;
  }
}

}  // namespace kestrane
