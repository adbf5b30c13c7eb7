// The renderer's path operations drawn through the GDI+ module into 24-bit bitmaps: fill rules,
// pens (width, caps, joins, dashes), curves, alpha and anti-aliasing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gdiplus_paint_fixture.h"

namespace kestrane {
namespace {

using namespace kestrane::test;

// Two nested squares wound the same way: the even-odd rule leaves the inner one empty, the
// non-zero rule fills it.
TEST_F(GDIPlusPathsTest, FillRules) {
  for (uint8_t rule : {TGdiplusRenderer::kEvenOdd, TGdiplusRenderer::kNonZero}) {
    TBitmap bitmap = White(20, 20);
    TGdiplusRenderer p;
    Begin(p, bitmap);
    p.fill_color = Gdi(kRed);
    p.fill_rule = rule;
    p.NewPath();
    Rectangle(p, 2, 2, 18, 18);
    Rectangle(p, 6, 6, 14, 14);
    p.FillPath();
    EXPECT_EQ(Pixel(bitmap, 3, 3), kRed);
    EXPECT_EQ(Pixel(bitmap, 10, 10), rule == TGdiplusRenderer::kEvenOdd ? kWhite : kRed);
    EXPECT_EQ(Pixel(bitmap, 1, 10), kWhite);
    EXPECT_EQ(Pixel(bitmap, 18, 10), kWhite);
    EXPECT_EQ(CountPixels(bitmap, kRed), rule == TGdiplusRenderer::kEvenOdd ? 16 * 16 - 8 * 8 : 16 * 16);
  }
}

// A line 4 pixels wide along y = 10 from x = 4 to x = 16: the caps decide how far it reaches.
TEST_F(GDIPlusPathsTest, LineCaps) {
  const struct {
    int32_t cap;
    int first, last;  // painted columns on the centre row
    uint32_t corner;  // the pixel at (2, 8): outside a round cap's disc
  } cases[] = {
      {TGdiplusRenderer::kButtCap, 4, 15, kWhite},
      {TGdiplusRenderer::kSquareCap, 2, 17, kBlue},
      {TGdiplusRenderer::kRoundCap, 2, 17, kWhite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cap);
    TBitmap bitmap = White(20, 20);
    TGdiplusRenderer p;
    Begin(p, bitmap);
    p.stroke_color = Gdi(kBlue);
    p.line_width = 4;
    p.line_cap = c.cap;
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
      {TGdiplusRenderer::kMiterJoin, kBlue, kBlue},
      {TGdiplusRenderer::kBevelJoin, kWhite, kWhite},
      {TGdiplusRenderer::kRoundJoin, kWhite, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.join);
    TBitmap bitmap = White(30, 30);
    TGdiplusRenderer p;
    Begin(p, bitmap);
    p.stroke_color = Gdi(kBlue);
    p.line_width = 8;
    p.line_join = c.join;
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
    TGdiplusRenderer p;
    Begin(p, bitmap);
    p.stroke_color = Gdi(kBlue);
    p.line_width = 2;
    p.dash_array = c.dashes;
    p.dash_phase = c.phase;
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
    TGdiplusRenderer p;
    Begin(p, circle);
    p.fill_color = Gdi(kGreen);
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
  TGdiplusRenderer p;
  Begin(p, parabola);
  p.fill_color = Gdi(kGreen);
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
  TGdiplusRenderer p;
  Begin(p, bitmap, true);
  p.fill_color = Gdi(kRed);
  p.fill_alpha = 0.5;
  p.NewPath();
  Rectangle(p, 0, 0, 10.5, 10);
  p.FillPath();
  EXPECT_EQ(Pixel(bitmap, 5, 5), 0xFF7F7Fu);  // alpha 0.5 is 128 of 255
  const uint32_t edge = Pixel(bitmap, 10, 5);  // half covered at half alpha: a quarter red
  EXPECT_NEAR(int(edge & 0xFF), 191, 2);
  EXPECT_EQ(Pixel(bitmap, 11, 5), kWhite);

  TBitmap both = White(20, 20);
  TGdiplusRenderer q;
  Begin(q, both);
  q.fill_color = Gdi(kRed);
  q.stroke_color = Gdi(kBlue);
  q.line_width = 2;
  q.NewPath();
  Rectangle(q, 5, 5, 15, 15);
  q.FillAndStrokePath();
  EXPECT_EQ(Pixel(both, 10, 10), kRed);
  EXPECT_EQ(Pixel(both, 10, 5), kBlue);
  EXPECT_EQ(Pixel(both, 10, 4), kBlue);
  EXPECT_EQ(Pixel(both, 10, 3), kWhite);
  // Painting ended the path: painting again draws nothing.
  q.fill_color = Gdi(kGreen);
  q.FillPath();
  EXPECT_EQ(CountPixels(both, kGreen), 0);
}

}  // namespace
}  // namespace kestrane
