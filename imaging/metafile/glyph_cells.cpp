#include "imaging/metafile/glyph_cells.h"

#include <algorithm>
#include <cmath>

namespace kestrane::metafile {

void PlaceGlyphsInCells(std::vector<TTextSpan>& spans) {
  struct TGlyph {
    TTextSpan* span;
    size_t index;
    double cell;  // where its cell starts along the run
  };
  const bool placed = std::all_of(spans.begin(), spans.end(), [](const TTextSpan& span) {
    return span.places.size() == span.text.size() && span.frame_advances.size() == span.text.size();
  });
  // Left-to-right text, the most of it, stands as its cells put it.
  const bool right_to_left = std::any_of(spans.begin(), spans.end(), [](const TTextSpan& span) {
    return std::any_of(span.places.begin(), span.places.end(), [](uint8_t p) { return (p & kPlaceBits) != kCellStart; });
  });
  if (!placed || !right_to_left) return;
  std::vector<TGlyph> glyphs;
  double along = 0;
  for (TTextSpan& span : spans) {
    span.offsets.assign(span.text.size(), 0);
    for (size_t i = 0; i < span.text.size(); ++i) {
      glyphs.push_back({&span, i, along});
      along += span.frame_advances[i];
    }
  }
  // A thousandth of the em, the step in which the run places glyphs, in the span.
  auto step = [](const TTextSpan& span) { return span.em * span.scaling / 100 / 1000; };
  const TTextSpan* letter = nullptr;  // the span of the right-to-left letter shown after the glyph
  double letter_at = 0;               // where that letter stands
  for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g) {
    TTextSpan& span = *g->span;
    const uint8_t place = span.places[g->index] & kPlaceBits;
    double at = g->cell;
    if (place == kWithNextGlyph && letter) {
      // Readers take a mark shown right of its letter for a glyph of its own: where the two are
      // placed apart, each within half a step, the mark stands a step left of the letter.
      at = letter == &span ? letter_at : letter_at - std::max(step(span), step(*letter));
    } else if (place != kCellStart) {
      at = g->cell + span.frame_advances[g->index] - span.glyph_widths[g->index];
    }
    if (place != kWithNextGlyph) {
      letter = place == kCellEnd ? &span : nullptr;
      letter_at = at;
    }
    span.offsets[g->index] = at - g->cell;
  }
  for (TTextSpan& span : spans) {
    const double least = step(span) / 2;
    if (std::none_of(span.offsets.begin(), span.offsets.end(), [least](double o) { return std::fabs(o) >= least; })) {
      span.offsets.clear();
    }
  }
}

double Median(std::vector<double>& values) {
  const size_t half = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + half, values.end());
  const double upper = values[half];
  if (values.size() % 2 != 0) return upper;
  return (upper + *std::max_element(values.begin(), values.begin() + half)) / 2;
}

}  // namespace kestrane::metafile
