// Fax pages in several strips become a form that draws one image per strip. The bands must
// tile the page exactly: pages made at test time with ImageMagick and libtiff's tiffcp (Group 4
// and Group 3, strips of 1 and 8 rows and one strip, and a tall narrow page in strips of 37
// rows) are converted through the export, rendered with pdftocairo at 72 dpi (one pixel a
// point, the page's own resolution) and compared pixel for pixel with ImageMagick's decode of
// the uncompressed file they were made from, through libtiff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

// Border 0 and no paper: the page is the image, one pixel one point.
int Convert(const std::string& source, const std::string& target) {
  return Conversion{.source = source, .target = target, .tiff_page = 1}.Run();
}

// The first row where the two pictures differ and how many pixels differ; -1 when equal.
struct Difference {
  int first_row = -1;
  size_t pixels = 0;
};

Difference Compare(const std::string& a, const std::string& b, int width) {
  Difference d;
  const size_t row = size_t(width) * 3;
  for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
    if (a.compare(i, 3, b, i, 3) == 0) continue;
    if (d.first_row < 0) d.first_row = int(i / row);
    ++d.pixels;
  }
  return d;
}

class TiffFaxBandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }
  void Run(const std::string& commands) {
    ASSERT_EQ(RunCommand("cd " + ShellQuote(dir_.Path()) + " && " + commands + " >/dev/null 2>&1"), 0) << commands;
  }
  // Decodes the uncompressed page that the fax files are made from (every one of them holds
  // the same pixels, as the codings are lossless).
  void Decode(const std::string& name) {
    decoded_ = DecodeImageRgb(dir_.File(name), width_, height_);
    ASSERT_FALSE(decoded_.empty());
  }
  // Converts one file and compares its rendered page with the decoded page.
  void ExpectExact(const std::string& name) {
    SCOPED_TRACE(name);
    const std::string tiff = dir_.File(name);
    const std::string pdf = tiff + ".pdf";
    ASSERT_EQ(Convert(tiff, pdf), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
    int width = 0, height = 0;
    const std::string rendered = RenderPageRgb(pdf, 1, width, height);
    ASSERT_EQ(width, width_);
    ASSERT_EQ(height, height_);
    const Difference d = Compare(rendered, decoded_, width);
    EXPECT_EQ(d.pixels, 0u) << "first different row " << d.first_row;
  }

  TempDir dir_;
  std::string decoded_;
  int width_ = 0, height_ = 0;
};

// A bilevel picture as a PBM file: a solid band (a missing or doubled row shows in it), a
// diagonal (a band placed a row off shows in it), a ring and an area of noise.
std::string Pbm(int width, int height) {
  const int row_bytes = (width + 7) / 8;
  std::string out = "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n";
  std::string row(size_t(row_bytes), '\0');
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), '\0');
    for (int x = 0; x < width; ++x) {
      const int64_t dx = x - width / 2, dy = y - height / 2, r2 = dx * dx + dy * dy, r = width / 3;
      const bool solid = y >= height / 20 && y < height / 6 && x >= width / 10 && x < width * 9 / 10;
      const bool diagonal = x == int64_t{y} * width / height;
      const bool ring = r2 <= r * r && r2 >= (r * 3 / 4) * (r * 3 / 4);
      const bool noise = y > height * 5 / 6 && ((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 13 & 3) == 0;
      if (solid || diagonal || ring || noise) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
    }
    out += row;
  }
  return out;
}

// An A4 page at 300 dpi, one coding and strip height per test (so that each stays short).
struct A4Case {
  const char* name;
  const char* tiffcp;  // coding and strip height
};

class TiffFaxA4Test : public TiffFaxBandsTest, public ::testing::WithParamInterface<A4Case> {};

TEST_P(TiffFaxA4Test, BandsTileThePage) {
  ASSERT_TRUE(WriteFile(dir_.File("a4.pbm"), Pbm(2480, 3508)));
  Run(std::string(tool::kConvert + " a4.pbm -density 300 -units PixelsPerInch -compress none a4.tif && " + tool::kTiffcp + " ") +
      GetParam().tiffcp + " a4.tif fax.tif");
  Decode("a4.tif");
  ASSERT_EQ(width_, 2480);
  ASSERT_EQ(height_, 3508);
  ExpectExact("fax.tif");
}

INSTANTIATE_TEST_SUITE_P(Strips, TiffFaxA4Test,
                         ::testing::Values(A4Case{"G4Rows1", "-c g4 -r 1"}, A4Case{"G4Rows8", "-c g4 -r 8"},
                                           A4Case{"G4OneStrip", "-c g4 -r 3508"}, A4Case{"G3Rows1", "-c g3 -r 1"},
                                           A4Case{"G3TwoDRows8", "-c g3:2d -r 8"},
                                           A4Case{"G3OneStrip", "-c g3 -r 3508"}),
                         [](const ::testing::TestParamInfo<A4Case>& info) { return std::string(info.param.name); });

// 12,000 rows in strips of 37 (the last one of 12): each band exactly 37 rows high.
TEST_F(TiffFaxBandsTest, TallPageInStripsOfThirtySevenRows) {
  ASSERT_TRUE(WriteFile(dir_.File("tall.pbm"), Pbm(100, 12000)));
  Run(tool::kConvert + " tall.pbm -compress none tall.tif && " + tool::kTiffcp + " -c g4 -r 37 tall.tif tall_g4.tif");
  Decode("tall.tif");
  ASSERT_EQ(width_, 100);
  ASSERT_EQ(height_, 12000);
  ExpectExact("tall_g4.tif");
}

}  // namespace
