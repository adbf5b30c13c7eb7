// The renderer's path operations drawn through the GDI+ module into 24-bit bitmaps: fill rules,
// pens (width, caps, joins, dashes), curves, alpha, anti-aliasing, clipping, images drawn into
// parallelograms, the plain mode without the module, and hostile arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>

#include "imaging/gdiplus_binding.h"
#include "imaging/pdf_picasso.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

using test::DecodeImageRgb;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

std::string ModuleFolder() {
  const std::string library = KESTRANE_LIBRARY_PATH;
  return library.substr(0, library.rfind('/') + 1);
}

TBitmap White(int width, int height) {
  TBitmap bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  bitmap.Format = TPixelFormat::Bits24;
  bitmap.Allocate();
  bitmap.Bits.assign(bitmap.Bits.size(), '\xFF');
  return bitmap;
}

// 0xRRGGBB of a pixel.
uint32_t Pixel(const TBitmap& bitmap, int x, int y) {
  const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

int CountPixels(const TBitmap& bitmap, uint32_t colour) {
  int count = 0;
  for (int y = 0; y < bitmap.Height; ++y)
    for (int x = 0; x < bitmap.Width; ++x) count += Pixel(bitmap, x, y) == colour;
  return count;
}

// A GDI colour value (0x00BBGGRR) of 0xRRGGBB.
uint32_t Gdi(uint32_t rgb) { return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }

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
  void Begin(TPDFPicasso& picasso, TBitmap& bitmap, bool smooth = false) {
    TGDIPlusSettings settings;
    settings.HighQuality = smooth;
    picasso.BeginPaint(bitmap, settings);
    ASSERT_EQ(picasso.Mode(), TPDFPicasso::kGDIPlus);
  }
  static void Rectangle(TPDFPicasso& p, double left, double top, double right, double bottom) {
    p.MoveTo(left, top);
    p.LineTo(right, top);
    p.LineTo(right, bottom);
    p.LineTo(left, bottom);
    p.ClosePath();
  }
  TempDir dir_;
};

// Two nested squares wound the same way: the even-odd rule leaves the inner one empty, the
// non-zero rule fills it.
TEST_F(GDIPlusPathsTest, FillRules) {
  for (uint8_t rule : {TPDFPicasso::kEvenOdd, TPDFPicasso::kNonZero}) {
    TBitmap bitmap = White(20, 20);
    TPDFPicasso p;
    Begin(p, bitmap);
    p.FillColor = Gdi(kRed);
    p.FillRule = rule;
    p.NewPath();
    Rectangle(p, 2, 2, 18, 18);
    Rectangle(p, 6, 6, 14, 14);
    p.FillPath();
    EXPECT_EQ(Pixel(bitmap, 3, 3), kRed);
    EXPECT_EQ(Pixel(bitmap, 10, 10), rule == TPDFPicasso::kEvenOdd ? kWhite : kRed);
    EXPECT_EQ(Pixel(bitmap, 1, 10), kWhite);
    EXPECT_EQ(Pixel(bitmap, 18, 10), kWhite);
    EXPECT_EQ(CountPixels(bitmap, kRed), rule == TPDFPicasso::kEvenOdd ? 16 * 16 - 8 * 8 : 16 * 16);
  }
}

// A line 4 pixels wide along y = 10 from x = 4 to x = 16: the caps decide how far it reaches.
TEST_F(GDIPlusPathsTest, LineCaps) {
  const struct {
    int32_t cap;
    int first, last;  // painted columns on the centre row
    uint32_t corner;  // the pixel at (2, 8): outside a round cap's disc
  } cases[] = {
      {TPDFPicasso::kButtCap, 4, 15, kWhite},
      {TPDFPicasso::kSquareCap, 2, 17, kBlue},
      {TPDFPicasso::kRoundCap, 2, 17, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    TBitmap bitmap = White(20, 20);
    TPDFPicasso p;
    Begin(p, bitmap);
    p.StrokeColor = Gdi(kBlue);
    p.LineWidth = 4;
    p.LineCap = c.cap;
    p.NewPath();
    p.MoveTo(4, 10);
    p.LineTo(16, 10);
    p.StrokePath();
    for (int x = 0; x < 20; ++x)
      EXPECT_EQ(Pixel(bitmap, x, 10), x >= c.first && x <= c.last ? kBlue : kWhite) << x;
    for (int y = 0; y < 20; ++y) EXPECT_EQ(Pixel(bitmap, 10, y), y >= 8 && y <= 11 ? kBlue : kWhite) << y;
    EXPECT_EQ(Pixel(bitmap, 2, 8), c.corner);
  }
}

// A right-angled corner of a pen 8 wide: the miter fills the outer corner square, the bevel cuts
// it diagonally, the round join keeps the disc.
TEST_F(GDIPlusPathsTest, LineJoins) {
  const struct {
    int32_t join;
    uint32_t tip, diagonal;  // the outer corner pixel, and one just inside the bevel's cut
  } cases[] = {
      {TPDFPicasso::kMiterJoin, kBlue, kBlue},
      {TPDFPicasso::kBevelJoin, kWhite, kWhite},
      {TPDFPicasso::kRoundJoin, kWhite, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.join);
    TBitmap bitmap = White(30, 30);
    TPDFPicasso p;
    Begin(p, bitmap);
    p.StrokeColor = Gdi(kBlue);
    p.LineWidth = 8;
    p.LineJoin = c.join;
    p.NewPath();
    p.MoveTo(5, 20);
    p.LineTo(20, 20);
    p.LineTo(20, 5);
    p.StrokePath();
    EXPECT_EQ(Pixel(bitmap, 23, 23), c.tip);       // centre (23.5, 23.5): in the miter square only
    EXPECT_EQ(Pixel(bitmap, 22, 22), c.diagonal);  // (22.5, 22.5): beyond the bevel, inside the disc
    EXPECT_EQ(Pixel(bitmap, 20, 20), kBlue);
  }
}

// Dash and gap lengths are in pixels and start at the phase; without a dash the line is solid.
TEST_F(GDIPlusPathsTest, Dashes) {
  const struct {
    std::vector<double> dashes;
    double phase;
    const char* row;  // columns 0..23 of the centre row, '#' painted
  } cases[] = {
      {{}, 0, "########################"},
      {{4, 4}, 0, "####    ####    ####    "},
      {{4, 4}, 2, "##    ####    ####    ##"},
      {{6, 2, 2, 2}, 0, "######  ##  ######  ##  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    TBitmap bitmap = White(24, 6);
    TPDFPicasso p;
    Begin(p, bitmap);
    p.StrokeColor = Gdi(kBlue);
    p.LineWidth = 2;
    p.DashArray = c.dashes;
    p.DashPhase = c.phase;
    p.NewPath();
    p.MoveTo(0, 3);
    p.LineTo(24, 3);
    p.StrokePath();
    std::string row;
    for (int x = 0; x < 24; ++x) row += Pixel(bitmap, x, 3) == kBlue ? '#' : ' ';
    EXPECT_EQ(row, c.row);
    EXPECT_EQ(CountPixels(bitmap, kBlue), 2 * int(std::count(row.begin(), row.end(), '#')));
  }
}

// Curves: a circle of four cubic Beziers and a parabola segment of one quadratic Bezier cover
// their areas; the current point follows each segment's end.
TEST_F(GDIPlusPathsTest, CurvesCoverTheirAreas) {
  TBitmap circle = White(40, 40);
  {
    TPDFPicasso p;
    Begin(p, circle);
    p.FillColor = Gdi(kGreen);
    const double r = 15, k = 0.5523 * r, cx = 20, cy = 20;
    p.NewPath();
    p.MoveTo(cx + r, cy);
    p.CurveTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    p.CurveTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    p.CurveTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    p.CurveTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    EXPECT_EQ(p.CurrentX(), cx + r);
    p.FillPath();
  }
  EXPECT_NEAR(CountPixels(circle, kGreen), M_PI * 15 * 15, 12);
  EXPECT_EQ(Pixel(circle, 20, 20), kGreen);
  EXPECT_EQ(Pixel(circle, 30, 30), kGreen);  // (30.5, 30.5) lies 14.8 from the centre
  EXPECT_EQ(Pixel(circle, 31, 31), kWhite);  // (31.5, 31.5) lies 16.3 from it
  EXPECT_EQ(Pixel(circle, 5, 20), kGreen);

  // From (0, 0) through the control (20, 40) to (40, 0): the curve reaches y = 20, and the area
  // between it and the chord is two thirds of 40 x 20.
  TBitmap parabola = White(40, 24);
  TPDFPicasso p;
  Begin(p, parabola);
  p.FillColor = Gdi(kGreen);
  p.NewPath();
  p.MoveTo(0, 0);
  p.QuadCurveTo(20, 40, 40, 0);
  EXPECT_EQ(p.CurrentX(), 40);
  EXPECT_EQ(p.CurrentY(), 0);
  p.ClosePath();
  EXPECT_EQ(p.CurrentX(), 0);
  p.FillPath();
  EXPECT_NEAR(CountPixels(parabola, kGreen), 2.0 / 3.0 * 40 * 20, 8);
  EXPECT_EQ(Pixel(parabola, 20, 19), kGreen);
  EXPECT_EQ(Pixel(parabola, 20, 21), kWhite);
}

// Alpha blends over the bitmap; with the high-quality setting edges are anti-aliased, and fill
// and stroke paint the same path.
TEST_F(GDIPlusPathsTest, AlphaAntiAliasingAndFillAndStroke) {
  TBitmap bitmap = White(20, 10);
  TPDFPicasso p;
  Begin(p, bitmap, true);
  p.FillColor = Gdi(kRed);
  p.FillAlpha = 0.5;
  p.NewPath();
  Rectangle(p, 0, 0, 10.5, 10);
  p.FillPath();
  EXPECT_EQ(Pixel(bitmap, 5, 5), 0xFF7F7Fu);  // alpha 0.5 is 128 of 255
  const uint32_t edge = Pixel(bitmap, 10, 5);  // half covered at half alpha: a quarter red
  EXPECT_NEAR(int(edge & 0xFF), 191, 2);
  EXPECT_EQ(Pixel(bitmap, 11, 5), kWhite);

  TBitmap both = White(20, 20);
  TPDFPicasso q;
  Begin(q, both);
  q.FillColor = Gdi(kRed);
  q.StrokeColor = Gdi(kBlue);
  q.LineWidth = 2;
  q.NewPath();
  Rectangle(q, 5, 5, 15, 15);
  q.FillAndStrokePath();
  EXPECT_EQ(Pixel(both, 10, 10), kRed);
  EXPECT_EQ(Pixel(both, 10, 5), kBlue);
  EXPECT_EQ(Pixel(both, 10, 4), kBlue);
  EXPECT_EQ(Pixel(both, 10, 3), kWhite);
  // Painting ended the path: painting again draws nothing.
  q.FillColor = Gdi(kGreen);
  q.FillPath();
  EXPECT_EQ(CountPixels(both, kGreen), 0);
}

// A pending clip takes the next painted path; a saved clip comes back when restored.
TEST_F(GDIPlusPathsTest, ClipWithPaintedPath) {
  TBitmap bitmap = White(20, 10);
  TPDFPicasso p;
  Begin(p, bitmap);
  p.SaveClip();
  p.FillColor = Gdi(kRed);
  p.ClipWithNextPath();
  p.NewPath();
  Rectangle(p, 0, 0, 10, 10);
  p.FillPath();
  p.FillColor = Gdi(kBlue);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 10);
  p.FillPath();
  EXPECT_EQ(CountPixels(bitmap, kBlue), 100);
  EXPECT_EQ(Pixel(bitmap, 15, 5), kWhite);
  p.RestoreClip();
  p.FillColor = Gdi(kGreen);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 10);
  p.FillPath();
  EXPECT_EQ(CountPixels(bitmap, kGreen), 200);
}

// An image drawn into a parallelogram: the same size, mirrored and turned a quarter equal
// ImageMagick's own transforms of the file.
TEST_F(GDIPlusPathsTest, GraphicIntoParallelogram) {
  const std::string file = dir_.File("plasma.tif");
  ASSERT_EQ(RunCommand("/usr/bin/convert -size 13x7 -seed 5 plasma:fractal -alpha off -depth 8 -compress none " +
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
    ASSERT_EQ(RunCommand("/usr/bin/convert " + ShellQuote(file) + " " + c.transform + " " + ShellQuote(expected_file)), 0);
    int width = 0, height = 0;
    const std::string expected = DecodeImageRgb(expected_file, width, height);
    ASSERT_EQ(width, c.width);
    TBitmap bitmap = White(c.width, c.height);
    TPDFPicasso p;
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
  TPDFPicasso p;
  TGDIPlusSettings settings;
  settings.HighQuality = true;  // anti-aliasing asked for, but plain GDI has none
  p.BeginPaint(bitmap, settings);
  ASSERT_EQ(p.Mode(), TPDFPicasso::kPlain);
  p.FillColor = Gdi(kRed);
  p.FillAlpha = 0.5;
  p.StrokeColor = Gdi(kBlue);
  p.LineWidth = 2.6;  // three pixels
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
  p.FillColor = Gdi(kGreen);
  p.NewPath();
  Rectangle(p, 0, 0, 20, 20);
  p.FillPath();  // no clip in the plain mode
  EXPECT_EQ(CountPixels(bitmap, kGreen), 400);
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
    const size_t size = bitmap.Bits.size();
    TPDFPicasso p;
    Begin(p, bitmap, true);
    p.LineWidth = c.width;
    p.DashArray = c.dashes;
    p.LineJoin = TPDFPicasso::kRoundJoin;
    p.LineCap = TPDFPicasso::kRoundCap;
    const auto start = std::chrono::steady_clock::now();
    p.NewPath();
    p.MoveTo(c.x0, c.y0);
    p.LineTo(c.x1, c.y1);
    p.CurveTo(c.x1, c.y0, c.x0, c.y1, c.x0, c.y0);
    p.ClipWithNextPath();
    p.FillAndStrokePath();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 5) << c.width << " " << c.x0;
    EXPECT_EQ(bitmap.Bits.size(), size);
  }
}

}  // namespace
}  // namespace kestrane
