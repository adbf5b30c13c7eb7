/*
 * Turns a paper name into its size in points, falling back to Letter when the table has no such
 * name, and decides whether a picture area with a border round it makes a page whose sides lie
 * within the largest allowed.
 */
#include "library/page_room.h"

#include <cmath>

#include "library/engine_facade.h"

namespace kestrane {

namespace {

// A new page is Letter, 8.5 x 11 inches.
constexpr double kLetterWidth = 612;
constexpr double kLetterHeight = 792;
// Beyond this a double no longer holds every integer.
constexpr double kLargestExactInteger = 9.0e15;

// The page side is the area plus the border on both sides; with area 500 and border -10 the side
// is 480 and fits, while area 10 and border -10 give a side of -10 and are refused.
bool SideFits(int64_t area, int64_t border, int64_t largest) {
  const int64_t side = area + 2 * border;
  return area > 0 && side > 0 && side <= largest;
}

}  // namespace

ConversionPaper ResolvePaper(const std::string& paper_format) {
  ConversionPaper paper;
  paper.in_table = PaperSizeInPoints(paper_format, paper.width, paper.height);
  if (!paper.in_table) {
    paper.width = kLetterWidth;
    paper.height = kLetterHeight;
  }
  return paper;
}

int64_t RoundHalfEven(double value) {
  const double rounded = std::nearbyint(value);
  // Under the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2 and 3.5 gives
  // 4; NaN, infinity or a value beyond 9e15 answers 0.
  if (!std::isfinite(rounded) || std::fabs(rounded) > kLargestExactInteger) return 0;
  return static_cast<int64_t>(rounded);
}

bool PageHasRoom(int64_t area_width, int64_t area_height, int64_t border, int64_t largest_width,
                 int64_t largest_height) {
  return SideFits(area_width, border, largest_width) && SideFits(area_height, border, largest_height);
}

bool PaperHasRoom(const ConversionPaper& paper, int64_t border) {
  // The area is the rounded paper less the border on each side; Letter with border 36 gives an
  // area of 540 by 720 and page sides of 612 by 792.
  return PageHasRoom(RoundHalfEven(paper.width) - 2 * border, RoundHalfEven(paper.height) - 2 * border, border);
}

}  // namespace kestrane
