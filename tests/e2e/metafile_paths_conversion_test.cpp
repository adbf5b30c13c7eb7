// Paths, clipping, poly-polygons, world transforms, triangle gradients and hatched brushes of
// hand-made EMF files converted through Vorlenta, checked by the pixels pdftocairo renders
// against what GDI draws: shapes drawn between BEGINPATH and ENDPATH join the path (and so the
// clip and the fill made from it), poly-polygons keep their holes under ALTERNATE, clipping
// regions are in device pixels whatever the mapping, and a hatched brush over a transparent
// background leaves what lies beneath visible. Every PDF passes qpdf, and neither pdftocairo
// nor mutool has anything to say about it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::EmfRec;
using kestrane::test::FloatBits;
using kestrane::test::LoadVorlenta;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::Put16;
using kestrane::test::Put32;
using kestrane::test::PutPoints;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RenderPageRgb;
using kestrane::test::TempDir;
using kestrane::test::WriteFile;

// A red brush (handle 1), selected; the pen stays off.
const std::vector<std::string> kRedBrush = {EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1})};
const std::string kBeginPath = EmfRec(59, {}), kEndPath = EmfRec(60, {});
const std::string kFillPath = EmfRec(62, {0, 0, 100, 100});
const std::string kClipToPath = EmfRec(67, {5});
const std::string kWholePicture = EmfRec(43, {0, 0, 100, 100});
const std::string kWinding = EmfRec(19, {2});

enum Expect { kRed, kWhite, kBlue };
struct Probe {
  int x, y;
  Expect expect;
};

// POLYPOLYGON (8, 32-bit points) or POLYPOLYGON16 (91) of the figures.
std::string PolyPolygon(uint32_t type, const std::vector<std::vector<std::pair<int, int>>>& figures) {
  const bool small = type == 91;
  std::string r;
  Put32(r, type);
  Put32(r, 0);
  for (int i = 0; i < 4; ++i) Put32(r, 0);
  uint32_t total = 0;
  for (const auto& f : figures) total += static_cast<uint32_t>(f.size());
  Put32(r, static_cast<uint32_t>(figures.size()));
  Put32(r, total);
  for (const auto& f : figures) Put32(r, static_cast<uint32_t>(f.size()));
  for (const auto& f : figures) PutPoints(r, f, small);
  while (r.size() % 4) r.push_back('\0');
  const uint32_t size = static_cast<uint32_t>(r.size());
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return r;
}

// A square from (a, a) to (b, b), its corners in the order the picture shows clockwise.
std::vector<std::pair<int, int>> Square(int a, int b) { return {{a, a}, {b, a}, {b, b}, {a, b}}; }

// EXTSELECTCLIPRGN of one rectangle in device units.
std::string ClipRegion(uint32_t mode, int left, int top, int right, int bottom) {
  return EmfRec(75, {48, mode, 32, 1, 1, 16, left, top, right, bottom, left, top, right, bottom});
}

bool Matches(const std::string& rgb, int width, const Probe& p) {
  const size_t at = (size_t(p.y) * width + p.x) * 3;
  const int r = uint8_t(rgb[at]), g = uint8_t(rgb[at + 1]), b = uint8_t(rgb[at + 2]);
  switch (p.expect) {
    case kRed: return r > 200 && g < 60 && b < 60;
    case kBlue: return r < 60 && g < 60 && b > 200;
    case kWhite: return r > 240 && g > 240 && b > 240;
  }
  return false;
}

// Converts a 100 x 100 picture of the records and renders it; the PDF must pass qpdf and
// render silently.
std::string ConvertAndRender(const TempDir& dir, const std::vector<std::string>& records) {
  const std::string source = dir.File("paths.EMF"), target = dir.File("paths.pdf");
  EXPECT_TRUE(WriteFile(source, BuildEmf(100, 100, records)));
  EXPECT_EQ((kestrane::test::Conversion{.source = source, .target = target, .compress = 1}.Run()), 1);
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
  EXPECT_EQ(PdfRenderComplaints(target), "");
  int w = 0, h = 0;
  const std::string rgb = RenderPageRgb(target, 1, w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
  return w == 100 && h == 100 ? rgb : std::string();
}

struct Case {
  const char* what;
  std::vector<std::string> records;
  std::vector<Probe> probes;
};

void CheckCases(const std::vector<Case>& cases) {
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> records = kRedBrush;
    records.insert(records.end(), c.records.begin(), c.records.end());
    const std::string rgb = ConvertAndRender(dir, records);
    if (rgb.empty()) continue;
    for (const Probe& p : c.probes) EXPECT_TRUE(Matches(rgb, 100, p)) << p.x << "," << p.y << " " << p.expect;
  }
}

// The shape records between BEGINPATH and ENDPATH, then a clip to the path and a red box over the
// whole picture: only the shape's inside is red.
std::vector<std::string> ClipToShape(const std::string& shape) {
  return {kBeginPath, shape, kEndPath, kClipToPath, kWholePicture};
}

TEST(MetafilePathsConversion, ShapesInsideAPathJoinIt) {
  const std::string box = EmfRec(43, {20, 20, 80, 80});
  // Right (80, 50) to bottom (50, 80): counter-clockwise over the top and the left.
  const std::string chord = EmfRec(46, {20, 20, 80, 80, 80, 50, 50, 80});
  const std::string pie = EmfRec(47, {20, 20, 80, 80, 80, 50, 50, 80});
  const std::string arc = EmfRec(45, {20, 20, 80, 80, 80, 50, 50, 80});
  const std::vector<Probe> inside_box = {{50, 50, kRed}, {25, 25, kRed}, {10, 10, kWhite}, {90, 50, kWhite}};
  CheckCases({
      {"rectangle clip", ClipToShape(box), inside_box},
      {"ellipse clip",
       ClipToShape(EmfRec(42, {20, 20, 80, 80})),
       {{50, 50, kRed}, {50, 23, kRed}, {24, 24, kWhite}, {90, 50, kWhite}}},
      {"round rectangle clip",
       ClipToShape(EmfRec(44, {20, 20, 80, 80, 30, 30})),
       {{50, 50, kRed}, {50, 22, kRed}, {21, 21, kWhite}, {10, 50, kWhite}}},
      // The chord cuts off the lower right; the pie keeps three quarters.
      {"chord clip", ClipToShape(chord), {{40, 40, kRed}, {68, 68, kWhite}, {10, 10, kWhite}}},
      {"pie clip", ClipToShape(pie), {{35, 35, kRed}, {35, 65, kRed}, {65, 65, kWhite}, {90, 90, kWhite}}},
      // An open arc in a clip is closed by the clip, like a chord.
      {"arc clip", ClipToShape(arc), {{40, 40, kRed}, {68, 68, kWhite}}},
      {"polypolygon clip", ClipToShape(PolyPolygon(8, {Square(20, 80)})), inside_box},
      {"polypolygon16 clip", ClipToShape(PolyPolygon(91, {Square(20, 80)})), inside_box},
      // POLYPOLYGON16 no longer ends path mode: the rectangle after it joins the path too.
      {"polypolygon16 keeps path mode",
       ClipToShape(PolyPolygon(91, {Square(20, 40)}) + EmfRec(43, {60, 60, 80, 80})),
       {{30, 30, kRed}, {70, 70, kRed}, {50, 50, kWhite}}},
      // FILLPATH fills the figures the shapes added.
      {"fill path of shapes",
       {kBeginPath, EmfRec(43, {10, 10, 40, 40}), EmfRec(42, {50, 50, 90, 90}), kEndPath, kFillPath},
       {{25, 25, kRed}, {70, 70, kRed}, {70, 25, kWhite}, {25, 70, kWhite}}},
      // Nothing painted inside the path itself: without a paint or clip the page stays white.
      {"shapes in an unpainted path", {kBeginPath, box, chord, kEndPath}, {{50, 50, kWhite}, {40, 40, kWhite}}},
  });
}

TEST(MetafilePathsConversion, PolyPolygonsKeepTheirHolesUnderAlternate) {
  const std::vector<std::vector<std::pair<int, int>>> ring = {Square(10, 90), Square(30, 70)};
  const std::vector<Probe> hole = {{20, 20, kRed}, {80, 50, kRed}, {50, 50, kWhite}};
  const std::vector<Probe> disc = {{20, 20, kRed}, {50, 50, kRed}};
  CheckCases({
      {"polypolygon ring", {PolyPolygon(8, ring)}, hole},
      {"polypolygon16 ring", {PolyPolygon(91, ring)}, hole},
      // Both squares run the same way: WINDING fills the inner one.
      {"polypolygon winding", {kWinding, PolyPolygon(8, ring)}, disc},
      {"polypolygon16 winding", {kWinding, PolyPolygon(91, ring)}, disc},
  });
}

TEST(MetafilePathsConversion, ClipRegionsAreInDevicePixels) {
  // Logical 1000..3000 fills the picture: window 2000 at origin (1000, 1000), viewport 100.
  const std::vector<std::string> anisotropic = {EmfRec(17, {8}), EmfRec(9, {2000, 2000}), EmfRec(10, {1000, 1000}),
                                                EmfRec(11, {100, 100})};
  std::vector<std::string> whole = anisotropic;
  whole.push_back(ClipRegion(5, 0, 0, 100, 100));
  whole.push_back(EmfRec(43, {1000, 1000, 3000, 3000}));
  std::vector<std::string> left_half = anisotropic;
  left_half.push_back(ClipRegion(5, 0, 0, 50, 100));
  left_half.push_back(EmfRec(43, {1000, 1000, 3000, 3000}));
  CheckCases({
      {"anisotropic, whole picture", whole, {{10, 10, kRed}, {50, 50, kRed}, {90, 90, kRed}}},
      {"anisotropic, left half", left_half, {{10, 50, kRed}, {40, 90, kRed}, {60, 50, kWhite}, {90, 10, kWhite}}},
      // The viewport origin moves the drawing, not the region.
      {"text mode, viewport origin",
       {EmfRec(12, {20, 20}), ClipRegion(5, 0, 0, 50, 50), EmfRec(43, {-20, -20, 80, 80})},
       {{5, 5, kRed}, {45, 45, kRed}, {55, 55, kWhite}, {60, 30, kWhite}}},
      // A world transform moves the drawing, not the region either.
      {"world transform",
       {EmfRec(35, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(30), FloatBits(30)}), ClipRegion(1, 0, 0, 50, 50),
        EmfRec(43, {-30, -30, 70, 70})},
       {{5, 5, kRed}, {45, 45, kRed}, {55, 55, kWhite}}},
  });
}

TEST(MetafilePathsConversion, ModifyWorldTransformSetsTheTransform) {
  const auto translate = [](float dx, float dy) {
    return std::vector<int64_t>{FloatBits(1), 0, 0, FloatBits(1), FloatBits(dx), FloatBits(dy)};
  };
  std::vector<int64_t> set = translate(0, 50);
  set.push_back(4);  // MWT_SET
  std::vector<int64_t> first = translate(50, 0);
  CheckCases({
      {"set after a translation",
       {EmfRec(35, {first[0], first[1], first[2], first[3], first[4], first[5]}),
        EmfRec(36, {set[0], set[1], set[2], set[3], set[4], set[5], set[6]}), EmfRec(43, {0, 0, 40, 40})},
       {{20, 70, kRed}, {70, 20, kWhite}, {20, 20, kWhite}, {70, 70, kWhite}}},
  });
}

// GRADIENTFILL of one triangle (mode 2): red at (5, 95), green at (50, 5), blue at (95, 95).
std::string RgbTriangle() {
  std::string g;
  Put32(g, 118);
  Put32(g, 36 + 3 * 16 + 12);
  for (int i = 0; i < 4; ++i) Put32(g, 0);
  for (uint32_t v : {3u, 1u, 2u}) Put32(g, v);
  const struct {
    int x, y;
    uint16_t r, g, b;
  } vertices[] = {{5, 95, 0xFF00, 0, 0}, {50, 5, 0, 0xFF00, 0}, {95, 95, 0, 0, 0xFF00}};
  for (const auto& v : vertices) {
    Put32(g, static_cast<uint32_t>(v.x));
    Put32(g, static_cast<uint32_t>(v.y));
    for (uint16_t c : {v.r, v.g, v.b, uint16_t(0)}) Put16(g, c);
  }
  for (uint32_t v : {0u, 1u, 2u}) Put32(g, v);
  return g;
}

// How far the point lies inside the triangle (negative outside): its distance to the nearest
// edge.
double DistanceInside(const std::array<std::array<double, 2>, 3>& t, double x, double y) {
  const double turn = (t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) - (t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
  double nearest = HUGE_VAL;
  for (int i = 0; i < 3; ++i) {
    const auto &p = t[i], &q = t[(i + 1) % 3];
    const double cross = (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
    nearest = std::min(nearest, (turn > 0 ? cross : -cross) / std::hypot(q[0] - p[0], q[1] - p[1]));
  }
  return nearest;
}

TEST(MetafilePathsConversion, TriangleGradientsStayWithinTheirColours) {
  TempDir dir;
  const std::string rgb = ConvertAndRender(dir, {RgbTriangle()});
  ASSERT_FALSE(rgb.empty());
  // Inside the triangle every colour is a mix of the three vertex colours: the channels add up
  // to about one full channel. A channel that wrapped (255 -> 0 or -1 -> 255) breaks that.
  int inside = 0;
  for (int y = 10; y < 98; ++y) {
    for (int x = 2; x < 98; ++x) {
      const size_t at = (size_t(y) * 100 + x) * 3;
      const int r = uint8_t(rgb[at]), g = uint8_t(rgb[at + 1]), b = uint8_t(rgb[at + 2]);
      // Around the triangle the page stays white; the pixels its edges cross mix with it.
      if (r > 235 && g > 235 && b > 235) continue;
      if (DistanceInside({{{5, 95}, {50, 5}, {95, 95}}}, x + 0.5, y + 0.5) < 1) continue;
      ++inside;
      EXPECT_LT(r + g + b, 400) << x << "," << y << ": " << r << " " << g << " " << b;
      EXPECT_FALSE((r > 150 && g > 150) || (g > 150 && b > 150)) << x << "," << y << ": " << r << " " << g << " " << b;
    }
  }
  EXPECT_GT(inside, 3000);
  // The base runs from red to blue without green.
  for (int x = 10; x < 90; x += 5) {
    const size_t at = (size_t(93) * 100 + x) * 3;
    EXPECT_LT(uint8_t(rgb[at + 1]), 90) << x;
  }
}

// A GRADIENTFILL of triangles (mode 2) over the vertices, each (x, y, 0xRRGGBB).
struct GradientVertex {
  int x, y;
  uint32_t rgb;
};
std::string GradientTriangles(const std::vector<GradientVertex>& vertices,
                              const std::vector<std::array<int, 3>>& triangles) {
  std::string g;
  Put32(g, 118);
  Put32(g, static_cast<uint32_t>(36 + 16 * vertices.size() + 12 * triangles.size()));
  for (int i = 0; i < 4; ++i) Put32(g, 0);
  for (size_t v : {vertices.size(), triangles.size(), size_t{2}}) Put32(g, static_cast<uint32_t>(v));
  for (const GradientVertex& v : vertices) {
    Put32(g, static_cast<uint32_t>(v.x));
    Put32(g, static_cast<uint32_t>(v.y));
    for (int shift : {16, 8, 0}) Put16(g, static_cast<uint16_t>(((v.rgb >> shift) & 0xFF) << 8));
    Put16(g, 0);
  }
  for (const auto& t : triangles)
    for (int i : t) Put32(g, static_cast<uint32_t>(i));
  return g;
}

// The rectangle from (x0, y0) to (x1, y1) as two triangles, `top` along its upper side and
// `bottom` along its lower one.
std::string GradientRectangle(int x0, int y0, int x1, int y1, uint32_t top, uint32_t bottom) {
  return GradientTriangles({{x0, y0, top}, {x1, y0, top}, {x1, y1, bottom}, {x0, y1, bottom}}, {{0, 1, 2}, {0, 2, 3}});
}

// Thirty small white gradients: together they spend the playback's gradient boxes, so that
// every gradient after them is drawn in coarse boxes (9 units a side for a rectangle over the
// whole picture, 5 for one over its quarter).
std::vector<std::string> SpentGradientBudget() {
  return std::vector<std::string>(30, GradientRectangle(90, 90, 99, 99, 0xFFFFFF, 0xFFFFFF));
}

int Channel(const std::string& rgb, int x, int y, int channel) {
  return uint8_t(rgb[(size_t(y) * 100 + x) * 3 + channel]);
}

// Coarse triangle boxes cover their row bands from the top vertex to the bottom one and stop
// there: a red area is red from its first row and column to its last, and white a pixel past it
// (the one pixel along each edge that the seam overlap may tint is left out).
TEST(MetafilePathsConversion, CoarseTriangleGradientsCoverTheirTriangles) {
  const std::vector<std::string> spent = SpentGradientBudget();
  const auto after_spent = [&](const std::string& gradient) {
    std::vector<std::string> records = spent;
    records.push_back(gradient);
    return records;
  };
  const struct {
    const char* what;
    std::vector<std::string> records;
    int x1, y1;  // the red area, from (0, 0)
  } cases[] = {
      {"a rectangle over the picture", after_spent(GradientRectangle(0, 0, 100, 100, 0xFF0000, 0xFF0000)), 100, 100},
      {"a rectangle over its upper left quarter", after_spent(GradientRectangle(0, 0, 50, 50, 0xFF0000, 0xFF0000)), 50,
       50},
      // The first record: 16 units a box. Its top edge lies along row 0.
      {"a triangle from the top edge down to y = 100,000",
       {GradientTriangles({{0, 0, 0xFF0000}, {100, 0, 0xFF0000}, {50, 100000, 0xFF0000}}, {{0, 1, 2}})}, 100, 100},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string rgb = ConvertAndRender(dir, c.records);
    if (rgb.empty()) continue;
    int wrong = 0;
    std::string first;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 100; ++x) {
        const bool inside = x < c.x1 && y < c.y1;
        if (!inside && x <= c.x1 && y <= c.y1) continue;  // along the edge
        const Probe probe{x, y, inside ? kRed : kWhite};
        if (!Matches(rgb, 100, probe) && wrong++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(wrong, 0) << "pixels of the wrong colour, the first at " << first;
  }
}

// A coarse gradient from red along the top to blue along the bottom: each row shows the colour
// of its own height, within the half box (4.5 units, 11.5 levels) that a box's colour stands for.
TEST(MetafilePathsConversion, CoarseTriangleGradientsPutTheirColoursInPlace) {
  std::vector<std::string> records = SpentGradientBudget();
  records.push_back(GradientRectangle(0, 0, 100, 100, 0xFF0000, 0x0000FF));
  TempDir dir;
  const std::string rgb = ConvertAndRender(dir, records);
  ASSERT_FALSE(rgb.empty());
  int wrong = 0;
  std::string first;
  for (int y = 0; y < 100; ++y) {
    const double blue = 255 * (y + 0.5) / 100;
    for (int x : {3, 50, 96}) {
      const int r = Channel(rgb, x, y, 0), g = Channel(rgb, x, y, 1), b = Channel(rgb, x, y, 2);
      if ((std::abs(r - (255 - blue)) > 12 || g > 8 || std::abs(b - blue) > 12) && wrong++ == 0)
        first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) + " " + std::to_string(g) +
                " " + std::to_string(b);
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels of another colour than their height's, the first at " << first;
}

TEST(MetafilePathsConversion, HatchedBrushesOverATransparentBackground) {
  // A blue box over the picture, then a hatched brush (handle 2, black lines) and a shape.
  const std::vector<std::string> blue = {EmfRec(39, {3, 0, 0xFF0000, 0}), EmfRec(37, {3}), kWholePicture};
  const std::vector<std::string> hatched = {EmfRec(39, {2, 2, 0x000000, 0}), EmfRec(37, {2})};
  std::string region;
  for (uint32_t v : {71u, 80u, 0u, 0u, 0u, 0u, 48u, 2u, 32u, 1u, 1u, 16u, 20u, 20u, 80u, 80u, 20u, 20u, 80u, 80u}) {
    Put32(region, v);
  }
  const auto with = [&](std::vector<std::string> mode, std::vector<std::string> shapes) {
    std::vector<std::string> out = blue;
    out.insert(out.end(), mode.begin(), mode.end());
    out.insert(out.end(), hatched.begin(), hatched.end());
    out.insert(out.end(), shapes.begin(), shapes.end());
    return out;
  };
  const std::string transparent = EmfRec(18, {1}), opaque = EmfRec(18, {2});
  const std::vector<Probe> beneath = {{50, 50, kBlue}, {25, 25, kBlue}};
  CheckCases({
      {"rectangle, transparent", with({transparent}, {EmfRec(43, {20, 20, 80, 80})}), beneath},
      {"ellipse and polygon, transparent",
       with({transparent}, {EmfRec(42, {20, 20, 80, 80}), PolyPolygon(8, {Square(20, 80)})}), beneath},
      {"region, transparent", with({transparent}, {region}), beneath},
      // Opaque: the background colour (white) fills the shape.
      {"rectangle, opaque", with({opaque}, {EmfRec(43, {20, 20, 80, 80})}), {{50, 50, kWhite}, {10, 10, kBlue}}},
      {"region, opaque", with({opaque}, {region}), {{50, 50, kWhite}, {10, 10, kBlue}}},
  });
}

}  // namespace
