// TIFF page -1 through the exports (dlopen of the built library): the whole file drawn by the
// GDI+ module beside the library into a picture of page 1's size, rendered with pdftocairo at
// 72 dpi against ImageMagick's decode of page 1 (strips, tiles, planes, bottom-up pictures);
// pictures the module cannot draw (a strip that cannot be decoded, a damaged size), which leave
// the page its background alone; and a copy of the library in a folder without the module,
// which gives a white page of the same size.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/library_exports.h"
#include "support/outside_tools.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

// Converts page -1 with border 0 and no paper, so that the page is the picture and one pixel
// one point.
int ConvertWhole(void* library, const std::string& source, const std::string& target) {
  return Conversion{.source = source, .target = target, .tiff_page = -1, .blue = "0"}.Run(library);
}

// A flipped copy of raw RGB pixels: upside down, mirrored, or both.
std::string Flipped(const std::string& rgb, int width, int height, bool vertically, bool horizontally) {
  std::string out(rgb.size(), '\0');
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int from_y = vertically ? height - 1 - y : y, from_x = horizontally ? width - 1 - x : x;
      out.replace((size_t(y) * width + x) * 3, 3, rgb, (size_t(from_y) * width + from_x) * 3, 3);
    }
  return out;
}

class TiffWholeConversionTest : public ::testing::Test {
 protected:
  std::string Make(const std::string& name, const std::string& arguments) {
    const std::string path = dir_.File(name);
    EXPECT_EQ(RunCommand(tool::kConvert + " " + arguments + " " + ShellQuote(path) + " >/dev/null 2>&1"), 0);
    return path;
  }
  // Page 1 is a 31 × 19 picture; page 2 is larger and plain green, so that drawing it shows.
  std::string Pages(const std::string& name, const std::string& page1) {
    return Make(name, "-size 31x19 -seed 5 plasma:fractal -alpha off " + page1 +
                          " -size 40x40 xc:#00FF00 -depth 8");
  }
  void ExpectClean(const std::string& pdf) {
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
  }
  // Converts `tiff` with page -1 into `pdf` and expects a clean file whose page, rendered at one
  // pixel a point, is ImageMagick's decode of page 1 (width × height), turned as given.
  void ExpectWholeConversionMatches(void* library, const std::string& tiff, const std::string& pdf, int width,
                                    int height, bool upside_down = false, bool mirrored = false) {
    ASSERT_EQ(ConvertWhole(library, tiff, pdf), 1);
    ExpectClean(pdf);
    int rendered_width = 0, rendered_height = 0, expected_width = 0, expected_height = 0;
    const std::string rendered = RenderPageRgb(pdf, 1, rendered_width, rendered_height);
    const std::string decoded = DecodeImageRgb(tiff, expected_width, expected_height);
    ASSERT_EQ(expected_width, width);
    ASSERT_EQ(expected_height, height);
    EXPECT_EQ(rendered_width, width);
    EXPECT_EQ(rendered_height, height);
    EXPECT_TRUE(rendered == Flipped(decoded, width, height, upside_down, mirrored))
        << "the picture differs from ImageMagick's page 1";
  }
  // Expects a clean file whose one page holds no image and is the background alone (yellow) at
  // the size a page without an image keeps (Letter), which readers draw without a word.
  void ExpectBackgroundPage(const std::string& pdf) {
    ExpectClean(pdf);
    std::string pages;
    ASSERT_EQ(RunCommand(tool::kQpdf + " --show-pages --with-images " + ShellQuote(pdf), &pages), 0);
    EXPECT_EQ(pages.find("images:"), std::string::npos) << pages;
    EXPECT_EQ(PdfRenderComplaints(pdf), "");
    int width = 0, height = 0;
    const std::string rendered = RenderPageRgb(pdf, 1, width, height);
    EXPECT_EQ(width, 612);
    EXPECT_EQ(height, 792);
    std::string yellow;
    for (size_t i = 0; i < size_t(width) * size_t(height); ++i) yellow += std::string("\xFF\xFF\0", 3);
    EXPECT_TRUE(rendered == yellow) << "the page is not its background alone";
  }
  // Expects a clean file whose page, rendered at one pixel a point, is white and width × height.
  void ExpectWhitePage(const std::string& pdf, int width, int height) {
    ExpectClean(pdf);
    int rendered_width = 0, rendered_height = 0;
    const std::string rendered = RenderPageRgb(pdf, 1, rendered_width, rendered_height);
    EXPECT_EQ(rendered_width, width);
    EXPECT_EQ(rendered_height, height);
    EXPECT_TRUE(rendered == std::string(size_t(width) * size_t(height) * 3, '\xFF')) << "the page is not white";
  }

  TempDir dir_;
};

TEST_F(TiffWholeConversionTest, DrawsPageOneThroughTheModule) {
  void* library = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const struct {
    const char* name;
    std::string page1;
    std::string compression;
  } cases[] = {
      {"rgb.tif", "-depth 8", "-compress none"},
      // Deflate is not read by the library's own TIFF pages; the module decodes it.
      {"rgb_zip.tif", "-depth 8", "-compress zip"},
      {"bw.tif", "-colorspace gray -threshold 50% -depth 1", "-compress group4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = Pages(c.name, c.page1 + " " + c.compression);
    ExpectWholeConversionMatches(library, tiff, dir_.File(std::string(c.name) + ".pdf"), 31, 19);
  }
  dlclose(library);
}

// The module decodes the picture as the 64-row bands need it, a strip or a row of tiles at a
// time: pictures taller than two bands, in strips and tiles that do not line up with the bands,
// with separate planes, and stored bottom-up (drawn upright, as libtiff turns them), come out as
// ImageMagick decodes page 1 (turned the same way).
TEST_F(TiffWholeConversionTest, DecodesStripsAndTilesBandByBand) {
  void* library = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const struct {
    const char* name;
    std::string layout;
    bool upside_down, mirrored;
  } cases[] = {
      {"strips3.tif", "-compress lzw -define tiff:rows-per-strip=3", false, false},
      {"strips50.tif", "-compress zip -define tiff:rows-per-strip=50", false, false},
      {"tiles.tif", "-compress zip -define tiff:tile-geometry=48x48", false, false},
      {"tile_planes.tif", "-compress lzw -define tiff:tile-geometry=32x16 -interlace plane", false, false},
      {"strip_planes.tif", "-compress none -define tiff:rows-per-strip=7 -interlace plane", false, false},
      {"bottom_up.tif", "-compress lzw -define tiff:rows-per-strip=5 -orient bottom-left", true, false},
      {"bottom_right_tiles.tif", "-compress zip -define tiff:tile-geometry=32x32 -orient bottom-right", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = Make(c.name, "-size 150x140 -seed 5 plasma:fractal -alpha off -depth 8 " + c.layout +
                                              " -size 40x40 xc:#00FF00");
    ExpectWholeConversionMatches(library, tiff, dir_.File(std::string(c.name) + ".pdf"), 150, 140, c.upside_down,
                                 c.mirrored);
  }
  dlclose(library);
}

// A strip taller than the module's decoding bands (256K pixels) is read a scanline at a time,
// never whole: pictures in one strip, in colour, mirrored, and of 1-bit grey, come out as
// ImageMagick decodes them.
TEST_F(TiffWholeConversionTest, ReadsOneStripScanlineByScanline) {
  void* library = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const struct {
    const char* name;
    std::string layout;
    bool mirrored;
  } cases[] = {
      {"one_strip.tif", "-compress lzw", false},
      {"one_strip_mirrored.tif", "-compress zip -orient top-right", true},
      {"one_strip_bw.tif", "-colorspace gray -threshold 50% -depth 1 -compress lzw", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tiff = Make(c.name, "-size 1030x300 -seed 5 plasma:fractal -alpha off -depth 8 " + c.layout +
                                              " -define tiff:rows-per-strip=300");
    ExpectWholeConversionMatches(library, tiff, dir_.File(std::string(c.name) + ".pdf"), 1030, 300, false,
                                 c.mirrored);
  }
  dlclose(library);
}

// A picture the module cannot draw puts nothing on the page: a strip that cannot be decoded,
// found only when its band is drawn, and a page size damaged in the header (a width of
// 2,424,832 pixels over 31 pixels of data) both leave the page its background alone, at the
// size of a page without an image, whatever size the header claims; the PDF is written and
// the conversion answers that the image could not be read.
TEST_F(TiffWholeConversionTest, PictureTheModuleCannotDrawLeavesTheBackground) {
  void* library = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const std::string strips = Make("broken.tif", "-size 150x140 -seed 5 plasma:fractal -alpha off -depth 8 -compress lzw "
                                                "-define tiff:rows-per-strip=10 -size 40x40 xc:#00FF00");
  size_t offset = 0, length = 0;
  ASSERT_TRUE(FindTiffStrip(strips, 9, offset, length));  // rows 90 to 99: the second band
  std::string bytes = ReadFile(strips);
  bytes.replace(offset, length, length, '\xFF');
  ASSERT_TRUE(WriteFile(strips, bytes));

  const std::string wide = Pages("wide.tif", "-depth 8 -compress none");
  bytes = ReadFile(wide);
  ASSERT_EQ(bytes.substr(0, 4), std::string("II*\0", 4));
  auto get = [&](size_t at, int size) {
    uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes.at(at + size_t(i)));
    return v;
  };
  const size_t directory = get(4, 4);
  size_t width_entry = 0;
  for (uint32_t i = 0; i < get(directory, 2); ++i)
    if (get(directory + 2 + 12 * i, 2) == 256) width_entry = directory + 2 + 12 * i;
  ASSERT_NE(width_entry, 0u);
  bytes.replace(width_entry + 2, 10, std::string("\x04\x00\x01\x00\x00\x00\x00\x00\x25\x00", 10));  // LONG 2,424,832
  ASSERT_TRUE(WriteFile(wide, bytes));

  for (const std::string& tiff : {strips, wide}) {
    SCOPED_TRACE(tiff);
    const std::string pdf = tiff + ".pdf";
    EXPECT_EQ(ConvertWhole(library, tiff, pdf), 9007);
    ExpectBackgroundPage(pdf);
  }
  dlclose(library);
}

// A copy of the library in a folder of its own finds no module beside it: the page is white,
// of page 1's size, and the conversion succeeds.
TEST_F(TiffWholeConversionTest, WhitePageWithoutTheModule) {
  const std::string copy = dir_.File("libkestrane.so");
  ASSERT_EQ(RunCommand("cp " + ShellQuote(KESTRANE_LIBRARY_PATH) + " " + ShellQuote(copy)), 0);
  void* library = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr);
  const std::string tiff = Pages("rgb.tif", "-depth 8 -compress none");
  const std::string pdf = dir_.File("white.pdf");
  EXPECT_EQ(ConvertWhole(library, tiff, pdf), 1);
  dlclose(library);
  ExpectWhitePage(pdf, 31, 19);
}

// A host that loads the library by a relative path and then changes its working folder still
// gets the module beside the library: the picture, not a white page.
TEST_F(TiffWholeConversionTest, LibraryLoadedByARelativePathFindsTheModule) {
  const std::string tiff = Pages("rgb.tif", "-depth 8 -compress none");
  const std::string pdf = dir_.File("relative.pdf");
  const std::filesystem::path library_path(KESTRANE_LIBRARY_PATH);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(library_path.parent_path().c_str()) != 0) _exit(2);
    void* library = dlopen(("./" + library_path.filename().string()).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library || chdir("/") != 0) _exit(3);
    _exit(ConvertWhole(library, tiff, pdf) == 1 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ExpectClean(pdf);
  int width = 0, height = 0, expected_width = 0, expected_height = 0;
  const std::string rendered = RenderPageRgb(pdf, 1, width, height);
  const std::string expected = DecodeImageRgb(tiff, expected_width, expected_height);
  EXPECT_TRUE(rendered == expected) << "the picture differs from ImageMagick's page 1";
}

}  // namespace
