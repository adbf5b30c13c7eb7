// Counting the pages of image files by their content.
#include <gtest/gtest.h>

#include <string>

#include "firstpass/image_page_counter.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::RunCommand;
using test::ShellQuote;
using test::TempDir;
using test::WriteFile;

// Images are built with ImageMagick's convert, and files are then crafted from them. The crafted
// cases are a JPEG cut to 20 bytes, a BMP missing its last 10 bytes, a TIFF whose magic number is
// 43 instead of 42, an empty file, an EMF-like record, a PNG whose IHDR width is zeroed and a PNG
// whose compressed data is broken.
TEST(ImagePageCounterTest, CountsByContent) {
  TempDir dir;
  const std::string cd = "cd " + ShellQuote(dir.Path()) + " && ";
  // The commands are chained with &&, so the whole line exits 0 only if every step succeeds.
  // png_named.tif holds PNG bytes under a TIFF name.
  ASSERT_EQ(RunCommand(cd + tool::kConvert + " -size 5x4 xc:red a.png && " + tool::kConvert + " a.png a.jpg && " +
                            tool::kConvert + " a.png a.bmp && " + tool::kConvert + " a.png a.png a.png -compress lzw three.tif && " +
                            tool::kConvert + " a.png one.tif && " + tool::kConvert + " -delay 10 a.png a.png a.png anim.gif && "
                            "cp a.png png_named.tif"),
            0);
  const std::string jpeg = test::ReadFile(dir.File("a.jpg"));
  const std::string bmp = test::ReadFile(dir.File("a.bmp"));
  ASSERT_TRUE(WriteFile(dir.File("no_sof.jpg"), jpeg.substr(0, 20)));
  ASSERT_TRUE(WriteFile(dir.File("bmp_short.bmp"), bmp.substr(0, bmp.size() - 10)));
  ASSERT_TRUE(WriteFile(dir.File("not42.tif"), "II\x2B\x00\x08\x00\x00\x00\x00\x00"));
  ASSERT_TRUE(WriteFile(dir.File("empty.tif"), ""));
  ASSERT_TRUE(WriteFile(dir.File("emf.emf"), std::string(40, '\0') + " EMF" + std::string(60, '\0')));
  std::string zero_width = test::ReadFile(dir.File("a.png"));
  // In a PNG, offset 16 is the IHDR width: 8 bytes of signature, then 4 bytes of length and 4 of
  // chunk type. Zeroing those 4 bytes gives a width of 0.
  zero_width.replace(16, 4, std::string(4, '\0'));
  ASSERT_TRUE(WriteFile(dir.File("zero.png"), zero_width));
  // Image data that does not inflate: the header is sound, the picture cannot be read.
  std::string corrupt = test::ReadFile(dir.File("a.png"));
  const size_t idat = corrupt.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  // The six bytes right after the IDAT tag are the start of the chunk's compressed data, so
  // overwriting them leaves the IHDR header intact.
  corrupt.replace(idat + 4, 6, "\xFF\xFF\xFF\xFF\xFF\xFF");
  ASSERT_TRUE(WriteFile(dir.File("corrupt.png"), corrupt));

  // Pages are counted by content, not by name: the PNG named .tif counts 1, and a three-frame GIF
  // also counts 1. Unreadable, missing and empty inputs count 0.
  const std::pair<const char*, int> cases[] = {
      {"three.tif", 3}, {"one.tif", 1},       {"a.png", 1},         {"png_named.tif", 1}, {"a.jpg", 1},
      {"a.bmp", 1},     {"anim.gif", 1},      {"no_sof.jpg", 0},    {"bmp_short.bmp", 0}, {"not42.tif", 0},
      {"empty.tif", 0}, {"zero.png", 0},      {"corrupt.png", 0},      {"missing.tif", 0},   {"", 0},
      {"emf.emf", 0}};  // a metafile holds no countable page
  for (const auto& [name, count] : cases) EXPECT_EQ(CountImagePages(dir.File(name)), count) << name;
  // A folder path is not an image and counts 0.
  EXPECT_EQ(CountImagePages(dir.Path()), 0) << "a folder";
}

}  // namespace
}  // namespace kestrane
