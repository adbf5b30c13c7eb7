// Bitmap records, raster operations and triangle gradients of EMF and placeable WMF files through
// the exports: each hand-made picture is converted, rendered with pdftocairo at 72 dpi (one
// picture pixel is one point) and compared, pixel by pixel over the inside of each region, with
// the bitmap or colours the test built. Every PDF passes qpdf, and neither pdftocairo nor
// mutool draw prints a warning for it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/bmp_builder.h"
#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"

namespace {

using namespace kestrane::test;

struct Rgb {
  int r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0},
    kYellow{255, 255, 0}, kCyan{0, 255, 255};

// A conversion with a yellow background, centred, no border, no encryption.
int Convert(const std::string& source, const std::string& target) {
  return Conversion{.source = source, .target = target, .blue = "0", .compress = 1}.Run();
}

// ---- bitmaps ----

// Quadrants of a size x size picture: red, green above; blue, white below.
Rgb Quadrant(int x, int y, int size) {
  const bool right = x >= size / 2, lower = y >= size / 2;
  return lower ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
}

// A bottom-up BMP of `size` x `size` pixels of the given bit count, pixels from `colour` (for 8
// bits the palette is the four quadrant colours, for 1 bit black and white).
std::string QuadrantBmp(int size, uint16_t bits, const std::function<Rgb(int, int)>& colour) {
  BmpSpec spec;
  spec.width = size;
  spec.height = size;
  spec.bit_count = bits;
  const std::vector<Rgb> palette = bits == 8 ? std::vector<Rgb>{kRed, kGreen, kBlue, kWhite} : std::vector<Rgb>{kBlack, kWhite};
  if (bits == 8) spec.colours_used = 4;
  if (bits <= 8)
    for (const Rgb& c : palette) spec.palette.push_back(uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b));
  const int row_bytes = (size * bits + 31) / 32 * 4;
  for (int y = size - 1; y >= 0; --y) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < size; ++x) {
      const Rgb c = colour(x, y);
      if (bits == 24) {
        row[3 * x] = char(c.b), row[3 * x + 1] = char(c.g), row[3 * x + 2] = char(c.r);
      } else {
        int index = 0;
        while (index + 1 < int(palette.size()) &&
               !(palette[index].r == c.r && palette[index].g == c.g && palette[index].b == c.b))
          ++index;
        if (bits == 8) row[x] = char(index);
        else if (index) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    spec.pixels += row;
  }
  return BuildBmp(spec);
}

DibParts Quadrants24() { return SplitBmp(QuadrantBmp(32, 24, [](int x, int y) { return Quadrant(x, y, 32); })); }
DibParts Quadrants8() { return SplitBmp(QuadrantBmp(32, 8, [](int x, int y) { return Quadrant(x, y, 32); })); }
DibParts HalvesMono() { return SplitBmp(QuadrantBmp(32, 1, [](int x, int) { return x < 16 ? kBlack : kWhite; })); }
DibParts Solid24(Rgb c) { return SplitBmp(QuadrantBmp(32, 24, [c](int, int) { return c; })); }
// A 32 x 32 mask whose left half is set.
DibParts LeftHalfMask() { return SplitBmp(QuadrantBmp(32, 1, [](int x, int) { return x < 16 ? kWhite : kBlack; })); }

// A 32 x 32 bitmap of premultiplied 32-bit pixels: opaque blue on the left, fully transparent
// on the right.
DibParts HalfTransparent32() {
  BmpSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.bit_count = 32;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) spec.pixels += x < 16 ? std::string("\xFF\0\0\xFF", 4) : std::string(4, '\0');
  return SplitBmp(BuildBmp(spec));
}

std::string PackedDib(const DibParts& dib) { return dib.info + dib.bits; }

// ---- records ----

constexpr int64_t kOne = 0x3F800000;  // 1.0f
constexpr int64_t kSrcCopy = 0x00CC0020, kPatCopy = 0x00F00021, kDstInvert = 0x00550009;

std::string StretchDIBits(int x, int y, int w, int h, const DibParts& dib, int64_t rop = kSrcCopy) {
  return EmfBitmapRec(81, {0, 0, 0, 0, x, y, 0, 0, 32, 32, 0, 0, 0, 0, 0, rop, w, h}, {{&dib, 48}});
}

std::string BitBlt(int x, int y, int w, int h, int64_t rop, const DibParts* dib) {
  return EmfBitmapRec(76, {0, 0, 0, 0, x, y, w, h, rop, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0},
                      {{dib, 84}});
}

std::string MaskBlt(int x, int y, const DibParts& dib, const DibParts& mask) {
  return EmfBitmapRec(78, {0, 0, 0, 0, x, y, 32, 32, 0xAACC0020, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0},
                      {{&dib, 84}, {&mask, 112}});
}

std::string AlphaBlend(int x, int y, int alpha, const DibParts& dib, bool per_pixel = false) {
  return EmfBitmapRec(114, {0, 0, 0, 0, x, y, 32, 32, int64_t(alpha) << 16 | (per_pixel ? 0x01000000 : 0), 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0,
                            0, 0, 32, 32},
                      {{&dib, 84}});
}

std::string StretchBlt(int x, int y, int w, int h, const DibParts& dib) {
  return EmfBitmapRec(77, {0, 0, 0, 0, x, y, w, h, kSrcCopy, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 32, 32},
                      {{&dib, 84}});
}

// TRANSPARENTBLT with a magenta key.
std::string TransparentBlt(int x, int y, int w, int h, const DibParts& dib) {
  return EmfBitmapRec(116, {0, 0, 0, 0, x, y, w, h, 0xFF00FF, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 32, 32},
                      {{&dib, 84}});
}

// PLGBLT onto the parallelogram of upper-left, upper-right and lower-left corners.
std::string PlgBlt(int x0, int y0, int x1, int y1, int x2, int y2, const DibParts& dib) {
  return EmfBitmapRec(79, {0, 0, 0, 0, x0, y0, x1, y1, x2, y2, 0, 0, 32, 32, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0,
                           0, 0, 0, 0, 0, 0, 0},
                      {{&dib, 96}});
}

std::string SetWorldTransform(float m11, float m12, float m21, float m22) {
  return EmfRec(35, {FloatBits(m11), FloatBits(m12), FloatBits(m21), FloatBits(m22), 0, 0});
}

// Red brush (handle 1) selected.
const std::string kRedBrush = EmfRec(39, {1, 0, 0x0000FF, 0}) + EmfRec(37, {1});

// A triangle gradient: (0, 0) red, (64, 0) green, (0, 64) blue.
std::string TriangleGradient() {
  return EmfRec(118, {0, 0, 0, 0, 3, 1, 2, 0, 0, 0xFF00, 0, 64, 0, int64_t(0xFF00) << 16, 0, 0, 64, 0, 0xFF00, 0, 1, 2});
}
Rgb TriangleColour(int x, int y) {
  const double u = (x + 0.5) / 64, v = (y + 0.5) / 64;
  return {int(std::lround(255 * (1 - u - v))), int(std::lround(255 * u)), int(std::lround(255 * v))};
}

// ---- WMF records (parameters in the record's order: y before x) ----

std::string WmfStretchDib(int x, int y, int w, int h, const DibParts& dib) {
  return WmfRecWithData(0x0F43, {0x0020, 0x00CC, 0, 32, 32, 0, 0, h, w, y, x}, PackedDib(dib));
}
std::string WmfDibBitBlt(int x, int y, const DibParts& dib) {
  return WmfRecWithData(0x0940, {0x0020, 0x00CC, 0, 0, 32, 32, y, x}, PackedDib(dib));
}
std::string WmfDibStretchBlt(int x, int y, int w, int h, const DibParts& dib) {
  return WmfRecWithData(0x0B41, {0x0020, 0x00CC, 32, 32, 0, 0, h, w, y, x}, PackedDib(dib));
}
std::string WmfSetDibToDev(int x, int y, const DibParts& dib) {
  return WmfRecWithData(0x0D33, {0, 32, 0, 0, 0, 32, 32, y, x}, PackedDib(dib));
}
// BITBLT with a device-dependent bitmap of 32 x 32 one-bit pixels: left half black.
std::string WmfBitBltMono(int x, int y) {
  std::string bitmap;
  for (int v : {0, 32, 32, 4}) Put16(bitmap, uint16_t(v));
  bitmap += '\x01';
  bitmap += '\x01';
  for (int row = 0; row < 32; ++row) bitmap += std::string("\x00\x00\xFF\xFF", 4);
  return WmfRecWithData(0x0922, {0x0020, 0x00CC, 0, 0, 32, 32, y, x}, bitmap);
}
// STRETCHBLT with the device bitmap of WmfBitBltMono.
std::string WmfStretchBltMono(int x, int y, int w, int h) {
  std::string bitmap;
  for (int v : {0, 32, 32, 4}) Put16(bitmap, uint16_t(v));
  bitmap += '\x01';
  bitmap += '\x01';
  for (int row = 0; row < 32; ++row) bitmap += std::string("\x00\x00\xFF\xFF", 4);
  return WmfRecWithData(0x0B23, {0x0020, 0x00CC, 32, 32, 0, 0, h, w, y, x}, bitmap);
}
std::string WmfPatBlt(int x, int y, int w, int h, int64_t rop) {
  return WmfRec(0x061D, {int(rop & 0xFFFF), int(rop >> 16), h, w, y, x});
}
const std::vector<std::string> kWmfRedBrush = {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0})};

// ---- expectations ----

struct Region {
  int x0, y0, x1, y1;                  // checked inside, one pixel in from each side
  std::function<Rgb(int, int)> colour;  // expected colour at a page pixel
};

Region Fill(int x0, int y0, int x1, int y1, Rgb c) {
  return {x0, y0, x1, y1, [c](int, int) { return c; }};
}
// The quadrant picture drawn at (x, y) with `size` pixels a side.
Region QuadrantsAt(int x, int y, int size) {
  return {x, y, x + size, y + size, [=](int px, int py) { return Quadrant(px - x, py - y, size); }};
}
Region HalvesAt(int x, int y, int size) {
  return {x, y, x + size, y + size, [=](int px, int) { return px - x < size / 2 ? kBlack : kWhite; }};
}

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Whether the expected colour stays the same within two pixels of (x, y) (for images; a
// gradient changes everywhere and always counts as steady).
bool Steady(const Region& region, int x, int y, Rgb want) {
  for (int dy = -2; dy <= 2; dy += 4)
    for (int dx = -2; dx <= 2; dx += 4) {
      const Rgb near = region.colour(x + dx, y + dy);
      if (!Same(near, want) && std::abs(near.r - want.r) + std::abs(near.g - want.g) + std::abs(near.b - want.b) > 40) return false;
    }
  return true;
}

struct Case {
  const char* what;
  bool wmf;
  std::vector<std::string> records;
  std::vector<Region> regions;
  int tolerance;
};

std::string Picture(const Case& c) {
  if (!c.wmf) return BuildEmf(64, 64, c.records);
  return BuildWmf(0, 0, 64, 64, 96, c.records);
}

class MetafileBitmapsConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }

  // The written page, checked by qpdf and drawn without complaints, as 64 x 64 RGB pixels;
  // empty (with a failure) otherwise.
  static std::string CheckedPage(const std::string& target) {
    int w = 0, h = 0;
    std::string rgb = RenderCheckedPage(target, w, h);
    if (w != 64 || h != 64) {
      ADD_FAILURE() << "page drawn " << w << " x " << h;
      return {};
    }
    return rgb;
  }

  // Converts the case's picture and compares each of its regions with the page drawn.
  void ExpectRegions(const Case& c) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File(c.wmf ? "picture.WMF" : "picture.EMF"), target = dir_.File("picture.pdf");
    ASSERT_TRUE(WriteFile(source, Picture(c)));
    ASSERT_EQ(Convert(source, target), 1);
    const std::string rgb = CheckedPage(target);
    if (rgb.empty()) return;
    const int w = 64;
    for (const Region& region : c.regions) {
      int wrong = 0;
      std::string first;
      for (int y = region.y0 + 1; y < region.y1 - 1; ++y) {
        for (int x = region.x0 + 1; x < region.x1 - 1; ++x) {
          const size_t at = (size_t(y) * w + x) * 3;
          const Rgb got{uint8_t(rgb[at]), uint8_t(rgb[at + 1]), uint8_t(rgb[at + 2])};
          const Rgb want = region.colour(x, y);
          // The renderer smooths a scaled image across an edge inside it: pixels near a change
          // of the expected colour are left out.
          if (c.tolerance > 0 && !Steady(region, x, y, want)) continue;
          if (std::abs(got.r - want.r) > c.tolerance || std::abs(got.g - want.g) > c.tolerance ||
              std::abs(got.b - want.b) > c.tolerance) {
            if (wrong++ == 0) {
              first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(got.r) + " " +
                      std::to_string(got.g) + " " + std::to_string(got.b) + " instead of " + std::to_string(want.r) +
                      " " + std::to_string(want.g) + " " + std::to_string(want.b);
            }
          }
        }
      }
      EXPECT_EQ(wrong, 0) << "region " << region.x0 << "," << region.y0 << " first " << first;
    }
  }

  TempDir dir_;
};

TEST_F(MetafileBitmapsConversionTest, RecordsRenderTheirBitmapsAndOperations) {
  const DibParts q24 = Quadrants24(), q8 = Quadrants8(), mono = HalvesMono(), blue = Solid24(kBlue);
  const DibParts mask = LeftHalfMask();
  const Region yellow_corner = Fill(50, 50, 64, 64, kYellow);
  const std::vector<Case> cases = {
      {"STRETCHDIBITS 24 bits, stretched 1.5 times", false, {StretchDIBits(8, 8, 48, 48, q24)},
       {QuadrantsAt(8, 8, 48), Fill(0, 0, 8, 64, kYellow)}, 12},
      {"STRETCHDIBITS 8 bits with a palette", false, {StretchDIBits(8, 8, 48, 48, q8)},
       {QuadrantsAt(8, 8, 48), Fill(0, 0, 8, 64, kYellow)}, 12},
      {"STRETCHDIBITS 1 bit", false, {StretchDIBits(16, 16, 32, 32, mono)}, {HalvesAt(16, 16, 32), yellow_corner}, 12},
      {"BITBLT SRCCOPY", false, {BitBlt(16, 16, 32, 32, kSrcCopy, &q24)}, {QuadrantsAt(16, 16, 32), Fill(0, 0, 16, 16, kYellow)}, 12},
      // The brush box is one unit larger than the destination on every side.
      {"BITBLT PATCOPY without a bitmap", false, {kRedBrush, BitBlt(10, 10, 20, 20, kPatCopy, nullptr)},
       {Fill(9, 9, 31, 31, kRed), Fill(32, 0, 64, 64, kYellow), Fill(0, 0, 8, 64, kYellow)}, 0},
      // A red band, then the destination inverted: red becomes cyan, the yellow page blue.
      {"BITBLT DSTINVERT", false, {kRedBrush, BitBlt(0, 0, 32, 64, kPatCopy, nullptr), BitBlt(16, 16, 32, 32, kDstInvert, nullptr)},
       {Fill(16, 16, 31, 48, kCyan), Fill(33, 16, 48, 48, kBlue), Fill(0, 0, 16, 16, kRed), Fill(48, 0, 64, 64, kYellow)}, 2},
      // The mask's set left half shows the bitmap, its right half leaves the page.
      {"MASKBLT", false, {MaskBlt(16, 16, q24, mask)},
       {Fill(16, 16, 32, 32, kRed), Fill(16, 32, 32, 48, kBlue), Fill(32, 16, 48, 48, kYellow)}, 12},
      {"ALPHABLEND at constant alpha 128", false, {AlphaBlend(16, 16, 128, blue)},
       {Fill(16, 16, 48, 48, Rgb{127, 127, 128}), yellow_corner}, 4},
      {"ALPHABLEND with per-pixel alpha", false, {AlphaBlend(16, 16, 255, HalfTransparent32(), true)},
       {Fill(16, 16, 32, 48, kBlue), Fill(32, 16, 48, 48, kYellow)}, 2},
      {"GRADIENTFILL triangle", false, {TriangleGradient()},
       {{4, 4, 40, 20, TriangleColour}, {4, 4, 20, 40, TriangleColour}, yellow_corner}, 20},
      {"WMF STRETCHDIB 24 bits", true, {WmfStretchDib(8, 8, 48, 48, q24)}, {QuadrantsAt(8, 8, 48)}, 12},
      {"WMF STRETCHDIB 8 bits", true, {WmfStretchDib(8, 8, 48, 48, q8)}, {QuadrantsAt(8, 8, 48)}, 12},
      {"WMF STRETCHDIB 1 bit", true, {WmfStretchDib(16, 16, 32, 32, mono)}, {HalvesAt(16, 16, 32), yellow_corner}, 12},
      {"WMF DIBBITBLT", true, {WmfDibBitBlt(16, 16, q24)}, {QuadrantsAt(16, 16, 32), yellow_corner}, 12},
      {"WMF DIBSTRETCHBLT", true, {WmfDibStretchBlt(8, 8, 48, 48, q24)}, {QuadrantsAt(8, 8, 48)}, 12},
      {"WMF SETDIBTODEV", true, {WmfSetDibToDev(16, 16, q24)}, {QuadrantsAt(16, 16, 32), yellow_corner}, 12},
      {"WMF BITBLT with a device bitmap", true, {WmfBitBltMono(16, 16)}, {HalvesAt(16, 16, 32), yellow_corner}, 12},
      {"WMF PATBLT PATCOPY", true, {kWmfRedBrush[0], kWmfRedBrush[1], WmfPatBlt(10, 10, 20, 20, kPatCopy)},
       {Fill(9, 9, 31, 31, kRed), Fill(32, 0, 64, 64, kYellow)}, 0},
      {"WMF PATBLT DSTINVERT", true, {WmfPatBlt(16, 16, 32, 32, kDstInvert)},
       {Fill(16, 16, 48, 48, kBlue), Fill(0, 0, 16, 64, kYellow)}, 2},
  };
  for (const Case& c : cases) ExpectRegions(c);
}

// Bitmaps over the picture whose corners lie far beyond it (more than four picture sides) draw
// the part of the bitmap over the picture, at the same place as the whole bitmap would, masks
// included.
TEST_F(MetafileBitmapsConversionTest, FarReachingBitmapsDrawThePartOverThePicture) {
  constexpr int kMax = INT32_MAX;
  const DibParts q24 = Quadrants24(), mask = LeftHalfMask(), half = HalfTransparent32();
  const DibParts red = SplitBmp(QuadrantBmp(1, 24, [](int, int) { return kRed; }));
  const std::string one_red_pixel =
      EmfBitmapRec(81, {0, 0, 0, 0, -640, -640, 0, 0, 1, 1, 0, 0, 0, 0, 0, kSrcCopy, 1344, 1344}, {{&red, 48}});
  // The quadrants 64 times as large, centred on the picture: their four meet at its centre.
  const Region quadrants{0, 0, 64, 64, [](int x, int y) { return Quadrant(x + 992, y + 992, 2048); }};
  // Each pixel 32 units: the picture shows pixels 15 and 16 of both sides.
  const std::string scaled = SetWorldTransform(32, 0, 0, 32);
  // A square turned by 45 degrees around the picture's centre, its corners 1400 units away.
  constexpr double kL = 1400;
  const Region turned{0, 0, 64, 64, [](int x, int y) {
                        const double dx = (x + 0.5 - 32) / kL, dy = (y + 0.5 - 32) / kL;
                        const double u = (dx + dy + 1) / 2, v = (dy - dx + 1) / 2;
                        return Quadrant(int(std::floor(u * 32)), int(std::floor(v * 32)), 32);
                      }};
  const std::vector<Case> cases = {
      {"STRETCHDIBITS of one red pixel", false, {one_red_pixel}, {Fill(0, 0, 64, 64, kRed)}, 12},
      {"STRETCHDIBITS of the quadrants", false, {StretchDIBits(-992, -992, 2048, 2048, q24)}, {quadrants}, 12},
      {"WMF STRETCHDIB of the quadrants", true, {WmfStretchDib(-992, -992, 2048, 2048, q24)}, {quadrants}, 12},
      {"MASKBLT with its mask", false, {scaled, MaskBlt(-15, -15, q24, mask)},
       {Fill(0, 0, 32, 32, kRed), Fill(0, 32, 32, 64, kBlue), Fill(32, 0, 64, 64, kYellow)}, 12},
      {"ALPHABLEND with per-pixel alpha", false, {scaled, AlphaBlend(-15, -15, 255, half, true)},
       {Fill(0, 0, 32, 64, kBlue), Fill(32, 0, 64, 64, kYellow)}, 2},
      // Down to the largest y: the top row of the bitmap over the picture.
      {"PLGBLT to the largest y", false, {PlgBlt(8, 8, 56, 8, 8, kMax, q24)},
       {{8, 8, 56, 64, [](int x, int) { return x < 32 ? kRed : kGreen; }}, Fill(0, 0, 64, 8, kYellow),
        Fill(56, 0, 64, 64, kYellow)},
       12},
      {"PLGBLT turned", false, {PlgBlt(32, 32 - int(kL), 32 + int(kL), 32, 32 - int(kL), 32, q24)}, {turned}, 12},
  };
  for (const Case& c : cases) ExpectRegions(c);
}

// Converts in a child process that an alarm stops after `seconds`: a conversion that hangs
// fails the test instead of stopping the suite. True when the child answered 1.
bool ConvertsWithin(int seconds, const std::string& source, const std::string& target) {
  const pid_t child = fork();
  if (child == 0) {
    alarm(seconds);
    _exit(Convert(source, target) == 1 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Placements readers cannot draw (no area, flattened by the written precision) draw nothing;
// boxes and gradients reaching the largest coordinates draw the part on the page, and a triangle
// reaching the largest y ends in bounded time. Every page is one colour (the triangle's one
// coarse box another from its top vertex down), and qpdf, pdftocairo and mutool have nothing to
// say.
TEST_F(MetafileBitmapsConversionTest, ExtremePlacementsDrawWhatLiesOnThePage) {
  const DibParts q24 = Quadrants24();
  constexpr int kMax = INT32_MAX;
  // Red at (0, kMax), green at (-1000, 17), blue at (1000, 17): boxes of 107,375 units, so one box
  // from row 17 covers the page (the triangle covers it from there down), in the colour at its
  // centre (0, 53704.5): half green, half blue.
  const std::string triangle =
      EmfRec(118, {0, 0, 0, 0, 3, 1, 2, 0, kMax, 0xFF00, 0, -1000, 17, 0xFF000000, 0, 1000, 17, 0, 0xFF00, 0, 1, 2});
  // Red to green across 2^31 units: red on the page.
  const std::string gradient = EmfRec(118, {0, 0, 0, 0, 2, 1, 0, 0, 0, 0xFF00, 0, kMax, kMax, 0xFF000000, 0, 0, 1});
  const struct {
    const char* what;
    bool wmf;
    std::vector<std::string> records;
    Rgb page;
    int drawn_from = 64;  // the rows from here down show `drawn` (the row before is left out)
    Rgb drawn = kBlack;
  } cases[] = {
      {"STRETCHDIBITS of width 0", false, {StretchDIBits(8, 8, 0, 48, q24)}, kYellow},
      {"STRETCHBLT of height 0", false, {StretchBlt(8, 8, 48, 0, q24)}, kYellow},
      {"ALPHABLEND of width 0", false,
       {EmfBitmapRec(114, {0, 0, 0, 0, 8, 8, 0, 48, 255 << 16, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 32, 32},
                     {{&q24, 84}})},
       kYellow},
      {"TRANSPARENTBLT of height 0", false, {TransparentBlt(8, 8, 48, 0, q24)}, kYellow},
      {"a singular world transform", false, {SetWorldTransform(0, 0, 0, 1), StretchDIBits(8, 8, 48, 48, q24)}, kYellow},
      {"a width written as 0", false, {SetWorldTransform(1e-7f, 0, 0, 1), StretchDIBits(8, 8, 48, 48, q24)}, kYellow},
      {"WMF DIBSTRETCHBLT of width 0", true, {WmfDibStretchBlt(8, 8, 0, 48, q24)}, kYellow},
      {"WMF STRETCHDIB of height 0", true, {WmfStretchDib(8, 8, 48, 0, q24)}, kYellow},
      {"WMF STRETCHBLT of width 0", true, {WmfStretchBltMono(8, 8, 0, 48)}, kYellow},
      {"GRADIENTFILL triangle to the largest y", false, {triangle}, kYellow, 17, Rgb{0, 128, 128}},
      {"GRADIENTFILL rectangle to the largest x and y", false, {gradient}, kRed},
      {"RECTANGLE to the largest x and y", false, {kRedBrush, EmfRec(43, {0, 0, kMax, kMax})}, kRed},
      {"BITBLT PATCOPY to the largest x and y", false, {kRedBrush, BitBlt(0, 0, kMax, kMax, kPatCopy, nullptr)}, kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File(c.wmf ? "picture.WMF" : "picture.EMF"), target = dir_.File("picture.pdf");
    ASSERT_TRUE(WriteFile(source, c.wmf ? BuildWmf(0, 0, 64, 64, 96, c.records) : BuildEmf(64, 64, c.records)));
    if (!ConvertsWithin(120, source, target)) {
      ADD_FAILURE() << "the conversion did not answer 1 within 120 seconds";
      continue;
    }
    const std::string rgb = CheckedPage(target);
    int other = 0;
    for (size_t at = 0; at + 2 < rgb.size(); at += 3) {
      const int row = int(at / 3 / 64);
      if (row == c.drawn_from - 1) continue;
      const Rgb want = row < c.drawn_from ? c.page : c.drawn;
      other += std::abs(uint8_t(rgb[at]) - want.r) > 2 || std::abs(uint8_t(rgb[at + 1]) - want.g) > 2 ||
               std::abs(uint8_t(rgb[at + 2]) - want.b) > 2;
    }
    EXPECT_EQ(other, 0) << "pixels of another colour than the page's";
  }
}

}  // namespace
