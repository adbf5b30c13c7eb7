// The screen's colour depth as the library sees it when it is loaded. There is no display to
// ask on every machine the library runs on, so the answer is a fixed true-colour screen:
// 24 bits a pixel in one plane.
#pragma once

namespace kestrane {

struct TScreenDepth {
  int bits_per_pixel = 24;
  int planes = 1;
};

constexpr TScreenDepth ScreenDepth() { return TScreenDepth{24, 1}; }

}  // namespace kestrane
