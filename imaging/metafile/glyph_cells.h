// The spans a metafile text run is drawn in, and where their glyphs stand in the advances (the
// cells) the record gives them: a right-to-left glyph at the end of its cell, where its reading
// begins, a right-to-left mark on the letter it sits on and letters of joined writing touching;
// in right-to-left text, cells a writer rounded or left to take what the run's width leaves are
// fitted to their glyphs first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

struct TMetafileFontFace;

namespace metafile {

// Where a glyph stands in the cell its advance gives it, and what else its character is.
enum TCellPlace : uint8_t {
  kCellStart = 0,      // at the start of its cell, where left-to-right reading begins
  kCellEnd = 1,        // at the end of its cell, where right-to-left reading begins
  kWithNextGlyph = 2,  // a right-to-left mark: on the letter it sits on, the glyph shown after it
  kPlaceBits = 3,
  kLastOfRecord = 4,  // flag: the record's last character, as stored
  kJoinsRight = 8,    // flag: a right-to-left form of joined writing that joins the letter right of it
};

// A span of a text block drawn with one font: its bytes, their advances in logical units (empty,
// or one per byte) with the places of their glyphs in the cells (empty, or one per byte) and,
// once measured, its size, horizontal scaling, advances, each glyph's width (with places) and
// offset from the start of its cell (empty when every glyph stands at the start) and its width in
// the frame of the run.
struct TTextSpan {
  TMetafileFontFace* face = nullptr;
  std::string text;
  std::vector<int32_t> advances;
  std::vector<uint8_t> places;
  double em = 0, scaling = 100, width = 0;
  std::vector<double> frame_advances, glyph_widths, offsets;
};

// In a run that holds right-to-left glyphs, gives each glyph whose advance is within `pixel` of
// its own width that width, and the record's last character, as stored, its own width whatever
// its advance (a right-to-left mark none). Writers that lay out such a run round each advance to
// their pixels, which piles up along a word of like letters, and give the last character what the
// run's measured width leaves, which can be an em more or less than its glyph: every glyph on one
// side of it would move by that much, over the blank or the text beside it. An advance further
// from its glyph (spacing a writer added) stays. Answers how much wider the spans became (less
// than 0 when narrower). Nothing when a span lacks places, advances or glyph widths.
double FitCellsToGlyphs(std::vector<TTextSpan>& spans, double pixel);

// Sets the offsets of the spans' glyphs, which follow one another along the run: a right-to-left
// glyph at the end of its cell, so that a cell wider or narrower than its glyph leaves the
// difference after it in reading order; letters joined to one another (kJoinsRight) touching,
// over the middle of their cells, whatever the writer's rounding of their advances; a
// right-to-left mark where the letter shown after it stands (a mark without one as a
// right-to-left glyph). Offsets below half a thousandth of an em, which the run cannot show, are
// left out. Nothing when a span lacks places or advances.
void PlaceGlyphsInCells(std::vector<TTextSpan>& spans);

// The median of the values (their order changes); the mean of the two middle ones for an even
// count. The values are not empty.
double Median(std::vector<double>& values);

}  // namespace metafile
}  // namespace kestrane
