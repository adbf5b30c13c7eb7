// The renderer through the GDI+ module beyond plain paths: clipping (and every way the module
// combines a clip), images drawn into parallelograms, the plain mode without the module, and
// hostile arguments.
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gdiplus_paint_fixture.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using namespace kestrane::test;

// A pending clip takes the next painted path; a saved clip comes back when restored.
TEST_F(GDIPlusPathsTest, ClipWithPaintedPath) {
  TBitmap bitmap = White(20, 10);
  TGdiplusRenderer p;
  Begin(p, bitmap);
  p.SaveClip();
  p.fill_color = Gdi(kRed);
  p.ClipWithNextPath();
  p.NewPath();
  Rectangle(p, 0, 0, 10, 10);
  p.FillPath();
  p.fill_color = Gdi(kBlue);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 10);
  p.FillPath();
  EXPECT_EQ(CountPixels(bitmap, kBlue), 100);
  EXPECT_EQ(Pixel(bitmap, 15, 5), kWhite);
  p.RestoreClip();
  p.fill_color = Gdi(kGreen);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 10);
  p.FillPath();
  EXPECT_EQ(CountPixels(bitmap, kGreen), 200);
}

// An image drawn into a parallelogram: the same size, mirrored and turned a quarter equal
// ImageMagick's own transforms of the file.
TEST_F(GDIPlusPathsTest, GraphicIntoParallelogram) {
  const std::string file = dir_.File("plasma.tif");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 13x7 -seed 5 plasma:fractal -alpha off -depth 8 -compress none " +
                       ShellQuote(file)),
            0);
  const struct {
    const char* what;
    const char* transform;  // ImageMagick's
    int width, height;
    double x1, y1, x2, y2, x3, y3;
  } cases[] = {
      {"same", "", 13, 7, 0, 0, 13, 0, 0, 7},
      {"mirrored", "-flop", 13, 7, 13, 0, 0, 0, 13, 7},
      {"turned", "-rotate 90", 7, 13, 7, 0, 7, 13, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string expected_file = dir_.File(std::string(c.what) + ".ppm");
    ASSERT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(file) + " " + c.transform + " " + ShellQuote(expected_file)), 0);
    int width = 0, height = 0;
    const std::string expected = DecodeImageRgb(expected_file, width, height);
    ASSERT_EQ(width, c.width);
    TBitmap bitmap = White(c.width, c.height);
    TGdiplusRenderer p;
    Begin(p, bitmap);
    TMemoryStream stream(ReadFile(file));
    p.DrawGraphic(stream, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    std::string rgb;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t v = Pixel(bitmap, x, y);
        rgb += {char(v >> 16), char(v >> 8), char(v)};
      }
    EXPECT_EQ(rgb, expected);
  }
}

// Without the module paths are painted as plain GDI paints them: corners rounded to whole
// pixels, opaque colours, no anti-aliasing, round pen ends; images are not drawn.
TEST_F(GDIPlusPathsTest, PlainModePaintsWholePixels) {
  SetGDIPlusFolderForTesting(dir_.Path());
  TBitmap bitmap = White(20, 20);
  TGdiplusRenderer p;
  TGDIPlusSettings settings;
  settings.high_quality = true;  // anti-aliasing asked for, but plain GDI has none
  p.BeginPaint(bitmap, settings);
  ASSERT_EQ(p.Mode(), TGdiplusRenderer::kPlain);
  p.fill_color = Gdi(kRed);
  p.fill_alpha = 0.5;
  p.stroke_color = Gdi(kBlue);
  p.line_width = 2.6;  // three pixels
  p.NewPath();
  Rectangle(p, 2.4, 2.4, 7.6, 7.6);  // (2, 2) to (8, 8): pixels 2 to 7
  p.FillPath();
  EXPECT_EQ(CountPixels(bitmap, kRed), 36);
  EXPECT_EQ(Pixel(bitmap, 2, 2), kRed);
  EXPECT_EQ(Pixel(bitmap, 7, 7), kRed);
  EXPECT_EQ(Pixel(bitmap, 8, 5), kWhite);

  p.NewPath();
  p.MoveTo(10, 15);
  p.LineTo(17, 15);
  EXPECT_EQ(p.CurrentX(), 17);
  p.ClipWithNextPath();
  p.StrokePath();
  for (int y = 12; y <= 18; ++y) EXPECT_EQ(Pixel(bitmap, 13, y), y >= 14 && y <= 16 ? kBlue : kWhite) << y;
  EXPECT_EQ(Pixel(bitmap, 9, 15), kBlue);  // round ends reach one pixel beyond each end
  EXPECT_EQ(Pixel(bitmap, 18, 15), kBlue);
  EXPECT_EQ(Pixel(bitmap, 8, 15), kWhite);
  EXPECT_EQ(Pixel(bitmap, 19, 15), kWhite);

  TMemoryStream empty{std::string()};
  p.DrawGraphic(empty, 0, 0, 10, 0, 0, 10);
  p.fill_color = Gdi(kGreen);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 20);
  p.FillPath();  // no clip in the plain mode
  EXPECT_EQ(CountPixels(bitmap, kGreen), 400);
}

// The module's path and clip functions as the binding hands them out: segments continue the
// open figure, arguments out of range are refused, and every way of combining a clip.
TEST_F(GDIPlusPathsTest, ModuleFunctionsThroughTheBinding) {
  ASSERT_EQ(LoadGDIPlus(""), kGDIPlusReady);
  GpPath* path = nullptr;
  ASSERT_EQ(GDIPlusEntry<GdipCreatePathFn>(kGdipCreatePath)(FillModeAlternate, &path), GpOk);
  auto line = GDIPlusEntry<GdipAddPathLineFn>(kGdipAddPathLine);
  auto count = [&] {
    int32_t n = -1;
    reinterpret_cast<GpStatus (*)(GpPath*, int32_t*)>(GDIPlusFunction(kGdipGetPointCount))(path, &n);
    return n;
  };
  EXPECT_EQ(line(path, 0, 0, 10, 0), GpOk);
  EXPECT_EQ(line(path, 10, 0, 10, 10), GpOk);  // joins the figure at its end
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(line(path, 20, 20, 30, 20), GpOk);  // a line to its start, then the segment
  EXPECT_EQ(count(), 5);
  GDIPlusEntry<GdipStartPathFigureFn>(kGdipStartPathFigure)(path);
  EXPECT_EQ(line(path, 30, 20, 30, 30), GpOk);  // a new figure, even from the same point
  EXPECT_EQ(count(), 7);
  EXPECT_EQ(line(path, std::nanf(""), 0, 1, 1), GpInvalidParameter);
  EXPECT_EQ(count(), 7);
  auto set_fill_mode = reinterpret_cast<GpStatus (*)(GpPath*, int32_t)>(GDIPlusFunction(kGdipSetPathFillMode));
  EXPECT_EQ(set_fill_mode(path, 2), GpInvalidParameter);
  EXPECT_EQ(set_fill_mode(path, FillModeWinding), GpOk);
  GDIPlusEntry<GdipDeletePathFn>(kGdipDeletePath)(path);

  GpPen* pen = nullptr;
  EXPECT_EQ(GDIPlusEntry<GdipCreatePen1Fn>(kGdipCreatePen1)(0xFF000000, -1, UnitPixel, &pen), GpInvalidParameter);
  ASSERT_EQ(GDIPlusEntry<GdipCreatePen1Fn>(kGdipCreatePen1)(0xFF000000, 2, UnitPixel, &pen), GpOk);
  const REAL bad[2] = {1, 0};
  EXPECT_EQ(GDIPlusEntry<GdipSetPenDashArrayFn>(kGdipSetPenDashArray)(pen, bad, 2), GpInvalidParameter);
  EXPECT_EQ(GDIPlusEntry<GdipSetPenModeFn>(kGdipSetPenStartCap)(pen, 9), GpInvalidParameter);
  EXPECT_EQ(GDIPlusEntry<GdipSetPenModeFn>(kGdipSetPenLineJoin)(pen, LineJoinRound), GpOk);
  GDIPlusEntry<GdipDeletePenFn>(kGdipDeletePen)(pen);

  // The clip starts as the left half (columns 0-3 of 8); each mode combines the middle
  // (columns 2-5) with it.
  const struct {
    int32_t mode;
    const char* row;
  } modes[] = {
      {CombineModeReplace, "  ####  "},   {CombineModeIntersect, "  ##    "}, {CombineModeUnion, "######  "},
      {CombineModeXor, "##  ##  "},       {CombineModeExclude, "##      "}, {CombineModeComplement, "    ##  "},
  };
  // A one-row box from left to right.
  auto box = [&](float left, float right) {
    GpPath* b = nullptr;
    GDIPlusEntry<GdipCreatePathFn>(kGdipCreatePath)(FillModeAlternate, &b);
    line(b, left, 0, right, 0);
    line(b, right, 0, right, 1);
    line(b, right, 1, left, 1);
    return b;
  };
  GpPath* left_half = box(0, 4);
  GpPath* middle = box(2, 6);
  GpPath* all = box(0, 8);
  auto set_clip = GDIPlusEntry<GdipSetClipPathFn>(kGdipSetClipPath);
  for (const auto& m : modes) {
    SCOPED_TRACE(m.mode);
    TBitmap bitmap = White(8, 1);
    KestraneDeviceContext dc{8, 1, bitmap.RowBytes(), reinterpret_cast<uint8_t*>(bitmap.bits.data())};
    GpGraphics* graphics = nullptr;
    ASSERT_EQ(GDIPlusEntry<GdipCreateFromHDCFn>(kGdipCreateFromHDC)(&dc, &graphics), GpOk);
    EXPECT_EQ(set_clip(graphics, left_half, CombineModeReplace), GpOk);
    EXPECT_EQ(set_clip(graphics, middle, m.mode), GpOk);
    // Saved into a region, replaced, and brought back from the region.
    GpRegion* saved = nullptr;
    ASSERT_EQ(GDIPlusEntry<GdipCreateRegionFn>(kGdipCreateRegion)(&saved), GpOk);
    EXPECT_EQ(GDIPlusEntry<GdipGetClipFn>(kGdipGetClip)(graphics, saved), GpOk);
    EXPECT_EQ(set_clip(graphics, all, 6), GpInvalidParameter);
    EXPECT_EQ(set_clip(graphics, all, CombineModeReplace), GpOk);
    EXPECT_EQ(GDIPlusEntry<GdipSetClipRegionFn>(kGdipSetClipRegion)(graphics, saved, CombineModeReplace), GpOk);
    GpSolidFill* brush = nullptr;
    GDIPlusEntry<GdipCreateSolidFillFn>(kGdipCreateSolidFill)(0xFF0000FF, &brush);
    EXPECT_EQ(GDIPlusEntry<GdipFillPathFn>(kGdipFillPath)(graphics, brush, all), GpOk);
    std::string row;
    for (int x = 0; x < 8; ++x) row += Pixel(bitmap, x, 0) == kBlue ? '#' : ' ';
    EXPECT_EQ(row, m.row);
    GDIPlusEntry<GdipDeleteBrushFn>(kGdipDeleteBrush)(brush);
    GDIPlusEntry<GdipDeleteRegionFn>(kGdipDeleteRegion)(saved);
    GDIPlusEntry<GdipDeleteGraphicsFn>(kGdipDeleteGraphics)(graphics);
  }
  for (GpPath* each : {left_half, middle, all}) GDIPlusEntry<GdipDeletePathFn>(kGdipDeletePath)(each);
}

// Coordinates that are not finite or far outside, pens and dashes of extreme sizes: nothing
// crashes, nothing is written outside the bitmap, and every call ends quickly.
TEST_F(GDIPlusPathsTest, HostileArguments) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double width;
    std::vector<double> dashes;
    double x0, y0, x1, y1;
  } cases[] = {
      {1, {}, nan, 0, 10, 10},          {1, {}, 0, 0, inf, 10},
      {3, {}, -1e30, -1e30, 1e30, 1e30}, {1e9, {}, 0, 0, 10, 10},
      {1, {1e-7, 1e-7}, 0, 5, 1e7, 5},   {2, {0, -1}, 0, 5, 20, 5},
      {1, {1, 1}, -1e7, 5, 1e7, 5},      {inf, {nan}, 0, 0, 5, 5},
  };
  for (const auto& c : cases) {
    TBitmap bitmap = White(20, 10);
    const size_t size = bitmap.bits.size();
    TGdiplusRenderer p;
    Begin(p, bitmap, true);
    p.line_width = c.width;
    p.dash_array = c.dashes;
    p.line_join = TGdiplusRenderer::kRoundJoin;
    p.line_cap = TGdiplusRenderer::kRoundCap;
    const auto start = std::chrono::steady_clock::now();
    p.NewPath();
    p.MoveTo(c.x0, c.y0);
    p.LineTo(c.x1, c.y1);
    p.CurveTo(c.x1, c.y0, c.x0, c.y1, c.x0, c.y0);
    p.ClipWithNextPath();
    p.FillAndStrokePath();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5) << c.width << " " << c.x0;
    EXPECT_EQ(bitmap.bits.size(), size);
  }
}

}  // namespace
}  // namespace kestrane
