/*
 * Converts CMYK to RGB with the subtractive device formula and packs RGB into one value with red
 * in the low byte; two helpers do the arithmetic and the clamping for each component.
 */
#include "imaging/raster/colour_conversion.h"

#include <cmath>

namespace kestrane {

namespace {

double Subtractive(long double component, long double black) {
  long double value = black + (1.0L - black) * component;
  if (value > 1.0L) value = 1.0L;
  return static_cast<double>(1.0L - value);
}

// Example: 0.5 gives 127.5, which rounds to 128. A value below 0 or a NaN gives 0, and a value
// above 1 gives 255, so the three packed bytes never overlap.
uint32_t Byte(double component) {
  if (!(component > 0)) component = 0;  // also a NaN
  if (component > 1) component = 1;
  // The default rounding mode rounds halves to even.
  return static_cast<uint32_t>(std::nearbyint(component * 255.0));
}

}  // namespace

void TPDFSimpleColorManager::CMYKToRGB(const TCMYKColor& cmyk, TRGBColor& rgb) {
  rgb.r = Subtractive(cmyk.c, cmyk.k);
  rgb.g = Subtractive(cmyk.m, cmyk.k);
  rgb.b = Subtractive(cmyk.y, cmyk.k);
}

uint32_t TPDFSimpleColorManager::RGBToColor(const TRGBColor& rgb) {
  return Byte(rgb.r) + Byte(rgb.g) * 256 + Byte(rgb.b) * 65536;
}

}  // namespace kestrane
