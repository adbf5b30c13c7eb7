// Where the glyphs of a text run stand in the advances their record gives them.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/metafile/glyph_cells.h"

namespace {

using kestrane::metafile::kCellEnd;
using kestrane::metafile::kCellStart;
using kestrane::metafile::kJoinsRight;
using kestrane::metafile::kLastOfRecord;
using kestrane::metafile::kWithNextGlyph;
using kestrane::metafile::FitCellsToGlyphs;
using kestrane::metafile::Median;
using kestrane::metafile::PlaceGlyphsInCells;
using kestrane::metafile::TTextSpan;

// A span at an em of 100 (a step of a tenth), one glyph a byte: its places, cells and widths.
TTextSpan Span(std::vector<uint8_t> places, std::vector<double> cells, std::vector<double> widths) {
  // Checks the glyph-cell routines against hand-worked tables. PlaceGlyphsInCells writes each
  // glyph's shift within its cell into a span's offsets. FitCellsToGlyphs resizes the cells of
  // right-to-left runs and returns the total change. Median picks a middle value. Every case is
  // built with Span, so glyph i pairs with places[i], frame_advances[i] and glyph_widths[i].
  TTextSpan span;
  // One byte per place keeps the text length equal to the number of glyphs the arrays describe.
  span.text.assign(places.size(), 'x');
  span.em = 100;
  span.places = std::move(places);
  span.frame_advances = std::move(cells);
  span.glyph_widths = std::move(widths);
  return span;
}

TEST(GlyphCells, GlyphsStandWhereTheirReadingBegins) {
  const struct {
    const char* what;
    std::vector<TTextSpan> spans;
    std::vector<std::vector<double>> offsets;  // of each span; empty: none written
  } cases[] = {
      {"left-to-right glyphs at the starts of their cells", {Span({kCellStart, kCellStart}, {50, 30}, {40, 40})}, {{}}},
      {"right-to-left glyphs at the ends, wider or narrower", {Span({kCellEnd, kCellEnd}, {50, 30}, {40, 40})},
       {{10, -10}}},
      {"the record's last character likewise", {Span({kCellEnd | kLastOfRecord, kCellEnd}, {90, 40}, {40, 40})},
       {{50, 0}}},
      {"a mark on the letter after it, in its span", {Span({kWithNextGlyph, kCellEnd}, {0, 50}, {0, 40})},
       {{10, 10}}},
      {"marks on a letter in another span, a step to its left",
       {Span({kWithNextGlyph, kWithNextGlyph}, {0, 0}, {0, 0}), Span({kCellEnd}, {50}, {40})},
       {{9.9, 9.9}, {10}}},
      {"a mark before a left-to-right glyph at the end of its cell",
       {Span({kCellStart, kWithNextGlyph, kCellStart}, {10, 6, 10}, {10, 2, 10})}, {{0, 4, 0}}},
      {"offsets below half a step left out", {Span({kCellEnd, kCellEnd}, {40.04, 40}, {40, 40})}, {{}}},
      {"joined letters touching over the middle of their cells, rounded either way",
       {Span({kCellEnd | kJoinsRight, kCellEnd | kJoinsRight, kCellEnd}, {20, 31, 29}, {21, 30, 30})},
       {{-0.5, 0.5, -0.5}}},
      {"joined across spans, a mark between", {Span({kCellEnd | kJoinsRight, kWithNextGlyph}, {20, 0}, {21, 0}),
                                               Span({kCellEnd}, {29}, {30})},
       {{-1, -0.1}, {}}},
      {"a joining form after a left-to-right glyph at the end of its cell",
       {Span({kCellEnd | kJoinsRight, kCellStart}, {20, 30}, {21, 30})}, {{-1, 0}}},
  };
  // A glyph placed at the end of its cell shifts by cell minus width: 50-40=10, 30-40=-10, and
  // 90-40=50 for the record's last character. A mark takes the offset of the letter after it, or
  // that offset less one step of 0.1 when the letter is in another span, giving 9.9. A gap of 0.04
  // is under half a step, so no offsets are written. The three joined letters get half their plain
  // differences, so -1, 1, -1 become -0.5, 0.5, -0.5.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    PlaceGlyphsInCells(c.spans);
    for (size_t s = 0; s < c.spans.size(); ++s) {
      // An empty expected list means nothing may be written, so the size is checked before any
      // element is compared.
      ASSERT_EQ(c.spans[s].offsets.size(), c.offsets[s].size()) << s;
      for (size_t i = 0; i < c.offsets[s].size(); ++i) EXPECT_NEAR(c.spans[s].offsets[i], c.offsets[s][i], 1e-9) << i;
    }
  }
}

TEST(GlyphCells, SpansWithoutAdvancesAreLeftAsTheyAre) {
  // The second span has no frame advances; the first would otherwise shift its glyph by 10, yet
  // both spans are expected to stay without offsets.
  std::vector<TTextSpan> spans = {Span({kCellEnd}, {50}, {40}), Span({kCellEnd}, {}, {40})};
  PlaceGlyphsInCells(spans);
  EXPECT_TRUE(spans[0].offsets.empty());
  EXPECT_TRUE(spans[1].offsets.empty());
}

TEST(GlyphCells, CellsFitTheirGlyphsInRightToLeftRuns) {
  const struct {
    const char* what;
    std::vector<TTextSpan> spans;
    std::vector<std::vector<double>> cells;  // of each span, after
    double wider;
  } cases[] = {
      {"a last right-to-left letter short of its glyph", {Span({kCellEnd, kCellEnd | kLastOfRecord}, {50, 20}, {40, 45})},
       {{50, 45}}, 25},
      {"a last letter too wide, in the second span",
       {Span({kCellEnd}, {50}, {40}), Span({kCellEnd | kLastOfRecord}, {60}, {28})}, {{50}, {28}}, -32},
      {"a last mark takes no room", {Span({kCellEnd, kWithNextGlyph | kLastOfRecord}, {40, 30}, {40, 12})},
       {{40, 0}}, -30},
      {"a last left-to-right digit after right-to-left text",
       {Span({kCellEnd, kCellStart, kCellStart | kLastOfRecord}, {40, 30, 20}, {40, 30, 30})}, {{40, 30, 30}}, 10},
      {"left-to-right text keeps its cells", {Span({kCellStart, kCellStart | kLastOfRecord}, {30, 20}, {30, 30})},
       {{30, 20}}, 0},
      {"cells within a pixel of their glyphs fit them, one further keeps its width",
       {Span({kCellEnd, kCellStart, kCellStart, kWithNextGlyph, kCellEnd | kLastOfRecord}, {40.8, 29.5, 30, 0.5, 20},
             {40, 30, 32, 3, 20})},
       {{40, 30, 30, 0, 20}}, -0.8 + 0.5 - 0.5},
  };
  // A right-to-left last letter's cell takes its glyph width: 20 to 45 gives +25, and 60 to 28
  // gives -32. A last mark drops to 0. A last left-to-right digit after right-to-left text widens
  // from 20 to 30. In the final case, cells within 1 of their width snap to it (40.8 to 40, 29.5
  // to 30, a 0.5 mark to 0), while 30 against 32 keeps its width.
  for (auto c : cases) {
    SCOPED_TRACE(c.what);
    for (TTextSpan& span : c.spans) span.width = 0;  // so that the spans' widths add up to the change
    EXPECT_NEAR(FitCellsToGlyphs(c.spans, 1), c.wider, 1e-9);
    double after = 0;
    for (size_t s = 0; s < c.spans.size(); ++s) {
      EXPECT_EQ(c.spans[s].frame_advances, c.cells[s]) << s;
      after += c.spans[s].width;
    }
    // The returned change and the widths written into the spans must agree.
    EXPECT_NEAR(after, c.wider, 1e-9);
  }
}

TEST(GlyphCells, MedianOfOddAndEvenCounts) {
  std::vector<double> odd = {3, 1, 2}, even = {4, 1, 3, 2}, one = {7};
  // An odd count gives the middle sorted value; an even count averages the two middle ones,
  // (2+3)/2 = 2.5.
  EXPECT_EQ(Median(odd), 2);
  EXPECT_EQ(Median(even), 2.5);
  EXPECT_EQ(Median(one), 7);
}

}  // namespace
