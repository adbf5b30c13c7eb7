// Results that say what happened, checked through the exports as a host program loads them:
// page arguments that leave no room for the picture, TIFF files without pages, and source
// names that are not valid UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::FileExists;
using kestrane::test::QpdfCheckClean;
using kestrane::test::ReadFile;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;
using kestrane::test::WriteFile;

constexpr int kNoRoom = 9011;
const std::string kOldContent = "%PDF-1.4\n% the caller's earlier file\n";

class ResultCodesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vorlenta_ = kestrane::test::LoadVorlenta();
    count_ = kestrane::test::LoadGetTIFFcount();
    ASSERT_NE(vorlenta_, nullptr);
    ASSERT_NE(count_, nullptr);
    png_ = dir_.File("picture.png");
    ASSERT_EQ(RunCommand(tool::kConvert + " -size 100x50 xc:#3060C0 " + ShellQuote(png_)), 0);
  }
  int Convert(const std::string& source, const std::string& target, int page, int border, const char* paper,
              int width, int height) {
    return kestrane::test::Conversion{.source = source,
                                      .target = target,
                                      .tiff_page = page,
                                      .border = border,
                                      .paper_format = paper,
                                      .width = width,
                                      .height = height,
                                      .red = "",
                                      .green = "",
                                      .blue = ""}
        .Run();
  }

  kestrane::test::VorlentaFn vorlenta_ = nullptr;
  kestrane::test::CountFn count_ = nullptr;
  TempDir dir_;
  std::string png_;
};

// Each case answers 9011 and leaves the target byte for byte as it was; the neighbouring
// arguments that do leave room still convert. The picture is 100 x 50 pixels.
TEST_F(ResultCodesTest, PageArgumentsWithoutRoomForThePicture) {
  constexpr int kMost = 2147483647, kLeast = -2147483647 - 1;
  const struct {
    const char* what;
    int border;
    const char* paper;
    int width, height;
    int expected;
  } cases[] = {
      {"negative width", 0, "", -100, 50, kNoRoom},
      {"negative height", 0, "", 100, -50, kNoRoom},
      {"width with height 0, border 0", 0, "", 300, 0, kNoRoom},
      {"width with height 0, border 10", 10, "", 300, 0, kNoRoom},
      {"negative border beyond the picture area", -60, "", 100, 50, kNoRoom},
      {"negative border beyond the picture's own height", -25, "", 0, 0, kNoRoom},
      {"least border, picture's own size", kLeast, "", 0, 0, kNoRoom},
      {"A4 border of half its width", 298, "A4", 0, 0, kNoRoom},
      {"A4 landscape border of half its height", 298, "a4 landscape", 0, 0, kNoRoom},
      {"blanks round A4, border of half its width", 298, " A4 ", 0, 0, kNoRoom},
      {"unknown paper keeps Letter: half its width", 306, "A11", 0, 0, kNoRoom},
      {"largest width", 0, "", kMost, 10, kNoRoom},
      {"largest height", 0, "", 10, kMost, kNoRoom},
      {"largest width and height", 0, "", kMost, kMost, kNoRoom},
      {"width one point beyond the largest page", 0, "", 14401, 10, kNoRoom},
      {"border takes the largest page beyond", 1, "", 14400, 10, kNoRoom},
      {"border beyond the largest page shrinks for a small picture", 7176, "", 0, 0, 1},
      {"width and height ignored on paper", 20, "A4", -100, 0, 1},
      {"A4 border leaving one point", 297, "A4", 0, 0, 1},
      {"blanks round A3, border of 400", 400, " A3", 0, 0, 1},
      {"blanks round A4 landscape, border leaving one point", 297, "\ta4 landscape ", 0, 0, 1},
      {"negative border on paper", -1, "A4", 0, 0, 1},
      {"least border on paper", kLeast, "A4", 0, 0, 1},
      {"width 0 takes the image size", 10, "", 0, 0, 1},
      {"width 0 does not look at a negative height", 0, "", 0, -50, 1},
      {"negative border, picture's own size", -5, "", 0, 0, 1},
      {"negative border inside the picture area", -3000, "", 20000, 6010, 1},
      {"large border shrinks to half the image", 60, "", 0, 0, 1},
      {"largest border shrinks to half the image", kMost, "", 300, 200, 1},
      {"width and height given", 0, "", 30, 20, 1},
      {"largest page", 0, "", 14400, 14400, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir_.File("out.pdf");
    ASSERT_TRUE(WriteFile(target, kOldContent));
    EXPECT_EQ(Convert(png_, target, 0, c.border, c.paper, c.width, c.height), c.expected);
    if (c.expected == kNoRoom) {
      EXPECT_EQ(ReadFile(target), kOldContent);
    } else {
      std::string report;
      EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    }
  }
  // Nothing but the target was ever in the folder besides the source.
  std::string listing;
  ASSERT_EQ(RunCommand("ls -A " + ShellQuote(dir_.Path()), &listing), 0);
  EXPECT_EQ(listing, "out.pdf\npicture.png\n");
}

// The pages the accepted arguments give, rendered one point a pixel: the paper named with
// blanks round it, a negative border that cuts the picture's edges off, and a picture larger
// than the largest page side, which keeps its own size without a border and is refused with one.
TEST_F(ResultCodesTest, PagesOfTheAcceptedArguments) {
  const std::string blue_wide = dir_.File("wide.png");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 14500x4 xc:#3060C0 " + ShellQuote(blue_wide)), 0);
  const struct {
    const char* what;
    std::string source;
    int border;
    const char* paper;
    int width, height;
    int page_width, page_height;
    int picture_left, picture_top, picture_right, picture_bottom;  // where the picture shows
  } cases[] = {
      {"A3 less 400 on every side", png_, 400, " A3", 0, 0, 842, 1191, 400, 585, 442, 606},
      {"picture's own size less 5 on every side", png_, -5, "", 0, 0, 90, 40, 0, 0, 90, 40},
      {"height not looked at beside width 0", png_, 0, "", 0, -50, 100, 50, 0, 0, 100, 50},
      {"picture wider than the largest page", blue_wide, 0, "", 0, 0, 14500, 4, 0, 0, 14500, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string target = dir_.File("page.pdf");
    ASSERT_EQ(Convert(c.source, target, 0, c.border, c.paper, c.width, c.height), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    int width = 0, height = 0;
    const std::string rgb = kestrane::test::RenderPageRgb(target, 1, width, height);
    ASSERT_EQ(width, c.page_width);
    ASSERT_EQ(height, c.page_height);
    auto is_picture = [&](int x, int y) {
      const size_t at = (static_cast<size_t>(y) * width + x) * 3;
      return rgb.substr(at, 3) == std::string("\x30\x60\xC0");
    };
    for (const auto& [x, y] : {std::pair{c.picture_left, c.picture_top}, std::pair{c.picture_right - 1, c.picture_bottom - 1}})
      EXPECT_TRUE(is_picture(x, y)) << x << "," << y;
    if (c.picture_left > 0) {
      EXPECT_FALSE(is_picture(c.picture_left - 1, c.picture_top));
    }
    if (c.picture_bottom < height) {
      EXPECT_FALSE(is_picture(c.picture_right - 1, c.picture_bottom));
    }
  }
  EXPECT_EQ(Convert(blue_wide, dir_.File("bordered.pdf"), 0, 1, "", 0, 0), kNoRoom);
  EXPECT_FALSE(FileExists(dir_.File("bordered.pdf")));
}

// A .tif that counts no page answers 9007 in every-page mode as it does for page 1, and the
// PDF with the page's background is still written.
TEST_F(ResultCodesTest, EveryPageModeOnATiffWithoutPages) {
  const std::string tiff = ReadFile([&] {
    const std::string path = dir_.File("one.tif");
    EXPECT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(png_) + " -compress none " + ShellQuote(path)), 0);
    return path;
  }());
  ASSERT_GT(tiff.size(), 16u);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"empty.tif", ""}, {"cut.tif", tiff.substr(0, 6)}, {"no-directory.tif", tiff.substr(0, 8)}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string source = dir_.File(f.name);
    ASSERT_TRUE(WriteFile(source, f.bytes));
    EXPECT_EQ(count_(source.c_str()), 0);
    for (int page : {1, 99999}) {
      const std::string target = dir_.File(std::string(f.name) + std::to_string(page) + ".pdf");
      EXPECT_EQ(Convert(source, target, page, 0, "", 0, 0), 9007) << page;
      std::string report;
      EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    }
  }
}

// A little-endian TIFF of `pages` pages of 1 x 1 grey pixel that share one strip byte: the
// header, the strip byte and a pad byte, then one directory of eight entries per page.
std::string ManyPageTiff(uint32_t pages, uint8_t grey) {
  std::string out("II*\0", 4);
  auto put = [&](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i));
  };
  constexpr uint32_t kFirst = 10, kDirectorySize = 2 + 8 * 12 + 4;
  put(kFirst, 4);
  out += static_cast<char>(grey);
  out += '\0';
  const struct {
    uint16_t tag, type;
    uint32_t value;
  } entries[] = {{256, 3, 1}, {257, 3, 1}, {258, 3, 8}, {259, 3, 1},    // 1 x 1, 8 bits, uncompressed
                 {262, 3, 1}, {273, 4, 8}, {278, 3, 1}, {279, 4, 1}};  // grey; one strip: 1 byte at 8
  for (uint32_t page = 0; page < pages; ++page) {
    put(8, 2);
    for (const auto& e : entries) {
      put(e.tag, 2);
      put(e.type, 2);
      put(1, 4);
      put(e.value, 4);
    }
    put(page + 1 < pages ? kFirst + (page + 1) * kDirectorySize : 0, 4);
  }
  return out;
}

// A TIFF of 9,001 pages is refused with 9006 for every page number from 1 on (every-page mode,
// and numbers above 9,000 that read as page 1, included) and nothing is written; a negative
// page number skips the page limits and draws page 1. A file of 9,000 pages converts its
// last page.
TEST_F(ResultCodesTest, TiffOfMorePagesThanTheLimit) {
  const std::string too_many = dir_.File("many.tif");
  ASSERT_TRUE(WriteFile(too_many, ManyPageTiff(9001, 0x80)));
  EXPECT_EQ(count_(too_many.c_str()), 9001);
  for (int page : {1, 2, 9000, 9001, 9500, 99999}) {
    SCOPED_TRACE(page);
    const std::string target = dir_.File("many" + std::to_string(page) + ".pdf");
    EXPECT_EQ(Convert(too_many, target, page, 0, "", 0, 0), 9006);
    EXPECT_FALSE(FileExists(target));
  }
  for (int page : {-1, -5}) {
    SCOPED_TRACE(page);
    const std::string target = dir_.File("negative.pdf");
    EXPECT_EQ(Convert(too_many, target, page, 0, "", 0, 0), 1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
    int width = 0, height = 0;
    EXPECT_EQ(kestrane::test::RenderPageRgb(target, 1, width, height), "\x80\x80\x80");
  }

  const std::string at_limit = dir_.File("limit.tif");
  ASSERT_TRUE(WriteFile(at_limit, ManyPageTiff(9000, 0x80)));
  EXPECT_EQ(count_(at_limit.c_str()), 9000);
  const std::string target = dir_.File("limit.pdf");
  EXPECT_EQ(Convert(at_limit, target, 9000, 0, "", 0, 0), 1);
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
}

// A name that is not valid UTF-8 names no file, even where the bytes name one on disk.
TEST_F(ResultCodesTest, SourceNamesThatAreNotUtf8) {
  const std::string png = ReadFile(png_);
  for (const char* name : {"bad\xFF.png", "bad\xC3(.tif", "bad\xED\xA0\x80.tif"}) {
    SCOPED_TRACE(name);
    const std::string source = dir_.File(name);
    ASSERT_TRUE(WriteFile(source, png));
    ASSERT_TRUE(FileExists(source));
    EXPECT_EQ(Convert(source, dir_.File("out.pdf"), 0, 0, "", 0, 0), 9001);
    EXPECT_EQ(count_(source.c_str()), 9001);
  }
  EXPECT_FALSE(FileExists(dir_.File("out.pdf")));
  // The same bytes under a valid name convert and count.
  const std::string good = dir_.File("g\xC3\xA9.tif");
  ASSERT_TRUE(WriteFile(good, png));
  EXPECT_EQ(count_(good.c_str()), 1);
  EXPECT_EQ(Convert(good, dir_.File("out.pdf"), 0, 0, "", 0, 0), 1);
}

// The page count follows what the conversion can read: a PNG whose image data do not inflate
// counts 0 (and its conversion answers 9007).
TEST_F(ResultCodesTest, CorruptPngCountsNoPage) {
  std::string png = ReadFile(png_);
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  png.replace(idat + 4, 6, std::string(6, '\xFF'));
  const std::string source = dir_.File("corrupt.tif");  // counted by content, whatever the name
  ASSERT_TRUE(WriteFile(source, png));
  EXPECT_EQ(count_(source.c_str()), 0);
  ASSERT_TRUE(WriteFile(dir_.File("corrupt.png"), png));
  EXPECT_EQ(Convert(dir_.File("corrupt.png"), dir_.File("corrupt.pdf"), 0, 0, "", 0, 0), 9007);
}

}  // namespace
