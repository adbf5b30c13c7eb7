#include "imaging/metafile/glyph_cells.h"

#include <algorithm>
#include <cmath>

namespace kestrane::metafile {

namespace {

// Whether every span has a place and an advance for each of its glyphs, and one of them stands
// right to left: left-to-right text, the most of it, stands as its cells put it.
bool HasRightToLeftCells(const std::vector<TTextSpan>& spans) {
  const bool placed = std::all_of(spans.begin(), spans.end(), [](const TTextSpan& span) {
    return span.places.size() == span.text.size() && span.frame_advances.size() == span.text.size();
  });
  return placed && std::any_of(spans.begin(), spans.end(), [](const TTextSpan& span) {
           return std::any_of(span.places.begin(), span.places.end(),
                              [](uint8_t p) { return (p & kPlaceBits) != kCellStart; });
         });
}

}  // namespace

double FitCellsToGlyphs(std::vector<TTextSpan>& spans, double pixel) {
  if (!HasRightToLeftCells(spans)) return 0;
  double wider = 0;
  for (TTextSpan& span : spans) {
    if (span.glyph_widths.size() != span.text.size()) continue;
    for (size_t i = 0; i < span.text.size(); ++i) {
      const double own = (span.places[i] & kPlaceBits) == kWithNextGlyph ? 0 : span.glyph_widths[i];
      const bool last = (span.places[i] & kLastOfRecord) != 0;
      if (!last && !(std::fabs(span.frame_advances[i] - own) <= pixel)) continue;
      span.width += own - span.frame_advances[i];
      wider += own - span.frame_advances[i];
      span.frame_advances[i] = own;
    }
  }
  return wider;
}

namespace {

// A glyph of the run, in the order shown.
struct TGlyph {
  TTextSpan* span;
  size_t index;
  double cell;  // where its cell starts along the run
  double at;    // where the glyph stands along the run

  uint8_t Flags() const { return span->places[index]; }
  uint8_t Place() const { return Flags() & kPlaceBits; }
  double Width() const { return span->glyph_widths[index]; }
  double CellEnd() const { return cell + span->frame_advances[index]; }
};

// Letters of joined writing, each touching the one right of it that it joins, over the middle of
// their cells: a writer's rounding of each advance neither parts them nor piles up at one end.
// `letters` are the glyphs that take room, in the order shown.
void JoinLetters(std::vector<TGlyph>& glyphs, const std::vector<size_t>& letters) {
  for (size_t first = 0; first < letters.size();) {
    size_t last = first;
    while (last + 1 < letters.size() && (glyphs[letters[last]].Flags() & kJoinsRight) &&
           glyphs[letters[last + 1]].Place() == kCellEnd) {
      ++last;
    }
    if (last > first) {
      double width = 0;
      for (size_t k = first; k <= last; ++k) width += glyphs[letters[k]].Width();
      double right = (glyphs[letters[first]].cell + glyphs[letters[last]].CellEnd() + width) / 2;
      for (size_t k = last + 1; k-- > first;) {
        right -= glyphs[letters[k]].Width();
        glyphs[letters[k]].at = right;
      }
    }
    first = last + 1;
  }
}

}  // namespace

void PlaceGlyphsInCells(std::vector<TTextSpan>& spans) {
  if (!HasRightToLeftCells(spans)) return;
  std::vector<TGlyph> glyphs;
  std::vector<size_t> letters;
  double along = 0;
  for (TTextSpan& span : spans) {
    span.offsets.assign(span.text.size(), 0);
    for (size_t i = 0; i < span.text.size(); ++i) {
      TGlyph glyph{&span, i, along, along};
      if (glyph.Place() != kCellStart) glyph.at = glyph.CellEnd() - glyph.Width();
      if (glyph.Place() != kWithNextGlyph) letters.push_back(glyphs.size());
      glyphs.push_back(glyph);
      along += span.frame_advances[i];
    }
  }
  JoinLetters(glyphs, letters);
  // A thousandth of the em, the step in which the run places glyphs, in the span.
  auto step = [](const TTextSpan& span) { return span.em * span.scaling / 100 / 1000; };
  const TGlyph* letter = nullptr;  // the right-to-left letter shown after the glyph
  for (auto g = glyphs.rbegin(); g != glyphs.rend(); ++g) {
    if (g->Place() == kWithNextGlyph && letter) {
      // Readers take a mark shown right of its letter for a glyph of its own: where the two are
      // placed apart, each within half a step, the mark stands a step left of the letter.
      g->at = letter->span == g->span ? letter->at : letter->at - std::max(step(*g->span), step(*letter->span));
    } else if (g->Place() != kWithNextGlyph) {
      letter = g->Place() == kCellEnd ? &*g : nullptr;
    }
    g->span->offsets[g->index] = g->at - g->cell;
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
