// What the painter reads from a font (kept apart so the painter needs only a declared font).
#pragma once

#include <string>

namespace kestrane {

class TPDFFont;

enum PainterFontMetricKind { kFontAscent, kFontDescent, kFontLeft, kFontTop, kFontRight, kFontBottom };

std::string PainterFontName(const TPDFFont& font);
// Width of one character code in 1/1000 em.
int PainterCharWidth(const TPDFFont& font, unsigned char code);
// The width a PDF reader gives one character code in 1/1000 em; -1 where readers differ.
int PainterDrawnWidth(const TPDFFont& font, unsigned char code);
// Ascent, descent or a bounding-box value in 1/1000 em.
double PainterFontMetric(const TPDFFont& font, int kind);

}  // namespace kestrane
