// BMP conversions through the exports, as a host program calls them (dlopen of the built
// library): files written by ImageMagick and built by hand, converted with and without image
// compression, must render exactly like ImageMagick's own decode; broken files give no image.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "support/bmp_builder.h"
#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

// A conversion with a yellow background, centred, no border, no encryption.
int Convert(const std::string& source, const std::string& target, int compress) {
  // Only the source, target, blue component and compression are set here; every other Conversion
  // field keeps its default, and Run answers the export's status, which the tests compare with 1
  // for success.
  return Conversion{.source = source, .target = target, .blue = "0", .compress = compress}.Run();
}

// Each test gets a fresh temporary directory in dir_, holding the two PNG sources that Magick
// reads from it.
class BmpConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The built library must load before any export is called; a failed ASSERT in SetUp stops the
    // test body from running.
    ASSERT_NE(LoadVorlenta(), nullptr);
    // The fixed seed makes the plasma picture the same on every run; 37 is odd, so a 24-bit row of
    // 111 bytes is padded to 112.
    ASSERT_EQ(RunCommand(tool::kConvert + " -size 37x23 -seed 5 plasma:fractal " + ShellQuote(dir_.File("base.png"))), 0);
    // The 20x256 gradient rotated by 90 degrees becomes a 256 x 20 grey ramp, the source of the
    // 256-colour case expected as /DeviceGray.
    ASSERT_EQ(RunCommand(tool::kConvert + " -size 20x256 gradient: -rotate 90 " + ShellQuote(dir_.File("ramp.png"))), 0);
  }
  // ImageMagick writes the source picture into a .BMP file; the options end in the format prefix.
  std::string Magick(const std::string& name, const std::string& source, const std::string& options) {
    const std::string path = dir_.File(name + ".BMP");
    // EXPECT rather than ASSERT, since gtest's ASSERT macros only work in functions returning
    // void; the path is returned even when ImageMagick failed, and the later decode then fails on
    // it.
    EXPECT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(dir_.File(source)) + " " + options + ShellQuote(path)), 0)
        << name;
    return path;
  }
  std::string Built(const std::string& name, const BmpSpec& spec) {
    const std::string path = dir_.File(name + ".BMP");
    EXPECT_TRUE(WriteFile(path, BuildBmp(spec)));
    return path;
  }
  TempDir dir_;
};

// Byte i is (i * 37 + salt * 11) & 0xFF, so with salt 1 the bytes run 11, 48, 85; callers pass the
// padded row length, e.g. 24 for seven 24-bit pixels (21 bytes rounded up to a multiple of four).
std::string Pattern(int bytes_per_row, int rows, int salt) {
  std::string out;
  for (int i = 0; i < bytes_per_row * rows; ++i) out.push_back(static_cast<char>((i * 37 + salt * 11) & 0xFF));
  return out;
}

TEST_F(BmpConversionTest, PicturesMatchImageMagicksDecode) {
  std::vector<uint32_t> palette16;
  // Sixteen distinct colours: i = 1 gives 0x0F0B07 and i = 15 gives 0xE1A569, so the mask changes
  // none of them.
  for (uint32_t i = 0; i < 16; ++i) palette16.push_back(i * 0x0F0B07 & 0xFFFFFF);
  const struct {
    std::string file;
    const char* expect;  // text the PDF holds
    bool both = false;   // converted with and without compression; else alternately one of them
  } cases[] = {
      {Magick("pal8", "base.png", "+dither -colors 250 -compress None BMP3:"), "/DeviceRGB"},
      {Magick("pal8v5", "base.png", "+dither -colors 250 -compress RLE BMP:"), "/DeviceRGB"},
      {Magick("pal4", "base.png", "+dither -colors 16 -compress None BMP3:"), "/DeviceRGB"},
      {Magick("bilevel", "base.png", "-threshold 50% +dither -colors 2 BMP3:"), "/BitsPerComponent 1", true},
      {Magick("two", "base.png", "+dither -colors 2 -compress None BMP3:"), "/DeviceRGB"},
      {Magick("grey24", "base.png", "-type Grayscale BMP3:"), "/DeviceRGB"},
      {Magick("ramp", "ramp.png", "+dither -colors 256 -compress None BMP3:"), "/DeviceGray", true},
      {Magick("rgb24v5", "base.png", "-type TrueColor BMP:"), "/DeviceRGB"},
      {Magick("rgba32", "base.png", "-type TrueColorAlpha BMP:"), "/DeviceRGB"},
      {Built("topdown", {.width = 7, .height = -5, .bit_count = 24, .pixels = Pattern(24, 5, 1)}), "/DeviceRGB"},
      {Built("rle4", {.width = 7, .height = 3, .bit_count = 4, .compression = 2, .palette = palette16,
                      .pixels = std::string("\x05\x1F\x02\x23\x00\x00\x00\x03\x23\x40\x00\x00\x00\x02\x02\x00\x05\xAB\x00\x01", 20)}),
       "/DeviceRGB"},
      {Built("bits565", {.width = 5, .height = 4, .bit_count = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x1F},
                         .pixels = Pattern(12, 4, 2)}),
       "/DeviceRGB"},
      {Built("whiteblack", {.width = 13, .height = 3, .bit_count = 1, .palette = {0xFFFFFF, 0},
                            .pixels = Pattern(4, 3, 3)}),
       "/Decode [ 1 0 ]"},
  };
  // Flipped before each case, so the first case is converted compressed, the second uncompressed
  // and so on, unless both is set.
  int alternate = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    alternate = 1 - alternate;
    int width = 0, height = 0;
    // ImageMagick's decode of the BMP is the reference; its size and pixels are what the converted
    // page must reproduce.
    const std::string expected = DecodeImageRgb(c.file, width, height);
    ASSERT_FALSE(expected.empty());
    for (int compress : {0, 1}) {
      if (!c.both && compress != alternate) continue;
      SCOPED_TRACE(compress);
      // Every conversion writes the same out.pdf, overwriting the previous one.
      const std::string target = dir_.File("out.pdf");
      ASSERT_EQ(Convert(c.file, target, compress), 1);
      std::string report;
      EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
      int w = 0, h = 0;
      const std::string rendered = RenderPageRgb(target, 1, w, h);
      // Sizes are asserted first, so a mismatch in them is reported as such rather than as
      // differing pixels.
      ASSERT_EQ(w, width);
      ASSERT_EQ(h, height);
      // Wrapped in EXPECT_TRUE so that a failure prints a short message instead of both pixel
      // buffers.
      EXPECT_TRUE(rendered == expected) << "the rendered page differs from the decoded file";
      const std::string pdf = ReadFile(target);
      EXPECT_NE(pdf.find(c.expect), std::string::npos);
      // /FlateDecode must appear exactly when compression was asked for.
      EXPECT_EQ(pdf.find("/FlateDecode") != std::string::npos, compress == 1);
    }
  }
}

TEST_F(BmpConversionTest, BrokenFilesGiveNoImage) {
  const std::string rle = ReadFile(Magick("rle8", "base.png", "+dither -colors 250 -compress RLE BMP3:"));
  const std::string rgb = ReadFile(Magick("rgb24", "base.png", "-type TrueColor BMP3:"));
  // Takes the file by value and overwrites bytes.size() bytes at the offset, so the length stays
  // the same and rle and rgb are left untouched.
  auto patched = [](std::string file, size_t at, std::string bytes) { return file.replace(at, bytes.size(), bytes); };
  // Bytes 10 and 11 are the low half of the little-endian pixel data offset in the BMP file
  // header, so rle_start points at the first run-length pair.
  const size_t rle_start = static_cast<uint8_t>(rle[10]) | static_cast<uint8_t>(rle[11]) << 8;
  // Offsets 18, 22 and 46 are the header's width, height and colours-used fields; the patch at
  // rle_start turns the first run's count into 0xFF, more than a 37-pixel row holds.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"truncated pixels", rgb.substr(0, rgb.size() / 2)},
      {"truncated run-length data", rle.substr(0, rle.size() - 40)},
      {"truncated header", rgb.substr(0, 30)},
      {"pixel offset past the end", patched(rgb, 10, std::string("\xFF\xFF\x00\x00", 4))},
      {"huge width", patched(rgb, 18, std::string("\xFF\xFF\xFF\x7F", 4))},
      {"height beyond the data", patched(rgb, 22, std::string("\x00\x00\x01\x00", 4))},
      {"run past the row", patched(rle, rle_start, std::string("\xFF\x01", 2))},
      {"palette count beyond 256", patched(rle, 46, std::string("\x01\x01\x00\x00", 4))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir_.File("broken.BMP");
    const std::string target = dir_.File("broken.pdf");
    ASSERT_TRUE(WriteFile(source, c.file));
    // Every broken file must be rejected with the same status, and whatever is left at the target
    // must still pass qpdf's check.
    ASSERT_EQ(Convert(source, target, 1), 9007);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
  }
}

}  // namespace
