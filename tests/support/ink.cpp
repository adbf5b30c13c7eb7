/*
 * Turns a PDF page into a grid of dark and light pixels and measures the connected shapes in it.
 * RenderInk has pdftocairo draw a PNG into a TempDir and DecodeImageRgb turn it into raw RGB. It
 * then thresholds each pixel into TInk::dark. InkPieceSizes flood-fills that grid with an explicit
 * stack rather than recursion.
 */
#include "support/ink.h"

#include <algorithm>
#include <utility>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace kestrane::test {

TInk RenderInk(const std::string& pdf, const std::string& size_options) {
  TempDir dir;
  const std::string base = dir.File("ink");
  TInk ink;
  if (RunCommand(tool::kPdfToCairo + " -singlefile -png " + size_options + " " + ShellQuote(pdf) + " " +
                 ShellQuote(base)) != 0) {
    // Leaves ink at its defaults (0 by 0, no pixels) when pdftocairo exits non-zero.
    return ink;
  }
  const std::string rgb = DecodeImageRgb(base + ".png", ink.width, ink.height);
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const int sum = static_cast<unsigned char>(rgb[i]) + static_cast<unsigned char>(rgb[i + 1]) +
                    static_cast<unsigned char>(rgb[i + 2]);
    // A pixel is dark when its channel sum is below 384: (127,128,128) sums to 383 and is dark,
    // (128,128,128) sums to 384 and is not.
    ink.dark.push_back(sum < 3 * 128);
  }
  return ink;
}

std::vector<int> InkPieceSizes(const TInk& ink, int top, int bottom, int from, int to) {
  top = std::max(top, 0);
  bottom = std::min(bottom, ink.height);
  std::vector<bool> seen(ink.dark.size(), false);
  std::vector<int> sizes;
  std::vector<std::pair<int, int>> stack;
  // Seeds come only from rows in [from, to) within [top, bottom), but the fill may spread to any
  // row of [top, bottom). A piece touching the seed rows is therefore counted whole, and only
  // once, because its pixels are then marked seen.
  for (int y = std::max(from, top); y < std::min(to, bottom); ++y) {
    for (int x = 0; x < ink.width; ++x) {
      if (!ink.At(x, y) || seen[static_cast<size_t>(y) * ink.width + x]) continue;
      int size = 0;
      stack.assign(1, {x, y});
      // Marking pixels when pushed, not when popped, keeps any pixel from entering the stack
      // twice, so size counts each pixel once.
      seen[static_cast<size_t>(y) * ink.width + x] = true;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        ++size;
        for (int ny = std::max(top, cy - 1); ny <= std::min(bottom - 1, cy + 1); ++ny) {
          for (int nx = std::max(0, cx - 1); nx <= std::min(ink.width - 1, cx + 1); ++nx) {
            const size_t at = static_cast<size_t>(ny) * ink.width + nx;
            if (ink.dark[at] && !seen[at]) {
              seen[at] = true;
              stack.push_back({nx, ny});
            }
          }
        }
      }
      sizes.push_back(size);
    }
  }
  return sizes;
}

}  // namespace kestrane::test
