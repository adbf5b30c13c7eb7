// PNG and GIF conversions through the exports, as a host program calls them (dlopen of the
// built library): the rendered page (pdftocairo at 72 dpi, one pixel a point) against
// ImageMagick's decode of the file, qpdf's check of every PDF, and broken files made by
// mutating real ones, which give a page without its image (9007) and never a crash.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/gif_builder.h"
#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

// Converts with no border, no paper and a yellow background: the page is the image's size.
int Convert(const std::string& source, const std::string& target, int compress = 0) {
  return Conversion{.source = source,
                    .target = target,
                    .title = "t",
                    .author = "a",
                    .subject = "s",
                    .keywords = "k",
                    .blue = "0",
                    .compress = compress,
                    .master_password = "owner",
                    .user_password = "user"}
      .Run();
}

// The largest difference of any sample; -1 when the sizes differ.
int MaxDifference(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return -1;
  int most = 0;
  for (size_t i = 0; i < a.size(); ++i)
    most = std::max(most, std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))));
  return most;
}

class PngGifConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(LoadVorlenta(), nullptr);
    target_ = dir_.File("out.pdf");
  }
  // Converts `file` and compares the rendered page with ImageMagick's picture of `reference`
  // (made by the given options), sample by sample within `tolerance`; the conversion answers
  // `result`.
  void ExpectPicture(const std::string& file, const std::string& reference_options, int tolerance, int result = 1) {
    ASSERT_EQ(Convert(file, target_, 1), result);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target_, &report)) << report;
    const std::string reference = dir_.File("expected.ppm");
    ASSERT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(file) + " " + reference_options + " -depth 8 " +
                         ShellQuote(reference)),
              0);
    int w = 0, h = 0, rw = 0, rh = 0;
    const std::string expected = DecodeImageRgb(reference, w, h);
    const std::string rendered = RenderPageRgb(target_, 1, rw, rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    const int difference = MaxDifference(expected, rendered);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, tolerance);
  }
  void ExpectNoImage(const std::string& file) {
    ASSERT_EQ(Convert(file, target_), 9007);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target_, &report)) << report;
  }
  std::string Make(const std::string& name, const std::string& options) {
    const std::string file = dir_.File(name);
    EXPECT_EQ(RunCommand(tool::kConvert + " " + options + " " + ShellQuote(file)), 0);
    return file;
  }

  TempDir dir_;
  std::string target_;
};

// Lossless and opaque pictures match exactly (16-bit samples within one step of 8 bits);
// alpha and tRNS transparency are not applied, so the page shows the stored colours.
TEST_F(PngGifConversionTest, PngPicturesMatchTheFile) {
  struct Case {
    const char* name;
    const char* options;
    int tolerance;
  };
  const Case cases[] = {
      {"grey1", "-colorspace gray -define png:color-type=0 -define png:bit-depth=1", 0},
      {"grey8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8", 0},
      {"grey16", "-colorspace gray -define png:color-type=0 -define png:bit-depth=16", 1},
      {"rgb8", "-define png:color-type=2 -define png:bit-depth=8", 0},
      {"rgb16", "-define png:color-type=2 -define png:bit-depth=16", 1},
      {"palette", "-colors 30 -define png:color-type=3", 0},
      {"rgba", "-alpha set -channel A -fx j/h +channel -depth 8 -define png:color-type=6", 0},
      {"trns", "-colors 12 -fill '#102030' -draw 'point 1,1' -transparent '#102030' -define png:color-type=3", 0},
      {"interlaced", "-define png:color-type=2 -define png:bit-depth=8 -interlace PNG", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string png =
        Make(std::string(c.name) + ".png", "-seed 9 -size 23x13 plasma: " + std::string(c.options));
    ExpectPicture(png, "-alpha off", c.tolerance);
  }
}

// A GIF is the composite of its frames, exactly as ImageMagick coalesces opaque frames.
TEST_F(PngGifConversionTest, GifPicturesMatchTheFile) {
  struct Case {
    const char* name;
    const char* options;
    const char* reference;
  };
  const Case cases[] = {
      {"single", "-seed 2 -size 31x19 plasma: -colors 100", ""},
      {"interlaced", "-seed 2 -size 31x19 plasma: -colors 100 -interlace GIF", ""},
      {"animated",
       "-seed 2 -size 31x19 plasma: \\( -size 10x6 xc:blue -repage +4+5 \\) "
       "\\( -seed 3 -size 12x12 plasma: -repage +25+10 \\) -set dispose none",
       "-coalesce -delete 0--2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string gif = Make(std::string(c.name) + ".gif", c.options);
    ExpectPicture(gif, c.reference, 0);
  }
}

// The position of the LZW code size byte of the first image block.
size_t FirstImageData(const std::string& gif) {
  size_t at = 13;
  if (static_cast<unsigned char>(gif[10]) & 0x80) at += 3 * (size_t{2} << (gif[10] & 7));
  while (at < gif.size() && gif[at] == '!') {  // extensions: label, then sub-blocks
    at += 2;
    while (at < gif.size() && gif[at] != 0) at += 1 + static_cast<unsigned char>(gif[at]);
    ++at;
  }
  if (at >= gif.size() || gif[at] != ',') return std::string::npos;
  const unsigned char packed = static_cast<unsigned char>(gif[at + 9]);
  return at + 10 + ((packed & 0x80) ? 3 * (size_t{2} << (packed & 7)) : 0);
}

TEST_F(PngGifConversionTest, BrokenFilesGiveNoImage) {
  const std::string png = ReadFile(Make("good.png", "-seed 1 -size 40x30 plasma: -define png:color-type=2"));
  const std::string gif = ReadFile(Make("good.gif", "-seed 1 -size 40x30 plasma: -colors 64"));
  ASSERT_GT(png.size(), 100u);
  ASSERT_GT(gif.size(), 100u);
  const size_t idat = png.find("IDAT") - 4;

  std::string png_huge = png;  // IHDR of 2^31 - 1 x 2^31 - 1 pixels (the CRC is not checked)
  png_huge.replace(16, 8, "\x7F\xFF\xFF\xFF\x7F\xFF\xFF\xFF");
  std::string png_bad_length = png;
  png_bad_length.replace(idat, 4, "\x7F\xFF\xFF\xF0");
  std::string png_garbage = png;
  for (size_t i = idat + 10; i < idat + 60; ++i) png_garbage[i] = static_cast<char>(i * 113);
  std::string gif_huge = gif;  // a logical screen of 65535 x 65535
  gif_huge.replace(6, 4, "\xFF\xFF\xFF\xFF");
  const size_t gif_data = FirstImageData(gif);
  ASSERT_LT(gif_data + 40, gif.size());
  const size_t descriptor = gif_data - 10;
  ASSERT_EQ(gif[descriptor], ',');
  std::string gif_packed = gif;  // a local table of 256 entries takes the image data
  gif_packed[descriptor + 9] = '\x87';
  std::string gif_off_screen = gif;  // the frame's left edge at the screen's right edge
  gif_off_screen.replace(descriptor + 1, 2, gif.substr(6, 2));

  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"truncated.png", png.substr(0, png.size() / 2)},
      {"header-only.png", png.substr(0, 40)},
      {"huge.png", png_huge},
      {"bad-length.png", png_bad_length},
      {"garbage.png", png_garbage},
      {"truncated.gif", gif.substr(0, 13 + 3 * 64)},  // header, screen and table only
      {"huge.gif", gif_huge},
      {"bad-version.gif", "GIF88a" + gif.substr(6)},
      {"cut-in-descriptor.gif", gif.substr(0, descriptor + 6)},
      {"cut-after-descriptor.gif", gif.substr(0, gif_data + 1)},
      {"cut-in-data.gif", gif.substr(0, gif_data + 30)},
      {"corrupt-packed-field.gif", gif_packed},
      {"off-screen.gif", gif_off_screen},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    ASSERT_TRUE(WriteFile(file, c.bytes));
    ExpectNoImage(file);
    EXPECT_EQ(PdfRenderComplaints(target_), "");
  }
}

// A GIF that ends without its trailer, or without the terminator of its data too, after whole
// image data is drawn in full, as readers draw it. Without the terminator the file ends inside
// the frame, which may have lost what followed it: that answers 9007.
TEST_F(PngGifConversionTest, GifWithoutItsEndStillConverts) {
  const std::string gif = ReadFile(Make("good.gif", "-seed 1 -size 40x30 plasma: -colors 64"));
  ASSERT_EQ(gif.substr(gif.size() - 2), std::string("\0;", 2));
  for (size_t cut : {1, 2}) {
    SCOPED_TRACE(cut);
    const std::string file = dir_.File("end" + std::to_string(cut) + ".gif");
    ASSERT_TRUE(WriteFile(file, gif.substr(0, gif.size() - cut)));
    ExpectPicture(file, "", 0, cut == 1 ? 1 : 9007);
  }
}

// A frame is whole once the rows the screen shows are decoded; a file that ends in its rows
// below the screen has lost the frames after it. Screen 8 x 4, global table white and red, a
// white frame of 8 x 64 and a red one over the screen: the file cut halfway through the white
// frame's image data shows the white picture drawn so far and answers 9007.
TEST_F(PngGifConversionTest, GifCutBelowTheScreenShowsThePictureSoFar) {
  auto word = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; };
  auto frame = [&](int height, int colour) {
    const std::string data = OneColourLzw(colour, 8 * height);  // one sub-block
    return "," + word(0) + word(0) + word(8) + word(height) + std::string("\0\x02", 2) +
           static_cast<char>(data.size()) + data + '\0';
  };
  const std::string header = "GIF89a" + word(8) + word(4) + std::string("\x80\0\0\xFF\xFF\xFF\xFF\0\0", 9);
  const std::string white = frame(64, 0);
  const std::string gif = header + white + frame(4, 1) + ";";
  const size_t white_data = header.size() + 12;
  const struct {
    const char* name;
    std::string bytes;
    int result;
    const char* colour;  // of every pixel
  } cases[] = {
      {"whole.gif", gif, 1, "\xFF\0\0"},
      {"cut.gif", gif.substr(0, white_data + (white.size() - 13) / 2), 9007, "\xFF\xFF\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    ASSERT_TRUE(WriteFile(file, c.bytes));
    ASSERT_EQ(Convert(file, target_), c.result);
    int w = 0, h = 0;
    const std::string rendered = RenderCheckedPage(target_, w, h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 4);
    std::string expected;
    for (int i = 0; i < w * h; ++i) expected += std::string(c.colour, 3);
    EXPECT_TRUE(rendered == expected) << "the page does not show the picture drawn";
  }
}

// An ImageMagick animation cut three bytes into its second frame's graphic control extension
// (its introducer, label and size) has lost the frames after it: the page shows the first
// frame and the conversion answers 9007. Cut right after that extension, the file only lacks
// what follows and answers 1 with the same page.
TEST_F(PngGifConversionTest, GifCutInsideAnExtensionShowsThePictureSoFar) {
  const std::string whole = Make("animated.gif",
                                 "-delay 10 -seed 2 -size 31x19 plasma: \\( -size 10x6 xc:blue -repage +4+5 \\) "
                                 "\\( -seed 3 -size 12x12 plasma: -repage +25+10 \\) -set dispose none -loop 0");
  const std::string gif = ReadFile(whole);
  size_t control = FirstImageData(gif) + 1;  // the first frame's first sub-block
  while (control < gif.size() && gif[control] != 0) control += 1 + static_cast<unsigned char>(gif[control]);
  ++control;  // past its terminator
  ASSERT_EQ(gif.substr(control, 3), std::string("!\xF9\x04"));
  int w = 0, h = 0;
  const std::string first_frame = DecodeImageRgb(whole, w, h);  // the screen's size
  ASSERT_EQ(w, 31);
  ASSERT_EQ(h, 19);
  const struct {
    const char* name;
    size_t length;
    int result;
  } cases[] = {{"cut-in-control.gif", control + 3, 9007}, {"cut-after-control.gif", control + 8, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    ASSERT_TRUE(WriteFile(file, gif.substr(0, c.length)));
    ASSERT_EQ(Convert(file, target_), c.result);
    int rw = 0, rh = 0;
    const std::string rendered = RenderCheckedPage(target_, rw, rh);
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    EXPECT_TRUE(rendered == first_frame) << "the page does not show the first frame";
  }
}

// All frames of a GIF together decode at most 2^30 colour indices, 1,024 frames of
// 1024 x 1024: a longer animation shows the frames within the limit and answers 9007. (The
// screen is a strip of the frames' left edge, which spares painting a gigapixel under the
// sanitizers; the frames decode in full all the same.)
TEST_F(PngGifConversionTest, LongGifAnimationShowsTheFramesWithinTheDecodeLimit) {
  std::vector<int> colours(1025, 0);  // red, then green as the last frame within the limit
  colours[1023] = 1;
  colours[1024] = 2;  // blue, beyond it
  const std::string file = dir_.File("long.gif");
  ASSERT_TRUE(WriteFile(file, OneColourFramesGif(16, 1024, colours)));
  ASSERT_EQ(Convert(file, target_), 9007);
  int w = 0, h = 0;
  const std::string rendered = RenderCheckedPage(target_, w, h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 1024);
  std::string green;
  for (int i = 0; i < w * h; ++i) green += std::string("\0\xFF\0", 3);
  EXPECT_TRUE(rendered == green) << "the page does not show the 1,024th frame";
}

// LZW data cannot be told from garbage: a GIF whose image data are garbage decodes to some
// picture, or to too few pixels (then 9007), and never crashes.
TEST_F(PngGifConversionTest, GifWithGarbageDataStillConverts) {
  const std::string gif = ReadFile(Make("good.gif", "-seed 1 -size 40x30 plasma: -colors 64"));
  const size_t data = FirstImageData(gif);
  ASSERT_LT(data + 40, gif.size());
  std::string garbage = gif;
  for (size_t i = data + 1; i < gif.size() - 2; ++i)
    if ((i - data - 1) % 256 != 0) garbage[i] = static_cast<char>(i * 151 + 7);  // keep the sub-block sizes
  const std::string file = dir_.File("odd.gif");
  ASSERT_TRUE(WriteFile(file, garbage));
  const int result = Convert(file, target_);
  EXPECT_TRUE(result == 1 || result == 9007) << result;
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(target_, &report)) << report;
}

}  // namespace
