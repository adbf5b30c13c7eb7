// The page of paint_sample, checked by outside readers: qpdf, pdffonts and pdftocairo.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

// Appends 2>&1 so stderr is merged into the returned text. If popen fails, the result is empty and
// *status keeps whatever the caller put in it. Otherwise *status gets pclose's wait status, which
// is 0 only when the command exited with 0.
std::string RunShell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  *status = pclose(pipe);
  return out;
}

// Raw RGB pixels of a rendered page.
struct Page {
  int width = 0, height = 0;
  std::string pixels;
  // Pixels are row-major with 3 bytes (R, G, B) per pixel. With width 612, (100, 100, c) reads
  // byte (100 * 612 + 100) * 3 + c = 183900 + c. The cast to unsigned char keeps values in 0..255.
  // No bounds check is made, so callers must stay inside width and height.
  int At(int x, int y, int c) const {
    return static_cast<unsigned char>(pixels[(static_cast<size_t>(y) * width + x) * 3 + c]);
  }
};

class PaintSampleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test has a folder of its own: ctest runs them side by side.
    pdf_ = temp_.File("sample.pdf");
    int status = 0;
    // Builds the sample PDF into this test's own folder. The ASSERT ends the test early when the
    // tool fails, so no reader below runs on a missing file.
    RunShell(std::string(KESTRANE_TOOLS_DIR) + "/paint_sample '" + pdf_ + "'", &status);
    ASSERT_EQ(status, 0);
  }
  kestrane::test::TempDir temp_;
  std::string pdf_;
};

TEST_F(PaintSampleTest, PassesQpdfCheck) {
  int status = 0;
  std::string out = RunShell(tool::kQpdf + " --check '" + pdf_ + "'", &status);
  EXPECT_EQ(status, 0) << out;
  // A zero exit alone is not enough; qpdf's own all-clear line must also appear in the output.
  EXPECT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
}

TEST_F(PaintSampleTest, ListsFifteenFonts) {
  int status = 0;
  std::string out = RunShell(tool::kPdfFonts + " '" + pdf_ + "'", &status);
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  std::string line;
  int fonts = 0;
  bool truetype = false;
  // pdffonts prints a header line and a rule line before its table, so both are skipped.
  std::getline(lines, line);  // header
  std::getline(lines, line);  // rule
  // Every non-empty line after those two counts as one font. At least one of them must be an
  // embedded TrueType font.
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++fonts;
    if (line.find("TrueType") != std::string::npos) truetype = true;
  }
  EXPECT_EQ(fonts, 15) << out;
  EXPECT_TRUE(truetype) << out;
  // Checks for base-14 names from each family: a mono face, a bold-oblique sans, a serif, and the
  // two symbol faces.
  for (const char* name : {"Courier", "Helvetica-BoldOblique", "Times-Roman", "Symbol", "ZapfDingbats"})
    EXPECT_NE(out.find(name), std::string::npos) << name;
}

TEST_F(PaintSampleTest, RendersColoursAtProbes) {
  Page page;
  // Renders page 1 as raw RGB and fills width and height. The probe coordinates below are in these
  // pixel units, with y growing downwards.
  page.pixels = kestrane::test::RenderPageRgb(pdf_, 1, page.width, page.height);
  ASSERT_FALSE(page.pixels.empty());
  ASSERT_EQ(page.width, 612);
  ASSERT_EQ(page.height, 792);
  const struct {
    int x, y, r, g, b;
    const char* what;
  } probes[] = {
      {55, 55, 255, 0, 0, "red box, top-left inside"},
      {100, 100, 255, 0, 0, "red box, centre"},
      {144, 144, 255, 0, 0, "red box, bottom-right inside"},
      {45, 100, 255, 255, 255, "left of the red box"},
      {100, 155, 255, 255, 255, "below the red box"},
      {250, 75, 0, 0, 255, "blue box"},
      {250, 225, 255, 255, 0, "yellow ellipse"},
      {475, 225, 255, 255, 255, "inside the open elliptic arc"},
      {370, 345, 0, 128, 0, "clipped box inside the circle"},
      {325, 300, 255, 255, 255, "clipped box outside the circle"},
      {475, 325, 255, 0, 0, "image, top-left pixel"},
      {525, 325, 0, 255, 0, "image, top-right pixel"},
      {475, 375, 0, 0, 255, "image, bottom-left pixel"},
      {350, 525, 127, 127, 127, "half-transparent black box"},
  };
  // A tolerance of 2 per channel absorbs rounding and edge smoothing. For example,
  // half-transparent black over white may come out as 127 or 128, and both pass.
  for (const auto& probe : probes) {
    EXPECT_NEAR(page.At(probe.x, probe.y, 0), probe.r, 2) << probe.what;
    EXPECT_NEAR(page.At(probe.x, probe.y, 1), probe.g, 2) << probe.what;
    EXPECT_NEAR(page.At(probe.x, probe.y, 2), probe.b, 2) << probe.what;
  }
}

}  // namespace
