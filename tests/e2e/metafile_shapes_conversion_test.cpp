// Arcs, chords, pies, polylines and rounded rectangles of hand-made EMF and WMF files converted
// through Vorlenta, checked by the pixels pdftocairo renders: the arc directions, whole
// ellipses, boxes given in reverse corner order, and open lines that are never filled. Every
// PDF passes qpdf, and neither pdftocairo nor mutool has anything to say about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::BuildWmf;
using kestrane::test::EmfRec;
using kestrane::test::FloatBits;
using kestrane::test::LoadVorlenta;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RenderPageRgb;
using kestrane::test::TempDir;
using kestrane::test::WmfRec;
using kestrane::test::WriteFile;

// A black pen 3 pixels wide (handle 1) and a red brush (handle 2), both selected.
const std::vector<std::string> kPenAndBrush = {EmfRec(38, {1, 0, 3, 0, 0x000000}), EmfRec(37, {1}),
                                               EmfRec(39, {2, 0, 0x0000FF, 0}), EmfRec(37, {2})};
const std::string kClockwise = EmfRec(57, {2});

// On the circle of the box (10, 10)-(90, 90): right, bottom, and the points at 45 degrees.
constexpr int kRight[] = {90, 50}, kBottom[] = {50, 90};

enum Expect { kInk, kRed, kWhite };
struct Probe {
  int x, y;
  Expect expect;
};

bool Matches(const std::string& rgb, int width, int height, const Probe& p) {
  // Ink is looked for within one pixel of the point; fill and white at the point itself.
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int x = p.x + dx, y = p.y + dy;
      if ((dx != 0 || dy != 0) && p.expect != kInk) continue;
      if (x < 0 || y < 0 || x >= width || y >= height) continue;
      const size_t at = (size_t(y) * width + x) * 3;
      const int r = uint8_t(rgb[at]), g = uint8_t(rgb[at + 1]), b = uint8_t(rgb[at + 2]);
      if (p.expect == kInk && r + g + b < 200) return true;
      if (p.expect == kRed && r > 200 && g < 60 && b < 60) return true;
      if (p.expect == kWhite && r > 240 && g > 240 && b > 240) return true;
    }
  }
  return false;
}

// Converts with a white background and renders; the PDF must pass qpdf and render silently.
std::string ConvertAndRender(const TempDir& dir, const std::string& name, const std::string& data, int& w, int& h) {
  const std::string source = dir.File(name), target = dir.File(name + ".pdf");
  EXPECT_TRUE(WriteFile(source, data));
  EXPECT_EQ((kestrane::test::Conversion{.source = source, .target = target, .compress = 1}.Run()), 1);
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
  EXPECT_EQ(PdfRenderComplaints(target), "");
  return RenderPageRgb(target, 1, w, h);
}

TEST(MetafileShapesConversion, ArcsChordsPiesAndOpenLinesByTheirPixels) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  auto arc = [](uint32_t type, std::initializer_list<int64_t> box, const int* from, const int* to) {
    std::vector<int64_t> f(box);
    return EmfRec(type, {f[0], f[1], f[2], f[3], from[0], from[1], to[0], to[1]});
  };
  const std::vector<int64_t> box = {10, 10, 90, 90};
  const std::string ccw_arc = arc(45, {10, 10, 90, 90}, kRight, kBottom);
  const std::string polyline = EmfRec(87, {0, 0, 0, 0, 3, 10 | (10 << 16), 50 | (90 << 16), 90 | (10 << 16)});
  const struct {
    const char* what;
    std::vector<std::string> records;
    std::vector<Probe> probes;
  } cases[] = {
      // Counter-clockwise from the right goes up over the top and the left to the bottom.
      {"arc counter-clockwise", {ccw_arc}, {{50, 10, kInk}, {10, 50, kInk}, {78, 78, kWhite}, {50, 50, kWhite}}},
      {"arc clockwise", {kClockwise, ccw_arc}, {{78, 78, kInk}, {50, 10, kWhite}, {10, 50, kWhite}, {50, 50, kWhite}}},
      {"arcto clockwise", {kClockwise, arc(55, {10, 10, 90, 90}, kRight, kBottom)}, {{78, 78, kInk}, {22, 22, kWhite}}},
      {"arc, corners reversed", {arc(45, {90, 90, 10, 10}, kRight, kBottom)}, {{50, 10, kInk}, {78, 78, kWhite}}},
      {"arc, equal ends: the whole ellipse", {arc(45, {10, 10, 90, 90}, kRight, kRight)},
       {{78, 78, kInk}, {22, 22, kInk}, {50, 10, kInk}, {50, 50, kWhite}}},
      // The chord from the right to the bottom cuts off the lower right segment.
      {"chord counter-clockwise", {arc(46, {10, 10, 90, 90}, kRight, kBottom)},
       {{35, 35, kRed}, {60, 60, kRed}, {73, 73, kWhite}}},
      {"chord clockwise", {kClockwise, arc(46, {10, 10, 90, 90}, kRight, kBottom)},
       {{73, 73, kRed}, {35, 35, kWhite}, {60, 60, kWhite}}},
      {"chord, corners reversed", {kClockwise, arc(46, {90, 10, 10, 90}, kRight, kBottom)},
       {{73, 73, kRed}, {35, 35, kWhite}}},
      {"pie counter-clockwise", {arc(47, {10, 10, 90, 90}, kRight, kBottom)},
       {{35, 35, kRed}, {35, 65, kRed}, {65, 35, kRed}, {68, 68, kWhite}}},
      {"pie clockwise", {kClockwise, arc(47, {10, 10, 90, 90}, kRight, kBottom)},
       {{68, 68, kRed}, {35, 35, kWhite}, {35, 65, kWhite}, {65, 35, kWhite}}},
      // ANGLEARC: 90 degrees counter-clockwise from the x axis, the upper right quarter.
      {"anglearc", {EmfRec(41, {50, 50, 40, FloatBits(0), FloatBits(90)})},
       {{78, 22, kInk}, {78, 78, kWhite}, {22, 22, kWhite}, {70, 30, kWhite}}},
      {"polyline, never filled", {polyline}, {{30, 50, kInk}, {50, 40, kWhite}, {50, 20, kWhite}}},
      // Lines in a path after it was stroked, an aborted path, a POLYDRAW that starts with a
      // line: every line has a current point to start from, and an aborted path draws nothing.
      {"path records",
       {EmfRec(59, {}), EmfRec(54, {10, 10}), EmfRec(64, {}), EmfRec(54, {20, 20}), EmfRec(27, {30, 30}),
        EmfRec(54, {40, 40}), EmfRec(64, {}), EmfRec(60, {}), EmfRec(59, {}), polyline, EmfRec(68, {}), EmfRec(64, {}),
        EmfRec(27, {80, 20}), EmfRec(56, {0, 0, 0, 0, 1, 80, 80, 0x02})},
       {{35, 35, kInk}, {30, 50, kWhite}, {80, 50, kInk}}},
      {"round rectangle, corners reversed", {EmfRec(44, {90, 90, 10, 10, 30, 30})},
       {{50, 50, kRed}, {50, 12, kRed}, {12, 12, kWhite}, {5, 50, kWhite}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> records = kPenAndBrush;
    records.insert(records.end(), c.records.begin(), c.records.end());
    int w = 0, h = 0;
    const std::string rgb = ConvertAndRender(dir, "shape.EMF", BuildEmf(100, 100, records), w, h);
    ASSERT_EQ(w, 100);
    ASSERT_EQ(h, 100);
    for (const Probe& p : c.probes) EXPECT_TRUE(Matches(rgb, w, h, p)) << p.x << "," << p.y << " " << p.expect;
  }
}

// CREATEREGION of two scans: y 10..30 from x 10 to 50, y 30..90 from x 10 to 30 (slot 2).
const std::string kRegion =
    WmfRec(0x06FF, {0, 6, 0, 0, 0, 2, 0, 10, 10, 50, 90, 2, 10, 30, 10, 50, 2, 2, 30, 90, 10, 30, 2});

TEST(MetafileShapesConversion, PlaceableWmfArcsPolylinesAndRegions) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  // 100 x 100 units at 96 per inch: one unit a pixel. Black pen 3 wide, red brush.
  const std::vector<std::string> setup = {WmfRec(0x02FA, {0, 3, 0, 0, 0}), WmfRec(0x012D, {0}),
                                          WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {1})};
  const struct {
    const char* what;
    std::string record;
    std::vector<Probe> probes;
  } cases[] = {
      // ARC yEnd, xEnd, yStart, xStart, bottom, right, top, left: right to bottom, counter-clockwise.
      {"arc", WmfRec(0x0817, {90, 50, 50, 90, 90, 90, 10, 10}), {{50, 10, kInk}, {78, 78, kWhite}}},
      {"pie", WmfRec(0x081A, {90, 50, 50, 90, 90, 90, 10, 10}), {{35, 35, kRed}, {68, 68, kWhite}}},
      {"polyline", WmfRec(0x0325, {3, 10, 10, 50, 90, 90, 10}), {{30, 50, kInk}, {50, 40, kWhite}}},
      // A region of two rectangles, (10, 10)-(50, 30) and (10, 30)-(30, 90), filled with the brush,
      // then as the clipping region of a rectangle over the whole picture.
      {"fill region", kRegion + WmfRec(0x0228, {2, 1}), {{40, 20, kRed}, {20, 80, kRed}, {40, 60, kWhite}}},
      {"clip region", kRegion + WmfRec(0x012C, {2}) + WmfRec(0x041B, {100, 100, 0, 0}),
       {{40, 20, kRed}, {20, 80, kRed}, {40, 60, kWhite}, {80, 80, kWhite}}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> records = setup;
    records.push_back(c.record);
    int w = 0, h = 0;
    const std::string rgb = ConvertAndRender(dir, "shape.WMF", BuildWmf(0, 0, 100, 100, 96, records), w, h);
    ASSERT_EQ(w, 100);
    for (const Probe& p : c.probes) EXPECT_TRUE(Matches(rgb, w, h, p)) << p.x << "," << p.y << " " << p.expect;
  }
}

}  // namespace
