// GRADIENTFILL through whole conversions, as readers that smooth edges draw it: pdftocairo and
// mutool render each picture, and every pixel is compared with the gradient's own colours,
// worked out here from the vertices (16 samples a pixel for the part of it the shape covers).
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
#include "support/tool_paths.h"

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::DecodeImageRgb;
using kestrane::test::EmfRec;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::Put16;
using kestrane::test::Put32;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;
using kestrane::test::WriteFile;

// The picture: 120 x 90 pixels, one point each on the page.
constexpr int kWidth = 120, kHeight = 90;

struct Vertex {
  double x, y;  // in picture pixels
  std::array<double, 3> rgb;
};
constexpr std::array<double, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0};

// A gradient record: mode 0 (horizontal) or 1 (vertical) over pairs of vertices, mode 2 over
// triangles.
struct Gradient {
  const char* what;
  int mode;
  std::vector<Vertex> vertices;
  std::vector<std::vector<uint32_t>> objects;
};

// How the picture's pixels become logical units: `units` of them a pixel, and y upwards when
// `flipped`.
struct Mapping {
  int units = 1;
  bool flipped = false;
  double X(double px) const { return px * units; }
  double Y(double py) const { return (flipped ? kHeight - py : py) * units; }
};

std::string GradientRecord(const Gradient& g, const Mapping& m) {
  std::string r;
  Put32(r, 118);
  Put32(r, 0);
  for (int i = 0; i < 4; ++i) Put32(r, 0);
  for (size_t v : {g.vertices.size(), g.objects.size(), size_t(g.mode)}) Put32(r, static_cast<uint32_t>(v));
  for (const Vertex& v : g.vertices) {
    Put32(r, static_cast<uint32_t>(std::lround(m.X(v.x))));
    Put32(r, static_cast<uint32_t>(std::lround(m.Y(v.y))));
    for (double c : v.rgb) Put16(r, static_cast<uint16_t>(int(c) << 8));
    Put16(r, 0);
  }
  for (const auto& o : g.objects)
    for (uint32_t i : o) Put32(r, i);
  const uint32_t size = static_cast<uint32_t>(r.size());
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return r;
}

// The records of the picture: MM_ANISOTROPIC with the mapping's window and viewport.
std::vector<std::string> Records(const Gradient& g, const Mapping& m) {
  std::vector<std::string> records = {EmfRec(17, {8}), EmfRec(9, {kWidth * m.units, kHeight * m.units}),
                                      EmfRec(11, {kWidth, m.flipped ? -kHeight : kHeight})};
  if (m.flipped) records.push_back(EmfRec(12, {0, kHeight}));
  records.push_back(GradientRecord(g, m));
  return records;
}

// The gradient's colour at a point of the picture, or nothing when the point lies outside it.
bool ColourAt(const Gradient& g, double x, double y, std::array<double, 3>& rgb) {
  bool inside = false;
  for (const auto& o : g.objects) {
    if (g.mode < 2) {
      const Vertex &u = g.vertices[o[0]], &l = g.vertices[o[1]];
      if (x < std::min(u.x, l.x) || x >= std::max(u.x, l.x) || y < std::min(u.y, l.y) || y >= std::max(u.y, l.y))
        continue;
      const double t = g.mode == 0 ? (x - u.x) / (l.x - u.x) : (y - u.y) / (l.y - u.y);
      for (int c = 0; c < 3; ++c) rgb[c] = u.rgb[c] + (l.rgb[c] - u.rgb[c]) * t;
    } else {
      const Vertex &a = g.vertices[o[0]], &b = g.vertices[o[1]], &c = g.vertices[o[2]];
      const double d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
      const double wa = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
      const double wb = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
      const double wc = 1 - wa - wb;
      if (wa < 0 || wb < 0 || wc < 0) continue;
      for (int i = 0; i < 3; ++i) rgb[i] = wa * a.rgb[i] + wb * b.rgb[i] + wc * c.rgb[i];
    }
    inside = true;  // a later shape covers an earlier one
  }
  return inside;
}

// The page drawn by a reader ("cairo" or "mupdf") at `dpi`.
std::string Render(const TempDir& dir, const std::string& reader, const std::string& pdf, int dpi, int& w, int& h) {
  const std::string png = dir.File("page.png"), r = std::to_string(dpi);
  const std::string command =
      reader == "cairo"
          ? kestrane::test::tool::kPdfToCairo + " -r " + r + " -singlefile -png " + ShellQuote(pdf) + " " +
                ShellQuote(dir.File("page"))
          : kestrane::test::tool::kMutool + " draw -q -r " + r + " -o " + ShellQuote(png) + " " + ShellQuote(pdf);
  if (RunCommand(command) != 0) return {};
  return DecodeImageRgb(png, w, h);
}

struct Measure {
  double mean_error = 0;  // mean channel difference over the pixels wholly inside
  double far_off = 0;     // share of those pixels off by more than 16 in a channel
  int painted_outside = 0;  // pixels beyond the shape's edge pixels that are not white
};

Measure Compare(const Gradient& g, const std::string& rgb, int w, int h, double scale) {
  std::vector<double> cover(size_t(w) * h);
  std::vector<std::array<double, 3>> want(size_t(w) * h, {255, 255, 255});
  constexpr int kSamples = 4;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::array<double, 3> sum{0, 0, 0}, c{0, 0, 0};
      int in = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          if (!ColourAt(g, (x + (sx + 0.5) / kSamples) / scale, (y + (sy + 0.5) / kSamples) / scale, c)) continue;
          ++in;
          for (int i = 0; i < 3; ++i) sum[i] += c[i];
        }
      }
      cover[size_t(y) * w + x] = double(in) / (kSamples * kSamples);
      if (in) for (int i = 0; i < 3; ++i) want[size_t(y) * w + x][i] = sum[i] / in;
    }
  }
  Measure m;
  int inside = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t at = size_t(y) * w + x;
      double worst = 0;
      for (int i = 0; i < 3; ++i) {
        const double got = uint8_t(rgb[at * 3 + i]);
        if (cover[at] == 1) m.mean_error += std::fabs(got - want[at][i]);
        worst = std::max(worst, std::fabs(got - (cover[at] == 1 ? want[at][i] : 255)));
      }
      if (cover[at] == 1) {
        ++inside;
        m.far_off += worst > 16;
        continue;
      }
      bool near = false;  // the pixel or one beside it is touched by the shape
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          near = near || (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && cover[size_t(y + dy) * w + x + dx] > 0);
      m.painted_outside += !near && worst > 2;
    }
  }
  m.mean_error /= 3.0 * std::max(inside, 1);
  m.far_off /= std::max(inside, 1);
  return m;
}

const Gradient kAcross{"red to blue across", 0, {{10, 10, kRed}, {110, 80, kBlue}}, {{0, 1}}};
const Gradient kDown{"red to blue down", 1, {{10, 10, kRed}, {110, 80, kBlue}}, {{0, 1}}};
const Gradient kBackwards{"blue to red across, from the right", 0, {{110, 10, kBlue}, {10, 80, kRed}}, {{0, 1}}};
const Gradient kTriangle{"a three-colour triangle", 2, {{10, 80, kRed}, {60, 10, kGreen}, {110, 80, kBlue}}, {{0, 1, 2}}};
const Gradient kSquare{"a rectangle of two triangles",
                       2,
                       {{10, 10, kRed}, {110, 10, kGreen}, {110, 80, kBlue}, {10, 80, kYellow}},
                       {{0, 1, 2}, {0, 2, 3}}};

struct Case {
  const Gradient& gradient;
  Mapping mapping;
  int dpi;
};

// Converts each case's picture and measures it in both readers against the targets: a mean
// channel error of at most 8, at most 2 % of the pixels off by more than 16, and nothing
// painted beyond the pixels the shape's edges cross.
void ExpectTrueColours(const std::vector<Case>& cases) {
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gradient.what) + ", " + std::to_string(c.mapping.units) + (c.mapping.units == 1 ? " unit" : " units") + " a pixel" +
                 (c.mapping.flipped ? ", y upwards" : "") + ", " + std::to_string(c.dpi) + " dpi");
    const std::string source = dir.File("gradient.EMF"), target = dir.File("gradient.pdf");
    ASSERT_TRUE(WriteFile(source, BuildEmf(kWidth, kHeight, Records(c.gradient, c.mapping))));
    ASSERT_EQ((kestrane::test::Conversion{.source = source, .target = target, .compress = 1}.Run()), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    EXPECT_EQ(PdfRenderComplaints(target), "");
    for (const char* reader : {"cairo", "mupdf"}) {
      SCOPED_TRACE(reader);
      int w = 0, h = 0;
      const std::string rgb = Render(dir, reader, target, c.dpi, w, h);
      ASSERT_EQ(rgb.size(), size_t(w) * h * 3);
      ASSERT_EQ(w, std::lround(kWidth * c.dpi / 72.0));
      const Measure m = Compare(c.gradient, rgb, w, h, c.dpi / 72.0);
      EXPECT_LE(m.mean_error, 8);
      EXPECT_LE(m.far_off, 0.02);
      EXPECT_EQ(m.painted_outside, 0);
    }
  }
}

// Readers smooth the edges of what they fill, so bands that only met would let the background
// through along every seam (stripes at one unit a pixel, washed-out colours at finer units).
// Each band reaches into the next ones, which paint over it, up to the rectangle's far side.
TEST(MetafileGradientsConversion, RectangleGradientsShowTheirColoursAtAnyUnitSize) {
  ExpectTrueColours({
      {kAcross, {1}, 96},
      {kAcross, {3}, 96},
      {kAcross, {100}, 96},
      {kDown, {1}, 96},
      {kDown, {10}, 96},
      {kDown, {100}, 96},
      {kBackwards, {10}, 96},
      {kDown, {10, true}, 96},
      {kAcross, {10}, 36},
      {kDown, {3}, 144},
  });
}

// The same for the boxes of triangles, which are cut at the triangles' outer edges; the two
// triangles of a rectangle show no seam along their shared diagonal.
TEST(MetafileGradientsConversion, TriangleGradientsShowTheirColoursAtAnyUnitSize) {
  ExpectTrueColours({
      {kTriangle, {1}, 96},
      {kTriangle, {3}, 96},
      {kTriangle, {10}, 96},
      {kTriangle, {100}, 96},
      {kSquare, {1}, 96},
      {kSquare, {10}, 96},
      {kSquare, {100}, 96},
      {kSquare, {10, true}, 96},
      {kTriangle, {10}, 36},
      {kSquare, {3}, 144},
  });
}

}  // namespace
