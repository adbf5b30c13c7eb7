// CMYK to RGB by the device formula and RGB packed into a GDI colour value.
#include "imaging/raster/colour_conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kestrane {
namespace {

TEST(ColourConversion, CmykToRgb) {
  const struct {
    TCMYKColor cmyk;
    TRGBColor rgb;
  } cases[] = {
      {{0, 0, 0, 0}, {1, 1, 1}},
      {{0.3, 0.6, 0.9, 1}, {0, 0, 0}},
      {{0.5, 0, 0, 0}, {0.5, 1, 1}},
      {{0.5, 0.25, 1, 0.5}, {0.25, 0.375, 0}},
      {{2, 0, 0, 0}, {0, 1, 1}},        // above 1 is limited
      {{-0.5, 0, 0, 0}, {1.5, 1, 1}},   // below 0 is not
  };
  std::unique_ptr<TPDFColorManager> manager = std::make_unique<TPDFSimpleColorManager>();
  for (const auto& c : cases) {
    TRGBColor rgb{-7, -7, -7};
    manager->CMYKToRGB(c.cmyk, rgb);
    EXPECT_DOUBLE_EQ(rgb.r, c.rgb.r);
    EXPECT_DOUBLE_EQ(rgb.g, c.rgb.g);
    EXPECT_DOUBLE_EQ(rgb.b, c.rgb.b);
  }
}

TEST(ColourConversion, RgbToPackedColour) {
  const struct {
    TRGBColor rgb;
    uint32_t packed;
  } cases[] = {
      {{1, 0.5, 0}, 255 + 128 * 256},       // 127.5 goes to the even 128
      {{2, -1, 0.2}, 255 + 51 * 65536},     // limited to 0..1 first
      {{0, 0, 0}, 0},
      {{1, 1, 1}, 0xFFFFFF},
      {{0.5, 0.5, 0.5}, 128 * 0x010101},
      {{std::nan(""), 0, 0}, 0},
  };
  TPDFSimpleColorManager manager;
  for (const auto& c : cases) EXPECT_EQ(manager.RGBToColor(c.rgb), c.packed) << c.rgb.r;
}

}  // namespace
}  // namespace kestrane
