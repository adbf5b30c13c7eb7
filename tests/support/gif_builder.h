// Hand-built GIF files for the tests: animations of many one-colour frames, whose LZW data are
// tiny however large the frames (a megapixel takes under 2 KB).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrane::test {

// LZW codes (code size 2, least significant bit first) of `count` pixels of colour `index`:
// each code after the first stands for a run one pixel longer than the one before. The codes
// stay below the table's 4,096 entries up to 8 million pixels.
inline std::string OneColourLzw(int index, int64_t count) {
  std::string out;
  uint32_t bits = 0;
  int pending = 0, width = 3;
  auto put = [&](int code) {
    bits |= static_cast<uint32_t>(code) << pending;
    for (pending += width; pending >= 8; pending -= 8, bits >>= 8) out += static_cast<char>(bits & 0xFF);
  };
  put(4);               // clear
  int64_t longest = 1;  // the longest run with a code: runs of 2 and more have codes 6, 7, ...
  for (int64_t left = count; left > 0;) {
    const int64_t run = std::min(longest, left);
    put(run == 1 ? index : static_cast<int>(6 + run - 2));
    left -= run;
    if (left == 0) break;
    const int64_t defined = 6 + longest++ - 1;  // the code of the run just made, longest + 1 long
    if (defined == (1 << width) && width < 12) ++width;
  }
  put(5);  // end of data
  if (pending > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

// A GIF89a of square frames of `side` pixels at the top left of a screen `screen_width` wide
// and `side` high; each entry of `colours` is one frame of that colour of the global table
// red (0), green (1), blue (2).
inline std::string OneColourFramesGif(int screen_width, int side, const std::vector<int>& colours) {
  auto word = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; };
  const std::string table("\xFF\0\0\0\xFF\0\0\0\xFF\0\0\0", 12);
  std::string gif = "GIF89a" + word(screen_width) + word(side) + std::string("\x81\0\0", 3) + table;
  std::string frames[3];
  for (int colour = 0; colour < 3; ++colour) {
    const std::string data = OneColourLzw(colour, int64_t{side} * side);
    frames[colour] = "," + word(0) + word(0) + word(side) + word(side) + std::string("\0\x02", 2);
    for (size_t at = 0; at < data.size(); at += 255)
      frames[colour] += static_cast<char>(std::min<size_t>(255, data.size() - at)) + data.substr(at, 255);
    frames[colour] += '\0';
  }
  for (int colour : colours) gif += frames[colour];
  return gif + ";";
}

}  // namespace kestrane::test
