// EMF and placeable WMF conversions through the exports (dlopen of the built library): a red
// rectangle drawn by the metafile lands on the expected pixels of the rendered page, the PDF
// passes qpdf, and broken metafiles never crash.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::BuildWmf;
using kestrane::test::EmfRec;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::QpdfCheckClean;
using kestrane::test::ReadFile;
using kestrane::test::RenderPageRgb;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;
using kestrane::test::WmfRec;
using kestrane::test::WriteFile;

using kestrane::test::Conversion;
using kestrane::test::LoadVorlenta;

// A conversion with a yellow background, centred, no border, no encryption.
int Convert(const std::string& source, const std::string& target) {
  return Conversion{.source = source, .target = target, .blue = "0", .compress = 1}.Run();
}

struct Rgb {
  int r, g, b;
};

Rgb PixelAt(const std::string& rgb, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  return {static_cast<uint8_t>(rgb[at]), static_cast<uint8_t>(rgb[at + 1]), static_cast<uint8_t>(rgb[at + 2])};
}

// The picture is 100 x 50 pixels; the red rectangle spans x 10..60, y 10..40.
void ExpectRedRectangle(const std::string& pdf_path) {
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(pdf_path, &report)) << report;
  EXPECT_EQ(PdfRenderComplaints(pdf_path), "");
  int w = 0, h = 0;
  const std::string rgb = RenderPageRgb(pdf_path, 1, w, h);
  ASSERT_EQ(w, 100);
  ASSERT_EQ(h, 50);
  for (auto [x, y] : {std::pair{12, 12}, {35, 25}, {58, 38}}) {
    const Rgb p = PixelAt(rgb, w, x, y);
    EXPECT_TRUE(p.r == 255 && p.g == 0 && p.b == 0) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
  for (auto [x, y] : {std::pair{5, 5}, {80, 25}, {35, 45}, {62, 25}}) {
    const Rgb p = PixelAt(rgb, w, x, y);
    EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 0) << x << "," << y << ": " << p.r << " " << p.g << " " << p.b;
  }
}

class MetafileConversionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(LoadVorlenta(), nullptr); }
  TempDir dir_;
};

TEST_F(MetafileConversionTest, EmfRectangleRendersAtItsPixels) {
  // Logical units of 0.5 pixel through an anisotropic window, a saved state around the drawing.
  const std::string emf = BuildEmf(100, 50,
                                   {EmfRec(17, {8}), EmfRec(9, {200, 100}), EmfRec(11, {100, 50}), EmfRec(33, {}),
                                    EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), EmfRec(37, {0x80000008}),
                                    EmfRec(43, {20, 20, 120, 80}), EmfRec(34, {-1})});
  const std::string source = dir_.File("red.EMF"), target = dir_.File("red.pdf");
  ASSERT_TRUE(WriteFile(source, emf));
  ASSERT_EQ(Convert(source, target), 1);
  ExpectRedRectangle(target);
  EXPECT_NE(ReadFile(target).find("/Subtype /Form"), std::string::npos);
}

TEST_F(MetafileConversionTest, PlaceableWmfRectangleRendersAtItsPixels) {
  // 1000 x 500 units at 960 per inch: 100 x 50 pixels, ten units a pixel.
  const std::string wmf = BuildWmf(0, 0, 1000, 500, 960,
                                   {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0}),
                                    WmfRec(0x02FA, {5, 0, 0, 0, 0}), WmfRec(0x012D, {1}),
                                    WmfRec(0x041B, {400, 600, 100, 100})});
  const std::string source = dir_.File("red.WMF"), target = dir_.File("red.pdf");
  ASSERT_TRUE(WriteFile(source, wmf));
  ASSERT_EQ(Convert(source, target), 1);
  ExpectRedRectangle(target);
}

TEST_F(MetafileConversionTest, PicturesBeyondTheReadersPageLimitAreScaledIntoIt) {
  // A frame of 30000 x 15000 pixels and a WMF box of 20000 x 40000 pixels: pages of at most
  // 14400 points a side, in the picture's proportions, which readers open without complaint.
  const std::string rect = EmfRec(43, {0, 0, 100, 100});
  const struct {
    const char* name;
    std::string data;
    const char* size;
  } cases[] = {
      {"wide.EMF", BuildEmf(30000, 15000, {rect}), "14400 x 7200 pts"},
      {"tall.WMF", BuildWmf(0, 0, 10000, 20000, 48, {WmfRec(0x041B, {100, 100, 0, 0})}), "7200 x 14400 pts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string source = dir_.File(c.name), target = dir_.File("large.pdf");
    ASSERT_TRUE(WriteFile(source, c.data));
    ASSERT_EQ(Convert(source, target), 1);
    std::string report, info, warnings;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    ASSERT_EQ(RunCommand(tool::kPdfInfo + " " + ShellQuote(target), &info), 0) << info;
    EXPECT_NE(info.find(c.size), std::string::npos) << info;
    EXPECT_EQ(RunCommand(tool::kPdfToCairo + " -r 1 -png " + ShellQuote(target) + " " + ShellQuote(dir_.File("small")), &warnings), 0);
    EXPECT_EQ(warnings, "");
  }
}

TEST_F(MetafileConversionTest, BrokenMetafilesNeverCrash) {
  const std::string rect = EmfRec(43, {10, 10, 60, 40});
  std::string bad_size = rect;
  bad_size[5] = '\x7F';
  const struct {
    const char* what;
    const char* name;
    std::string data;
    int result;
  } cases[] = {
      {"zero frame", "zero.EMF", BuildEmf(0, 0, {rect}), 9007},
      {"header only, cut", "cut.EMF", BuildEmf(100, 50, {rect}).substr(0, 100), 9007},
      {"record past the end", "past.EMF", BuildEmf(100, 50, {bad_size, rect}), 9007},  // cut short
      {"bad handles", "handles.EMF", BuildEmf(100, 50, {EmfRec(37, {12345}), EmfRec(40, {0xFFFFFFFF}), rect}), 1},
      {"no units per inch", "inch.WMF", BuildWmf(0, 0, 100, 100, 0, {}), 9007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File(c.name), target = dir_.File("broken.pdf");
    ASSERT_TRUE(WriteFile(source, c.data));
    EXPECT_EQ(Convert(source, target), c.result);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    EXPECT_EQ(PdfRenderComplaints(target), "");
  }
}

}  // namespace
