// Drawing records, pens and brushes of the metafile player, on hand-built EMF files.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "imaging/metafile_test_helpers.h"

namespace {

using kestrane::test::ContentStreamFault;
using kestrane::test::EmfRec;
using kestrane::test::FloatBits;
using kestrane::test::Ops;
using kestrane::test::PathOps;
using kestrane::test::PlayerFixture;
using kestrane::test::Put16;
using kestrane::test::PutPoints;
using kestrane::test::Put32;

const std::string kNullBrush = EmfRec(37, {0x80000005});
const std::string kNullPen = EmfRec(37, {0x80000008});
const std::string kBlackPen = EmfRec(37, {0x80000007});
const std::string kBeginPath = EmfRec(59, {});

// A point record (POLYLINE and its relatives) with bounds, count and points.
std::string PointRecord(uint32_t type, const std::vector<std::pair<int, int>>& points, bool small = false) {
  std::string r;
  Put32(r, type);
  Put32(r, static_cast<uint32_t>(28 + points.size() * (small ? 4 : 8)));
  for (int i = 0; i < 4; ++i) Put32(r, 0);
  Put32(r, static_cast<uint32_t>(points.size()));
  PutPoints(r, points, small);
  return r;
}

TEST(MetafileDrawing, FiguresFollowBrushPenAndPathMode) {
  const std::string rect = EmfRec(43, {10, 10, 50, 30});
  const std::string line3 = PointRecord(4, {{0, 0}, {10, 0}, {10, 10}});
  const std::string line3_16 = PointRecord(87, {{0, 0}, {10, 0}, {10, 10}}, true);
  const std::string polygon = PointRecord(3, {{0, 0}, {10, 0}, {10, 10}});
  const std::string bezier4 = PointRecord(2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  const std::string bezier6 = PointRecord(2, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
  const std::string bezier16 = PointRecord(85, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, true);
  const struct {
    const char* what;
    std::vector<std::string> records;
    const char* ops;
  } cases[] = {
      {"rectangle, brush only", {rect}, "re f"},
      {"rectangle, null brush and pen", {kNullBrush, rect}, ""},
      {"rectangle, pen only", {kNullBrush, kBlackPen, rect}, "re S"},
      {"rectangle, both", {kBlackPen, rect}, "re B"},
      // Open lines are stroked with the pen only: never closed, never filled.
      {"polyline without a pen", {line3}, ""},
      {"polyline16 with pen", {kBlackPen, line3_16}, "m l l S"},
      {"polyline in a path", {kBeginPath, line3, EmfRec(64, {})}, "m l l S"},
      {"polylineto from the current position", {kBlackPen, EmfRec(27, {5, 5}), PointRecord(6, {{1, 1}, {2, 2}})},
       "m l l S"},
      {"polygon even-odd", {polygon}, "m l l h f*"},
      {"polygon winding", {EmfRec(19, {2}), polygon}, "m l l h f"},
      {"polybezier without a pen", {bezier4}, ""},
      {"polybezier of 4", {kBlackPen, bezier4}, "m c S"},
      {"polybezier of 6", {kBlackPen, bezier6}, "m c S"},
      {"polybezier16", {kBlackPen, bezier16}, "m c S"},
      {"polybezierto", {kBlackPen, EmfRec(27, {5, 5}), PointRecord(5, {{1, 1}, {2, 2}, {3, 3}})}, "m c S"},
      {"lineto with null pen", {EmfRec(54, {10, 10})}, ""},
      {"lineto with pen", {kBlackPen, EmfRec(54, {10, 10})}, "m l S"},
      {"ellipse", {EmfRec(42, {0, 0, 100, 50})}, "m c c c c f"},
      {"fill path", {kBeginPath, line3, EmfRec(60, {}), EmfRec(62, {})}, "m l l f*"},
      {"stroke and fill path", {kBeginPath, line3, EmfRec(63, {})}, "m l l B"},
      // Every line needs a current point; ABORTPATH discards the path; no paint without a path.
      {"abort path", {kBeginPath, line3, EmfRec(68, {}), EmfRec(64, {})}, ""},
      {"lineto first in a path", {kBeginPath, EmfRec(54, {10, 10}), EmfRec(60, {}), EmfRec(64, {})}, "m l S"},
      {"lines after a stroke in a path", {kBeginPath, line3, EmfRec(64, {}), EmfRec(54, {1, 1}), EmfRec(64, {})},
       "m l l S m l S"},
      {"polybezierto first in a path", {kBeginPath, PointRecord(5, {{1, 1}, {2, 2}, {3, 3}}), EmfRec(64, {})}, "m c S"},
      {"stroke without a path", {EmfRec(64, {}), EmfRec(63, {}), EmfRec(62, {})}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    EXPECT_EQ(PathOps(f.Play(c.records)), c.ops);
    EXPECT_EQ(ContentStreamFault(f.player.Painter().Buffer()), "");
  }
  // The check itself finds what readers complain about.
  EXPECT_EQ(ContentStreamFault("0 0 m\n1 1 l\nn\nS\n"), "S without a path (after n)");
  EXPECT_EQ(ContentStreamFault("1 0 0 RG\n1 1 l\n0 0 m\nS\n"), "l without a current point (after RG)");
  EXPECT_EQ(ContentStreamFault("/GS1 gs\n0 0 m\nq\nS\n"), "q inside a path");
  EXPECT_EQ(ContentStreamFault("0 0 10 10 re\nW n\n(a) Tj\n[1 (b)] TJ\n"), "");
}

TEST(MetafileDrawing, ShapesInsideAPathAddTheirFigures) {
  const std::string end_and_stroke = EmfRec(60, {}) + EmfRec(64, {0, 0, 0, 0});
  // Box (0, 0)-(100, 100); start point right of the centre, end point below it.
  auto arc = [](uint32_t type) { return EmfRec(type, {0, 0, 100, 100, 100, 50, 50, 100}); };
  const struct {
    const char* what;
    std::vector<std::string> records;
    const char* ops;
  } cases[] = {
      {"rectangle", {EmfRec(43, {10, 10, 50, 30})}, "m l l l h S"},
      {"ellipse", {EmfRec(42, {0, 0, 100, 50})}, "m c c c c S"},
      {"round rectangle", {EmfRec(44, {0, 0, 100, 50, 20, 20})}, "m c l c l c l c l h S"},
      // Counter-clockwise from the right to the bottom: three quarters and a sliver (the end
      // point straight below the centre is at 179.999), open.
      {"arc", {arc(45)}, "m c c c c S"},
      {"chord", {arc(46)}, "m c c c c h S"},
      {"pie", {arc(47)}, "m l c c c c h S"},
      // ARCTO and ANGLEARC continue the figure with a line from the current point.
      {"arcto", {EmfRec(27, {0, 0}), arc(55)}, "m l c c c c S"},
      {"anglearc", {EmfRec(27, {0, 0}), EmfRec(41, {50, 50, 40, FloatBits(0), FloatBits(90)})}, "m l c S"},
      {"two shapes, one path", {EmfRec(43, {10, 10, 50, 30}), EmfRec(42, {0, 0, 100, 50})}, "m l l l h m c c c c S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> records = {kBeginPath};
    records.insert(records.end(), c.records.begin(), c.records.end());
    records.push_back(end_and_stroke);
    PlayerFixture f;
    EXPECT_EQ(PathOps(f.Play(records)), c.ops);
    EXPECT_EQ(ContentStreamFault(f.player.Painter().Buffer()), "");
  }
  // The box runs counter-clockwise as the picture shows it, from its top right corner (form
  // y grows upwards: pixel y 10 is form 900); clockwise after SETARCDIRECTION 2.
  PlayerFixture ccw, cw;
  const std::string box = EmfRec(43, {10, 10, 50, 30});
  EXPECT_NE(ccw.Play({kBeginPath, box, end_and_stroke}).find("500 900 m\n100 900 l\n100 700 l\n500 700 l\nh"),
            std::string::npos)
      << ccw.player.Painter().Buffer();
  EXPECT_NE(
      cw.Play({EmfRec(57, {2}), kBeginPath, box, end_and_stroke}).find("500 700 m\n100 700 l\n100 900 l\n500 900 l\nh"),
      std::string::npos)
      << cw.player.Painter().Buffer();
  // An arc outside a path keeps a path built before it for FILLPATH.
  PlayerFixture kept;
  EXPECT_EQ(PathOps(kept.Play({kBlackPen, kBeginPath, EmfRec(43, {10, 10, 50, 30}), EmfRec(60, {}), arc(45),
                               EmfRec(62, {0, 0, 0, 0})})),
            "m c c c c S m l l l h B*");
}

TEST(MetafileDrawing, CurrentPositionAndEllipseCentre) {
  PlayerFixture f;
  const std::string lines = f.Play({kBlackPen, EmfRec(54, {30, 40}), PointRecord(6, {{1, 2}, {7, 8}})});
  EXPECT_EQ(f.player.logical_x, 7);
  EXPECT_EQ(f.player.logical_y, 8);
  EXPECT_EQ(PathOps(lines), "m l S m l l S");
  EXPECT_NE(lines.find("300 600 m\n10 980 l\n70 920 l\nS"), std::string::npos) << lines;
  // The ellipse of box (0, 0)-(100, 50) is drawn around pixel (50, 25), form point (500, 750).
  PlayerFixture e;
  const std::string content = e.Play({EmfRec(42, {0, 0, 100, 50})});
  EXPECT_NE(content.find("0 750 m\n"), std::string::npos) << content;
  EXPECT_NE(content.find("1000 750 c\n"), std::string::npos) << content;
}

TEST(MetafileDrawing, PolyPolygonsAndPolyDraw) {
  // Two squares, one inside the other.
  auto poly = [](uint32_t type, bool small) {
    const std::vector<std::pair<int, int>> pts = {{0, 0}, {40, 0}, {40, 40}, {0, 40}, {10, 10}, {30, 10}, {30, 30}, {10, 30}};
    std::string r;
    Put32(r, type);
    Put32(r, static_cast<uint32_t>(40 + pts.size() * (small ? 4 : 8)));
    for (int i = 0; i < 4; ++i) Put32(r, 0);
    Put32(r, 2);
    Put32(r, 8);
    Put32(r, 4);
    Put32(r, 4);
    PutPoints(r, pts, small);
    return r;
  };
  PlayerFixture f;
  EXPECT_EQ(PathOps(f.Play({poly(8, false)})), "m l l l h m l l l h f*");
  // The 16-bit record too: one path, the inner square a hole.
  PlayerFixture g;
  EXPECT_EQ(PathOps(g.Play({poly(91, true)})), "m l l l h m l l l h f*");
  // Inside a path both add their figures and keep path mode.
  PlayerFixture p;
  EXPECT_EQ(PathOps(p.Play({kBeginPath, poly(91, true), poly(8, false)})), "");
  EXPECT_TRUE(p.player.in_path);
  p.player.PlayRecord(EmfRec(62, {0, 0, 0, 0}));
  EXPECT_EQ(PathOps(p.player.Painter().Buffer()), "m l l l h m l l l h m l l l h m l l l h f*");
  // POLYDRAW: types 6 2 6 2 outside a path paint both figures; 6 2 3 closes after the line.
  auto draw = [](const std::string& types) {
    std::vector<std::pair<int, int>> points = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    points.resize(types.size());
    std::string r = PointRecord(56, points);
    r += types;
    while (r.size() % 4) r.push_back('\0');
    const uint32_t size = static_cast<uint32_t>(r.size());
    for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    return r;
  };
  PlayerFixture d;
  EXPECT_EQ(PathOps(d.Play({kBlackPen, draw(std::string("\x06\x02\x06\x02", 4))})), "m l m l S");
  PlayerFixture d3;
  EXPECT_EQ(PathOps(d3.Play({kBlackPen, draw(std::string("\x06\x02\x03", 3))})), "m l l h S");
  // A POLYDRAW that starts with a line starts at the current position.
  PlayerFixture d2;
  const std::string from_current = d2.Play({kBlackPen, EmfRec(27, {50, 50}), draw(std::string("\x02\x02", 2))});
  EXPECT_EQ(PathOps(from_current), "m l l S");
  EXPECT_NE(from_current.find("500 500 m\n0 1000 l"), std::string::npos) << from_current;
}

TEST(MetafileDrawing, ArcsRunCounterClockwiseUnlessAskedOtherwise) {
  // Box 0..100, start point right of the centre, end point below it. Counter-clockwise (the
  // default) runs from the right up over the top and the left down to the bottom: three
  // quarters, drawn by the painter from the bottom clockwise round to the right. Clockwise runs
  // the lower right quarter.
  const std::string arc = EmfRec(45, {0, 0, 100, 100, 100, 50, 50, 100});
  PlayerFixture ccw, cw;
  const std::string a = ccw.Play({kBlackPen, arc});
  const std::string b = cw.Play({kBlackPen, EmfRec(57, {2}), arc});
  EXPECT_EQ(PathOps(a).substr(0, 7), "m c c c") << a;  // three quarters (and a sliver: the end is at 179.999)
  EXPECT_NE(a.find("500.0099 0 m\n"), std::string::npos) << a;
  EXPECT_NE(a.find("1000 500 c\nS"), std::string::npos) << a;
  EXPECT_EQ(PathOps(b), "m c S");
  EXPECT_NE(b.find("1000 500 m\n"), std::string::npos) << b;
  // Equal start and end points give the whole ellipse; the arc is stroked only, and a box
  // given right to left draws the same arc.
  PlayerFixture whole, reversed;
  EXPECT_EQ(PathOps(whole.Play({kBlackPen, EmfRec(45, {0, 0, 100, 100, 100, 50, 100, 50})})), "m c c c c S");
  EXPECT_EQ(reversed.Play({kBlackPen, EmfRec(45, {100, 100, 0, 0, 100, 50, 50, 100})}), a);
}

TEST(MetafileDrawing, RegionsPixelsAndGradientsKeepTheFillColour) {
  // FILLRGN of one rectangle with the stock black brush; the fill colour stays white.
  std::string rgn;
  Put32(rgn, 71);
  Put32(rgn, 32 + 32 + 16);
  for (int i = 0; i < 4; ++i) Put32(rgn, 0);
  Put32(rgn, 48);
  Put32(rgn, 0x80000004);
  for (uint32_t v : {32u, 1u, 1u, 16u, 0u, 0u, 0u, 0u}) Put32(rgn, v);
  for (uint32_t v : {10u, 10u, 20u, 20u}) Put32(rgn, v);
  PlayerFixture f;
  const std::string content = f.Play({rgn, EmfRec(43, {0, 0, 5, 5})});
  EXPECT_EQ(PathOps(content), "m m l l l h h f re f");
  EXPECT_NE(content.find("0 0 0 rg"), std::string::npos);
  EXPECT_NE(content.rfind("1 1 1 rg"), std::string::npos);
  EXPECT_GT(content.rfind("1 1 1 rg"), content.find("0 0 0 rg"));

  // A horizontal gradient of 10 units: 10 lines; with equal colours one box.
  auto gradient = [](uint16_t red2) {
    std::string g;
    Put32(g, 118);
    Put32(g, 36 + 32 + 8);
    for (int i = 0; i < 4; ++i) Put32(g, 0);
    Put32(g, 2);
    Put32(g, 1);
    Put32(g, 0);
    for (uint32_t v : {0u, 0u}) Put32(g, v);
    for (uint16_t c : {uint16_t(0xFF00), uint16_t(0), uint16_t(0), uint16_t(0)}) Put16(g, c);
    for (uint32_t v : {10u, 10u}) Put32(g, v);
    for (uint16_t c : {red2, uint16_t(0), uint16_t(0), uint16_t(0)}) Put16(g, c);
    Put32(g, 0);
    Put32(g, 1);
    return g;
  };
  PlayerFixture g;
  const std::string bands = PathOps(g.Play({gradient(0)}));
  EXPECT_EQ(std::count(bands.begin(), bands.end(), 'f'), 10) << bands;
  PlayerFixture h;
  EXPECT_EQ(PathOps(h.Play({gradient(0xFF00)})), "re f");
}

// One GRADIENTFILL record of `count` horizontal rectangles, each `width` units wide, black to red.
std::string GradientRectangles(int count, int width) {
  std::string g;
  Put32(g, 118);
  Put32(g, static_cast<uint32_t>(36 + count * 2 * 16 + count * 8));
  for (int i = 0; i < 4; ++i) Put32(g, 0);
  for (uint32_t v : {uint32_t(2 * count), uint32_t(count), 0u}) Put32(g, v);
  for (int i = 0; i < count; ++i) {
    for (uint32_t v : {0u, uint32_t(i)}) Put32(g, v);
    for (int c = 0; c < 4; ++c) Put16(g, 0);
    for (uint32_t v : {uint32_t(width), uint32_t(i + 1)}) Put32(g, v);
    for (uint16_t c : {uint16_t(0xFF00), uint16_t(0), uint16_t(0), uint16_t(0)}) Put16(g, c);
  }
  for (int i = 0; i < count; ++i) {
    Put32(g, uint32_t(2 * i));
    Put32(g, uint32_t(2 * i + 1));
  }
  return g;
}

TEST(MetafileDrawing, LargeGradientsAreCoarsenedNeverDropped) {
  // 60 rectangles of 20,000 units (mapped onto the picture's width, so that no band lies beyond
  // the picture): each gets one band per colour step (256), all of them drawn.
  const std::string across = EmfRec(17, {8}) + EmfRec(9, {20000, 100}) + EmfRec(11, {100, 100});
  PlayerFixture f;
  const std::string all = PathOps(f.Play({across, GradientRectangles(60, 20000)}));
  EXPECT_EQ(std::count(all.begin(), all.end(), 'f'), 60 * 256);
  // With the playback's budget nearly spent every rectangle still gets a band.
  PlayerFixture g;
  g.player.gradient_budget = 10;
  const std::string coarse =
      PathOps(g.Play({across, GradientRectangles(60, 20000), GradientRectangles(60, 20000)}));
  const auto boxes = std::count(coarse.begin(), coarse.end(), 'f');
  EXPECT_GE(boxes, 120);
  EXPECT_LE(boxes, 130);
}

// Filled boxes reaching the ends of the 32-bit range are cut to four picture sides around the
// picture (readers misdraw larger numbers; the part cut off does not show), and boxes wholly
// beyond are left out. One unit is 10 form units, y turned upwards from 1000.
TEST(MetafileDrawing, BoxesAreCutToFourPictureSidesAround) {
  constexpr int kMax = INT32_MAX, kMin = INT32_MIN;
  const struct {
    const char* what;
    std::string record;
    const char* boxes;
  } cases[] = {
      {"RECTANGLE", EmfRec(43, {10, 10, 20, 20}), "100 800 100 100 re"},
      {"RECTANGLE to the largest x and y", EmfRec(43, {0, 0, kMax, kMax}), "0 -4000 5000 5000 re"},
      {"RECTANGLE over the whole range", EmfRec(43, {kMin, kMin, kMax, kMax}), "-4000 -4000 9000 9000 re"},
      {"RECTANGLE wholly beyond", EmfRec(43, {kMax - 10, 0, kMax, 10}), ""},
      {"SETPIXELV at the largest x and y", EmfRec(15, {kMax, kMax, 0xFF}), ""},
      // Grown by one unit on every side.
      {"BITBLT PATCOPY without a bitmap", EmfRec(76, {0, 0, 0, 0, 0, 0, kMax, kMax, 0xF00021, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0}),
       "-10 -4000 5010 5010 re"},
      // 256 bands of 2^31 / 256 units: the first reaches beyond the picture, the others lie beyond.
      {"GRADIENTFILL rectangle", EmfRec(118, {0, 0, 0, 0, 2, 1, 0, 0, 0, 0xFF00, 0, kMax, 50, 0xFF000000, 0, 0, 1}),
       "0 500 5000 500 re"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    std::istringstream lines(f.Play({c.record}));
    std::string boxes;
    for (std::string line; std::getline(lines, line);) {
      if (line.size() > 3 && line.compare(line.size() - 3, 3, " re") == 0) boxes += (boxes.empty() ? "" : "|") + line;
    }
    EXPECT_EQ(boxes, c.boxes);
  }
}

TEST(MetafileDrawing, PensAndBrushes) {
  PlayerFixture f;
  // A red brush is stored as its colour text and the colour; the fill colour waits for a selection.
  f.Play({EmfRec(39, {1, 0, 0x0000FF, 0})});
  ASSERT_EQ(f.player.brush_table.Size(), 1u);
  EXPECT_EQ(*f.player.brush_table.Find(1), "1 0 0 rg|255");
  EXPECT_EQ(f.player.Painter().FillColorText(), "1 1 1 rg");
  // A null brush is "None"; selecting it switches filling off.
  f.player.PlayRecord(EmfRec(39, {2, 1, 0x00FF00, 0}));
  f.player.PlayRecord(EmfRec(37, {2}));
  EXPECT_EQ(*f.player.brush_table.Find(2), "None");
  EXPECT_FALSE(f.player.brush_on);
  EXPECT_EQ(f.player.brush_color, 0xFFFFFFu);
  // A null pen (style 5) is stored as "None"; EXTCREATEPEN with a type flag too.
  f.player.PlayRecord(EmfRec(38, {3, 5, 4, 0, 0x00FF00}));
  f.player.PlayRecord(EmfRec(95, {4, 0, 0, 0, 0, 0x10005, 1, 0, 0xFF0000, 0}));
  EXPECT_EQ(*f.player.pen_table.Find(3), "None");
  EXPECT_EQ(*f.player.pen_table.Find(4), "None");
  // A solid pen; selecting it turns stroking on with its colour and width.
  f.player.PlayRecord(EmfRec(38, {5, 0, 2, 0, 0x0000FF}));
  f.player.PlayRecord(EmfRec(37, {0x80000007}));
  EXPECT_EQ(f.player.Painter().LineColorText(), "0 0 0 RG");
  EXPECT_DOUBLE_EQ(f.player.Painter().GetLineWidth(), 0.001);
  f.player.PlayRecord(EmfRec(37, {5}));
  EXPECT_TRUE(f.player.pen_on);
  EXPECT_EQ(f.player.Painter().LineColorText(), "1 0 0 RG");
  EXPECT_NEAR(f.player.Painter().GetLineWidth(), 20, 0.01);
  // Deleting the selected pen leaves it in force; unknown handles change nothing.
  f.player.PlayRecord(EmfRec(40, {5}));
  f.player.PlayRecord(EmfRec(37, {99}));
  f.player.PlayRecord(EmfRec(40, {99}));
  EXPECT_TRUE(f.player.pen_on);
  EXPECT_EQ(f.player.pen_table.Size(), 2u);
}

TEST(MetafileDrawing, CountsBeyondTheRecordDrawNothing) {
  std::string huge = PointRecord(3, {{0, 0}, {10, 0}, {10, 10}});
  huge[24] = '\xFF';
  huge[25] = '\xFF';
  huge[26] = '\xFF';
  huge[27] = '\xFF';
  std::string poly16 = PointRecord(91, {});
  std::string gradient;
  Put32(gradient, 118);
  Put32(gradient, 36 + 32 + 8);
  for (int i = 0; i < 4; ++i) Put32(gradient, 0);
  for (uint32_t v : {2u, 0xFFFFFFFFu, 0u}) Put32(gradient, v);
  for (uint32_t v : {0x80000000u, 0u, 0xFF00u, 0u, 0x7FFFFFFFu, 0u, 0u, 0u}) Put32(gradient, v);
  Put32(gradient, 0);
  Put32(gradient, 1);
  PlayerFixture f;
  f.Play({huge, poly16, gradient, EmfRec(71, {0, 0, 0, 0, 0x7FFFFFFF, 1}), EmfRec(43, {0, 0, 10, 10})});
  EXPECT_EQ(PathOps(f.player.Painter().Buffer()), "re f");
}

}  // namespace
