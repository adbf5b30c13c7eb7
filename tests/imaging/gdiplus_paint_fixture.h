// Shared by the renderer's path tests: white 24-bit bitmaps, pixel reads, and a fixture that
// binds the GDI+ module built beside the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "imaging/gdiplus/gdiplus_binding.h"
#include "imaging/gdiplus/gdiplus_renderer.h"
#include "support/test_support.h"

namespace kestrane::test {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

inline std::string ModuleFolder() {
  const std::string library = KESTRANE_LIBRARY_PATH;
  return library.substr(0, library.rfind('/') + 1);
}

inline TBitmap White(int width, int height) {
  TBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = TPixelFormat::Bits24;
  bitmap.Allocate();
  bitmap.bits.assign(bitmap.bits.size(), '\xFF');
  return bitmap;
}

// 0xRRGGBB of a pixel.
inline uint32_t Pixel(const TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

inline int CountPixels(const TBitmap& bitmap, uint32_t colour) {
  int count = 0;
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x) count += Pixel(bitmap, x, y) == colour;
  return count;
}

// A GDI colour value (0x00BBGGRR) of 0xRRGGBB.
inline uint32_t Gdi(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }

class GDIPlusPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UnloadGDIPlus();
    SetGDIPlusFolderForTesting(ModuleFolder());
  }
  void TearDown() override {
    UnloadGDIPlus();
    SetGDIPlusFolderForTesting("");
  }
  // Starts painting on the bitmap: aliased (pixel centres decide) unless smooth.
  void Begin(TGdiplusRenderer& renderer, TBitmap& bitmap, bool smooth = false) {
    TGDIPlusSettings settings;
    settings.high_quality = smooth;
    renderer.BeginPaint(bitmap, settings);
    ASSERT_EQ(renderer.Mode(), TGdiplusRenderer::kGDIPlus);
  }
  static void Rectangle(TGdiplusRenderer& p, double left, double top, double right, double bottom) {
    p.MoveTo(left, top);
    p.LineTo(right, top);
    p.LineTo(right, bottom);
    p.LineTo(left, bottom);
    p.ClosePath();
  }
  TempDir dir_;
};

}  // namespace kestrane::test
