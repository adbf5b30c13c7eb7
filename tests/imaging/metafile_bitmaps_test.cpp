// The bitmap records of the player: raster operations on one-bit bitmaps, which images keep
// their exact samples and which colour key or soft mask they get, the brush box of records
// without a bitmap, the ALPHABLEND transparency states, PLGBLT's parallelogram, source
// rectangles, placements readers cannot draw, and the box budget of triangle gradients.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_placements.h"
#include "imaging/metafile_test_helpers.h"
#include "imaging/metafile/raster_operations.h"
#include "platform/clock_random.h"
#include "support/bmp_builder.h"

namespace {

using namespace kestrane;
using namespace kestrane::test;

constexpr int64_t kOne = 0x3F800000;  // 1.0f

// A bottom-up BMP: 24 bits of one colour, or 1 bit with a black left half.
DibParts Bitmap(int width, int height, uint16_t bits, uint32_t colour = 0x0000FF) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bit_count = bits;
  const int row_bytes = (width * bits + 31) / 32 * 4;
  for (int y = 0; y < height; ++y) {
    std::string row(row_bytes, '\0');
    for (int x = 0; x < width; ++x) {
      if (bits == 24) {
        row[3 * x] = char(colour >> 16), row[3 * x + 1] = char(colour >> 8), row[3 * x + 2] = char(colour);
      } else if (x >= width / 2) {
        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
      }
    }
    spec.pixels += row;
  }
  if (bits == 1) spec.palette = {0x000000, 0xFFFFFF};
  return SplitBmp(BuildBmp(spec));
}

std::string BitBlt(int64_t rop, const DibParts* dib, int x = 10, int y = 10, int w = 20, int h = 20) {
  return EmfBitmapRec(76, {0, 0, 0, 0, x, y, w, h, rop, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0}, {{dib, 84}});
}

std::string Text(TPDFObject* object) { return object ? object->ToText() : std::string("(none)"); }
std::string Entry(const TPDFImage* image, const char* key) { return Text(image->dictionary->GetValue(key)); }

// Path operators with the player's resource names shortened to "/R".
std::string OpsWithoutNames(const std::string& content) {
  std::string out = PathOps(content);
  for (size_t at = 0; (at = out.find("/Riruv", at)) != std::string::npos;) {
    const size_t end = out.find(' ', at);
    out.replace(at, end - at, "/R");
    at += 2;
  }
  return out;
}

// The pixels of a bitmap as COLORREF values, rows from the top.
std::vector<COLORREF> Pixels(const TBitmap& b) {
  std::vector<COLORREF> out;
  for (int32_t y = 0; y < b.height; ++y)
    for (int32_t x = 0; x < b.width; ++x) {
      const uint8_t* p = b.ScanLine(y) + 3 * x;
      out.push_back(p[2] | (p[1] << 8) | (COLORREF(p[0]) << 16));
    }
  return out;
}

TEST(MetafileBitmaps, OneBitBitmapsAreRecolouredByTheOperation) {
  const struct {
    uint32_t code;
    COLORREF brush, black, white;
  } cases[] = {
      {0x22, 0x0000FF, 0x000000, 0x000001},  // black stays (the key hides it), white escapes the key
      {0xF0, 0xFFFFFF, 0xFFFFFE, 0xFFFFFE},  // pattern copy of a white brush: near white everywhere
      {0xF0, 0x000000, 0x000001, 0x000001},
      {0x33, 0x123456, 0xFFFFFF, 0x000000},  // NOTSRCCOPY
      {0x0A, 0x0000FF, 0xFFFF00, 0xFFFF00},  // the inverse brush
      {0xAE, 0x0000FF, 0x000000, 0xFFFFFE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const DibParts dib = Bitmap(2, 1, 1);
    TBitmap bitmap;
    ASSERT_TRUE(DecodeDib(dib.info, dib.bits, bitmap));
    ApplyRasterOpToMonoBitmap(bitmap, c.code, c.brush);
    EXPECT_EQ(Pixels(bitmap), (std::vector<COLORREF>{c.black, c.white}));
  }
  // Codes that keep the source, and codes beyond 255, keep the one-bit format.
  for (uint32_t code : {0xCCu, 0x88u, 0x100u}) {
    const DibParts dib = Bitmap(2, 1, 1);
    TBitmap bitmap;
    ASSERT_TRUE(DecodeDib(dib.info, dib.bits, bitmap));
    ApplyRasterOpToMonoBitmap(bitmap, code, 0xFF);
    EXPECT_EQ(bitmap.format, TPixelFormat::Bits1) << code;
  }
  EXPECT_TRUE(RopUsesSource(0xCC));
  EXPECT_TRUE(RopUsesSource(0x88));
  for (uint32_t code : {0x00u, 0x55u, 0x5Au, 0xAAu, 0xF0u, 0xFFu}) EXPECT_FALSE(RopUsesSource(code)) << code;
}

TEST(MetafileBitmaps, OperationsChooseSamplesAndColourKeys) {
  const DibParts colour = Bitmap(8, 8, 24), mono = Bitmap(8, 8, 1);
  const struct {
    const char* what;
    std::string record;
    const char* filter;
    const char* mask;
  } cases[] = {
      {"SRCCOPY, 24 bits: JPEG, no key", BitBlt(0xCC0020, &colour), "/DCTDecode", "(none)"},
      {"SRCAND, 1 bit: exact samples, white hidden", BitBlt(0x8800C6, &mono), "/FlateDecode", "[ 255 255 255 255 255 255 ]"},
      {"SRCPAINT: black hidden", BitBlt(0xEE0086, &colour), "/FlateDecode", "[ 0 0 0 0 0 0 ]"},
      {"TRANSPARENTBLT magenta", EmfBitmapRec(116, {0, 0, 0, 0, 0, 0, 8, 8, 0xFF00FF, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8}, {{&colour, 84}}),
       "/FlateDecode", "[ 255 255 0 0 255 255 ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    f.Play({c.record});
    ASSERT_EQ(f.images.size(), 1u);
    EXPECT_EQ(Entry(f.images[0], "Filter"), c.filter);
    EXPECT_EQ(Entry(f.images[0], "Mask"), c.mask);
    EXPECT_EQ(Entry(f.images[0], "ColorSpace"), "/DeviceRGB");
    EXPECT_EQ(PathOps(f.player.Painter().Buffer()), "q cm /" + f.images[0]->resource_name + " Do Q");
  }
  // The one-bit bitmap under SRCAND keeps its pixels: black and white samples.
  PlayerFixture f;
  f.Play({BitBlt(0x8800C6, &mono)});
  ASSERT_EQ(f.images.size(), 1u);
  EXPECT_EQ(f.images[0]->width, 8);
}

TEST(MetafileBitmaps, RecordsWithoutBitmapPaintTheBrushBox) {
  const std::string red = EmfRec(39, {1, 0, 0x0000FF, 0}) + EmfRec(37, {1});
  const std::string black = EmfRec(39, {1, 0, 0, 0}) + EmfRec(37, {1});
  const struct {
    const char* what;
    std::vector<std::string> records;
    const char* ops;
  } cases[] = {
      {"PATCOPY, red brush", {red, BitBlt(0xF00021, nullptr)}, "re f"},
      {"destination only", {black, BitBlt(0xAA0029, nullptr)}, ""},
      {"SRCAND, white brush", {BitBlt(0x8800C6, nullptr)}, ""},
      {"SRCAND, black brush", {black, BitBlt(0x8800C6, nullptr)}, "re f"},
      {"null brush", {EmfRec(37, {0x80000005}), BitBlt(0xF00021, nullptr)}, ""},
      {"BLACKNESS", {BitBlt(0x000042, nullptr)}, "re f"},
      {"DSTINVERT", {BitBlt(0x550009, nullptr)}, "q /R gs re f Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string content = f.Play(c.records);
    EXPECT_EQ(OpsWithoutNames(content), c.ops);
    EXPECT_TRUE(f.images.empty());
  }
  // The box is the destination grown by one unit on every side, filled with the brush.
  PlayerFixture f;
  const std::string content = f.Play({red, BitBlt(0xF00021, nullptr, 10, 10, 20, 20)});
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
  EXPECT_NE(content.find("90 690 220 220 re"), std::string::npos) << content;
  // BLACKNESS paints black and leaves the brush's fill colour for what follows.
  PlayerFixture b;
  const std::string blackness = b.Play({red, BitBlt(0x000042, nullptr), EmfRec(43, {0, 0, 5, 5})});
  EXPECT_NE(blackness.find("0 0 0 rg"), std::string::npos) << blackness;
  EXPECT_NE(blackness.rfind("1 0 0 rg"), std::string::npos) << blackness;
  EXPECT_GT(blackness.rfind("1 0 0 rg"), blackness.find("0 0 0 rg")) << blackness;
}

TEST(MetafileBitmaps, AlphaBlendSharesOneStatePerAlpha) {
  const DibParts dib = Bitmap(4, 4, 24);
  const auto blend = [&](int alpha) {
    return EmfBitmapRec(114, {0, 0, 0, 0, 0, 0, 4, 4, int64_t(alpha) << 16, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4},
                        {{&dib, 84}});
  };
  PlayerFixture f;
  const std::string content = f.Play({blend(128), blend(128), blend(255)});
  ASSERT_EQ(f.states.size(), 2u);
  const std::string& name = f.states[0]->resource_name;
  EXPECT_EQ(name.rfind("RiruvAZIGS", 0), 0u);
  EXPECT_EQ(name.size(), 18u);
  EXPECT_EQ(PathOps(content), "q /" + name + " gs q cm /" + f.images[0]->resource_name + " Do Q Q q /" + name +
                                  " gs q cm /" + f.images[1]->resource_name + " Do Q Q q /" +
                                  f.states[1]->resource_name + " gs q cm /" + f.images[2]->resource_name + " Do Q Q");
  // Per-pixel alpha of a 32-bit bitmap (AC_SRC_ALPHA): exact colours and a soft mask of the
  // fourth bytes, marked as premultiplied.
  BmpSpec spec;
  spec.width = 2;
  spec.height = 1;
  spec.bit_count = 32;
  spec.pixels = std::string("\x80\0\0\x80\0\0\0\0", 8);
  const DibParts alpha_dib = SplitBmp(BuildBmp(spec));
  PlayerFixture a;
  a.Play({EmfBitmapRec(114, {0, 0, 0, 0, 0, 0, 2, 1, 0x01FF0000, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},
                       {{&alpha_dib, 84}})});
  ASSERT_EQ(a.images.size(), 2u);
  EXPECT_EQ(Entry(a.images[0], "Filter"), "/FlateDecode");
  EXPECT_NE(Entry(a.images[0], "SMask"), "(none)");
  EXPECT_EQ(Entry(a.images[1], "ColorSpace"), "/DeviceGray");
  EXPECT_EQ(Entry(a.images[1], "Matte"), "[ 0 0 0 ]");

  const auto* state = static_cast<TEMFGraphicState*>(f.states[0]);
  EXPECT_DOUBLE_EQ(state->opacity, 128 / 255.0);
  EXPECT_DOUBLE_EQ(static_cast<TEMFGraphicState*>(f.states[1])->opacity, 1.0);
  EXPECT_EQ(state->created_by, "AlphaBlend");
}

TEST(MetafileBitmaps, TwoMetafilesOfOneDocumentNameTheirResourcesApart) {
  // Two players drawing into one store under a stopped clock, the generator reseeded for each,
  // hash the same texts for their fonts, images and graphics states: every name is new all the
  // same, so a page holding both pictures draws each resource it names.
  const DibParts dib = Bitmap(4, 4, 24);
  const std::vector<std::string> records = {
      EmfFontRec(1, -20, 0, 400, 0, u"Arial"), EmfRec(37, {1}), EmfTextRec(10, 20, u"A"),
      EmfBitmapRec(114, {0, 0, 0, 0, 0, 0, 4, 4, int64_t(128) << 16, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4},
                   {{&dib, 84}})};
  platform::SetClockForTesting([] { return int64_t{1700000000000000}; });
  PlayerFixture f;
  TMetafilePlayer second{&f.store, &f.fonts, &f.images, &f.states};
  platform::SeedRandomForTesting(7);
  f.Play(records);
  platform::SeedRandomForTesting(7);
  second.PlayRecords(BuildEmf(100, 100, records, EmfDevice{400, 400, 100, 100}));
  platform::SetClockForTesting(nullptr);
  std::set<std::string> names;
  for (const TPDFFont* font : f.fonts) names.insert(font->ResourceName());
  for (const TPDFImage* image : f.images) names.insert(image->resource_name);
  for (const TPDFTransparency* state : f.states) names.insert(state->resource_name);
  ASSERT_EQ(f.fonts.size(), 2u);
  ASSERT_EQ(f.images.size(), 2u);
  ASSERT_EQ(f.states.size(), 2u);
  EXPECT_EQ(names.size(), 6u);
}

TEST(MetafileBitmaps, MaskBltAndPlgBltUseSoftMasks) {
  const DibParts dib = Bitmap(8, 8, 24), mask = Bitmap(8, 8, 1);
  PlayerFixture f;
  f.Play({EmfBitmapRec(78, {0, 0, 0, 0, 0, 0, 8, 8, 0xAACC0020, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                       {{&dib, 84}, {&mask, 112}})});
  ASSERT_EQ(f.images.size(), 2u);
  EXPECT_NE(Entry(f.images[0], "SMask"), "(none)");
  EXPECT_EQ(Entry(f.images[0], "Mask"), "(none)");
  EXPECT_EQ(Entry(f.images[1], "ColorSpace"), "/DeviceGray");
  EXPECT_NE(f.images[0]->resource_name, f.images[1]->resource_name);

  // PLGBLT: the unit square of the image lands on the parallelogram (upper-left P0, upper-right
  // P1, lower-left P2): 100 x 50 units upright, then turned by a quarter.
  const auto plg = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
    return EmfBitmapRec(79, {0, 0, 0, 0, x0, y0, x1, y1, x2, y2, 0, 0, 8, 8, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                        {{&dib, 96}});
  };
  PlayerFixture p;
  const std::string content = p.Play({plg(0, 0, 100, 0, 0, 50), plg(50, 0, 50, 100, 0, 0)});
  // One unit is 10 form units, y turned upwards from 1000.
  EXPECT_NE(content.find("1000 0 0 500 0 500 cm"), std::string::npos) << content;
  EXPECT_NE(content.find("0 -1000 500 0 0 1000 cm"), std::string::npos) << content;
}

TEST(MetafileBitmaps, SourceRectanglesAreCutToTheBitmap) {
  const DibParts dib = Bitmap(8, 8, 24);
  // STRETCHBLT of the source (4, 0, 8, 8) from an 8 x 8 bitmap onto 80 x 80 units: the part
  // inside the bitmap is 4 x 8 pixels and lands on the left half of the destination.
  PlayerFixture f;
  const std::string content =
      f.Play({EmfBitmapRec(77, {0, 0, 0, 0, 0, 0, 80, 80, 0xCC0020, 4, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8},
                           {{&dib, 84}})});
  ASSERT_EQ(f.images.size(), 1u);
  EXPECT_EQ(f.images[0]->width, 4);
  EXPECT_EQ(f.images[0]->height, 8);
  EXPECT_NE(content.find("400 0 0 800 0 200 cm"), std::string::npos) << content;
  // A source entirely outside draws nothing; a BITMAPINFO size far beyond the record makes it a
  // damaged record, which draws nothing either.
  PlayerFixture outside;
  outside.Play({EmfBitmapRec(77, {0, 0, 0, 0, 0, 0, 80, 80, 0xCC0020, 20, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8},
                             {{&dib, 84}})});
  EXPECT_TRUE(outside.images.empty());
  std::string record = BitBlt(0xCC0020, &dib, 0, 0, 8, 8);
  record[88] = char(0x88), record[89] = char(0x13);  // BITMAPINFO size 5000
  PlayerFixture big;
  EXPECT_EQ(big.Play({record}), "");
  EXPECT_TRUE(big.images.empty());
  EXPECT_EQ(big.player.damaged_records, 1);
  // Run-length data of 10 bytes cannot stand for 4096 x 4096 pixels: no image, the brush box.
  BmpSpec rle;
  rle.width = 4096;
  rle.height = 4096;
  rle.bit_count = 8;
  rle.compression = 1;
  rle.colours_used = 2;
  rle.palette = {0, 0xFFFFFF};
  rle.pixels = std::string("\x04\x01\x00\x00\x02\x01\x00\x00\x00\x01", 10);
  const DibParts huge = SplitBmp(BuildBmp(rle));
  PlayerFixture refused;
  const std::string box = refused.Play({BitBlt(0xCC0020, &huge, 0, 0, 8, 8)});
  EXPECT_TRUE(refused.images.empty());
  EXPECT_EQ(PathOps(box), "re f");
}

TEST(MetafileBitmaps, SetDIBitsToDeviceDrawsTheScanLinesItCarries) {
  // A 4 x 8 bitmap of which the record carries the lower 4 scan lines (start 0, 4 lines).
  const DibParts dib = Bitmap(4, 8, 24);
  DibParts part = dib;
  part.bits = dib.bits.substr(0, dib.bits.size() / 2);
  PlayerFixture f;
  const std::string content =
      f.Play({EmfBitmapRec(80, {0, 0, 0, 0, 10, 10, 0, 0, 4, 8, 0, 0, 0, 0, 0, 0, 4}, {{&part, 48}})});
  ASSERT_EQ(f.images.size(), 1u);
  EXPECT_EQ(f.images[0]->height, 4);
  // The lines carried are the lower half: destination rows 14 to 18 (form y 860 down to 820).
  EXPECT_NE(content.find(" 100 820 cm"), std::string::npos) << content;
}

TEST(MetafileBitmaps, LargeTriangleGradientsCoarsenTheirBoxes) {
  // Triangles over 2,000,000 x 2,000,000 units: each record writes a bounded number of boxes and
  // every record draws.
  const auto triangle = [](int size, int red) {
    return EmfRec(118, {0, 0, 0, 0, 3, 1, 2, 0, 0, red << 8, 0, size, 0, 0, 0xFF00, 0, size, 0xFF000000, 0, 0, 1, 2});
  };
  PlayerFixture f;
  std::vector<std::string> records(6, triangle(2000000, 0x80));
  records.push_back(triangle(10, 0xFF));
  const std::string content = f.Play(records);
  size_t boxes = 0;
  for (size_t at = 0; (at = content.find(" re", at)) != std::string::npos; ++at) ++boxes;
  EXPECT_LE(boxes, 7u * kMaxTriangleBoxes);
  // The last, small triangle is drawn: its first box, one row below the red corner (the big
  // triangles' boxes beyond the picture are left out, so the line style may come between).
  const size_t first = content.find("-10 969.4 30.6 30.6 re");
  ASSERT_NE(first, std::string::npos);
  const std::string red = "0.9019 0.1019 0";
  EXPECT_EQ(content.rfind(" rg\n", first), content.rfind(red + " rg\n", first) + red.size());
  // A small triangle is filled at one box a unit (3.06 units a side: the seam overlap is one
  // pixel of the picture, 1.06 units here), its colour following the vertices: about half of
  // its 10 x 10 square.
  PlayerFixture small;
  const std::string one = small.Play({triangle(10, 0xFF)});
  size_t small_boxes = 0;
  for (size_t at = 0; (at = one.find(" 30.6 30.6 re", at)) != std::string::npos; ++at) ++small_boxes;
  EXPECT_GE(small_boxes, 40u);
  EXPECT_LE(small_boxes, 70u);
}

// A destination without area, one that the written precision flattens, and one wholly far
// beyond the picture draw nothing: no image is made and no matrix written. One unit is 10 form
// units here.
TEST(MetafileBitmaps, PlacementsReadersCannotDrawDrawNothing) {
  const DibParts dib = Bitmap(4, 4, 24);
  const auto stretch_dib = [&](int x, int y, int w, int h) {
    return EmfBitmapRec(81, {0, 0, 0, 0, x, y, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0xCC0020, w, h}, {{&dib, 48}});
  };
  // STRETCHBLT (77), ALPHABLEND (114) and TRANSPARENTBLT (116) share their layout.
  const auto blt = [&](uint32_t type, int w, int h) {
    return EmfBitmapRec(type, {0, 0, 0, 0, 10, 10, w, h, 0xCC0020, 0, 0, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0, 4, 4},
                        {{&dib, 84}});
  };
  const auto plg = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
    return EmfBitmapRec(79, {0, 0, 0, 0, x0, y0, x1, y1, x2, y2, 0, 0, 4, 4, kOne, 0, 0, kOne, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0},
                        {{&dib, 96}});
  };
  const auto world = [](float m11, float m12, float m21, float m22) {
    return EmfRec(35, {FloatBits(m11), FloatBits(m12), FloatBits(m21), FloatBits(m22), 0, 0});
  };
  const struct {
    const char* what;
    std::vector<std::string> records;
    bool drawn;
  } cases[] = {
      {"STRETCHDIBITS", {stretch_dib(10, 10, 20, 20)}, true},
      {"STRETCHDIBITS of width 0", {stretch_dib(10, 10, 0, 20)}, false},
      {"STRETCHDIBITS of height 0", {stretch_dib(10, 10, 20, 0)}, false},
      {"STRETCHBLT of width 0", {blt(77, 0, 20)}, false},
      {"ALPHABLEND of height 0", {blt(114, 20, 0)}, false},
      {"TRANSPARENTBLT of width 0", {blt(116, 0, 20)}, false},
      {"a singular world transform", {world(0, 0, 0, 1), stretch_dib(10, 10, 20, 20)}, false},
      {"a width the precision writes as 0", {world(1e-7f, 0, 0, 1), stretch_dib(10, 10, 20, 20)}, false},
      {"PLGBLT", {plg(0, 0, 10, 0, 0, 10)}, true},
      // Over the picture, reaching to the largest y: the part over the picture is drawn.
      {"PLGBLT at the largest y", {plg(0, 0, 10, 0, 0, INT32_MAX)}, true},
      {"PLGBLT on a line", {plg(0, 0, 10, 10, 20, 20)}, false},
      // Corners up to four picture sides beyond the picture draw as they are; a bitmap wholly
      // further out draws nothing.
      {"reaching out three sides", {stretch_dib(-300, -300, 700, 700)}, true},
      {"reaching out four and a half sides", {stretch_dib(-450, 10, 20, 20)}, false},
      {"a mirrored destination", {stretch_dib(30, 30, -20, -20)}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string content = f.Play(c.records);
    EXPECT_EQ(f.images.size(), c.drawn ? 1u : 0u);
    EXPECT_EQ(content.find(" cm") != std::string::npos, c.drawn) << content;
    EXPECT_EQ(ContentStreamFault(content), "");
  }
}

// A bitmap over the picture whose corners lie beyond reach is drawn as the part of it over the
// picture: whole pixels, split into pieces of at most half the reach where a pixel is longer, and
// the matrix written within reach. One unit is 10 form units: the reach is 400 units around the
// picture's 100.
TEST(MetafileBitmaps, FarReachingBitmapsDrawThePartOverThePicture) {
  const DibParts dib = Bitmap(4, 4, 24);
  const auto stretch_dib = [&](int x, int y, int w, int h) {
    return EmfBitmapRec(81, {0, 0, 0, 0, x, y, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0xCC0020, w, h}, {{&dib, 48}});
  };
  const struct {
    const char* what;
    std::string record;
    int width, height;          // of the image made
    double x0, y0, x1, y1;      // the part of the picture it must cover, in form units
  } cases[] = {
      // Pixels of 5250 form units, in pieces of 1750: pieces 5 and 6 of 12 cover the picture.
      {"a square around the picture", stretch_dib(-1000, -1000, 2100, 2100), 2, 2, 0, 0, 1000, 1000},
      {"mirrored", stretch_dib(1100, 1100, -2100, -2100), 2, 2, 0, 0, 1000, 1000},
      // Pixels of 50 by 4000 form units: all 4 columns, and one piece of a row.
      {"a tall strip", stretch_dib(10, -1000, 20, 1600), 4, 1, 100, 0, 300, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    const std::string content = f.Play({c.record});
    ASSERT_EQ(f.images.size(), 1u);
    EXPECT_EQ(f.images[0]->width, c.width);
    EXPECT_EQ(f.images[0]->height, c.height);
    EXPECT_EQ(ContentStreamFault(content), "");
    // The matrix a b c d e f: every corner within reach, the part over the picture covered.
    const size_t cm = content.find(" cm\n");
    ASSERT_NE(cm, std::string::npos) << content;
    const size_t line = content.rfind('\n', cm) + 1;
    std::istringstream numbers(content.substr(line, cm - line));
    double m[6];
    for (double& v : m) numbers >> v;
    const double left = std::min(m[4], m[4] + m[0]), right = std::max(m[4], m[4] + m[0]);
    const double bottom = std::min(m[5], m[5] + m[3]), top = std::max(m[5], m[5] + m[3]);
    EXPECT_TRUE(left >= -4000 && right <= 5000 && bottom >= -4000 && top <= 5000) << content;
    EXPECT_TRUE(left <= c.x0 && right >= c.x1 && bottom <= c.y0 && top >= c.y1) << content;
  }
}

// A cut resamples every pixel format, sub-byte ones included, from the pixel under the centre of
// each piece; a mask of another size is cut at the same fractions of its sides.
TEST(MetafileBitmaps, PlacementCutsPickThePixelUnderEachPiece) {
  // Columns: pieces 3 to 6 of 16 over 8 pixels (pixels 1, 2, 2, 3); rows: pieces 1 and 2 of 6
  // over 2 pixels (rows 0, 0).
  const TPlacementCut cut({3, 4, 16}, {1, 2, 6});
  const auto row_of = [](TBitmap& b, int32_t y) {
    return std::string(reinterpret_cast<char*>(b.ScanLine(y)), static_cast<size_t>(b.RowBytes()));
  };
  const auto index_at = [](const uint8_t* row, int x, int bits) {
    const int bit = x * bits;
    return bits >= 8 ? unsigned{row[bit / 8]} : (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  };
  for (const TPixelFormat format :
       {TPixelFormat::Bits1, TPixelFormat::Bits4, TPixelFormat::Bits8, TPixelFormat::Bits24}) {
    TBitmap bitmap;
    bitmap.width = 8, bitmap.height = 2, bitmap.format = format;
    bitmap.palette.resize(16);
    ASSERT_TRUE(bitmap.Allocate());
    const int bits = bitmap.BitsPerPixel();
    // Pixel x of row y holds the index (x + 3y) modulo the palette's reach.
    const unsigned reach = bits == 1 ? 2 : 16;
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        const unsigned v = (x + 3 * y) % reach;
        uint8_t* row = bitmap.ScanLine(y);
        if (bits >= 8) row[x * bits / 8] = uint8_t(v);
        else row[x * bits / 8] |= uint8_t(v << (8 - bits - x * bits % 8));
      }
    ASSERT_TRUE(cut.Apply(bitmap));
    SCOPED_TRACE(bits);
    EXPECT_EQ(bitmap.format, format);
    ASSERT_EQ(bitmap.width, 4);
    ASSERT_EQ(bitmap.height, 2);
    EXPECT_EQ(row_of(bitmap, 0), row_of(bitmap, 1));
    for (int32_t x = 0; x < 4; ++x) {
      const unsigned want = std::vector<unsigned>{1, 2, 2, 3}[x] % reach;
      EXPECT_EQ(index_at(bitmap.ScanLine(0), x, bits), want) << "column " << x;
    }
  }
  // A mask of 16 x 4 pixels: the pieces' centres fall on its columns 3 to 6 and its row 1.
  TBitmap mask;
  mask.width = 16, mask.height = 4, mask.format = TPixelFormat::Bits8;
  ASSERT_TRUE(mask.Allocate());
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 16; ++x) mask.ScanLine(y)[x] = uint8_t(16 * y + x);
  ASSERT_TRUE(cut.Apply(mask));
  ASSERT_EQ(mask.width, 4);
  ASSERT_EQ(mask.height, 2);
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(std::string(reinterpret_cast<char*>(mask.ScanLine(y)), 4), "\x13\x14\x15\x16");
  }
}

// Triangles with vertices at the ends of the 32-bit range: every row loop ends (a regression
// would hang; the playback runs in a child process that an alarm stops, failing the test) and
// the boxes stay within the record's budget.
TEST(MetafileBitmaps, TriangleGradientsEndAtTheLargestCoordinates) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  const struct {
    int32_t x0, y0, x1, y1, x2, y2;
  } cases[] = {
      {0, kMax, 0, 100, 100, 17},    // the lower vertex at the largest y, rows below it empty
      {100, 17, 0, kMax, 0, 100},    // the same, vertices in another order
      {0, kMin, 100, 0, 0, kMax},    // the whole range of y
      {kMax, 0, kMin, 10, 0, kMax},  // spans across the whole range of x
      {kMin, kMin, kMax, kMin, kMax, kMax},
      {kMax, kMax, kMax, kMax, kMax, kMax},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " " + std::to_string(c.x1) + "," +
                 std::to_string(c.y1) + " " + std::to_string(c.x2) + "," + std::to_string(c.y2));
    const std::string triangle = EmfRec(118, {0, 0, 0, 0, 3, 1, 2, c.x0, c.y0, 0xFF00, 0, c.x1, c.y1, 0xFF000000, 0, c.x2,
                                              c.y2, 0, 0xFF00, 0, 1, 2});
    EXPECT_EXIT(
        {
          alarm(60);
          PlayerFixture f;
          const std::string content = f.Play({triangle});
          size_t boxes = 0;
          for (size_t at = 0; (at = content.find(" re", at)) != std::string::npos; ++at) ++boxes;
          _exit(boxes <= 4 * kMaxTriangleBoxes + 4 && ContentStreamFault(content).empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
