// A page as ink: the dark pixels of a PDF's first page as pdftocairo draws it, and the connected
// pieces they form, for tests that compare the shapes two drawings of one picture make.
#pragma once

#include <string>
#include <vector>

namespace kestrane::test {

struct TInk {
  int width = 0, height = 0;
  std::vector<bool> dark;  // row by row: true where a pixel is darker than mid grey
  bool At(int x, int y) const { return dark[static_cast<size_t>(y) * width + x]; }
};

// Page 1 of a PDF drawn by pdftocairo with the size options given ("-r 144",
// "-scale-to-x 1800 -scale-to-y -1"); empty when it cannot be drawn.
TInk RenderInk(const std::string& pdf, const std::string& size_options);

// The sizes (in pixels) of the 8-connected pieces of ink within rows [top, bottom) that reach
// rows [from, to).
std::vector<int> InkPieceSizes(const TInk& ink, int top, int bottom, int from, int to);

}  // namespace kestrane::test
