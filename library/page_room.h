// The paper a conversion lays its pages out on, and the page sizes it may make.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

// The largest page side, in points, that PDF readers accept.
inline constexpr int64_t kLargestPageSide = 14400;

// The paper of a paper text: its row of the paper table, or for a name the table does not hold
// the Letter size a new page has (such a page keeps its size).
struct ConversionPaper {
  bool in_table = false;
  double width = 0;  // points
  double height = 0;
};

// Resolves the paper text as the argument check stores it (blanks round it removed; any case,
// optionally with LANDSCAPE). The room check and the page layout both use this one answer.
ConversionPaper ResolvePaper(const std::string& paper_format);

// Rounds to the nearest integer, halves to even; 0 for a value that is not finite or too large
// to be an exact integer.
int64_t RoundHalfEven(double value);

// Whether a picture area of area_width x area_height points with `border` points round it
// (negative: the page crops the picture's edges) makes a page: the area and both page sides
// must be positive, and no page side may be above its largest (kLargestPageSide unless given).
bool PageHasRoom(int64_t area_width, int64_t area_height, int64_t border,
                 int64_t largest_width = kLargestPageSide, int64_t largest_height = kLargestPageSide);

// The room of a page in paper mode: the paper less the border on every side.
bool PaperHasRoom(const ConversionPaper& paper, int64_t border);

}  // namespace kestrane
