// Colour conversion between CMYK, RGB and packed GDI colour values, by the plain device
// formulas (no colour profiles).
#pragma once

#include <cstdint>

namespace kestrane {

struct TCMYKColor {
  double c = 0, m = 0, y = 0, k = 0;  // each nominally 0 to 1
};

struct TRGBColor {
  double r = 0, g = 0, b = 0;  // each nominally 0 to 1
};

class TPDFColorManager {
 public:
  virtual ~TPDFColorManager() = default;
  virtual void CMYKToRGB(const TCMYKColor& cmyk, TRGBColor& rgb) = 0;
  // Red in the low byte, then green, then blue.
  virtual uint32_t RGBToColor(const TRGBColor& rgb) = 0;
};

class TPDFSimpleColorManager : public TPDFColorManager {
 public:
  // Each of R, G, B is 1 - min(1, K + (1 - K) x C, M or Y), computed in extended precision.
  void CMYKToRGB(const TCMYKColor& cmyk, TRGBColor& rgb) override;
  // Each component limited to 0..1, times 255, rounded to the nearest integer (halves to even).
  uint32_t RGBToColor(const TRGBColor& rgb) override;
};

}  // namespace kestrane
