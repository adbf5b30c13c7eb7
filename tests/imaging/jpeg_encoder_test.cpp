// The JPEG encoder: files it writes are baseline JPEG of the bitmap's size, decode (with
// ImageMagick) close to the source pixels in the right colours, and broken or oversized
// bitmaps end in an error with nothing written.
#include "imaging/raster/jpeg_encoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "imaging/raster/jpeg_image.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

struct Rgb {
  uint8_t r, g, b;
};

// A 24-bit bitmap (bytes blue, green, red) painted by `paint`.
TBitmap Make24(int32_t width, int32_t height, const std::function<Rgb(int, int)>& paint) {
  TBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.format = TPixelFormat::Bits24;
  EXPECT_TRUE(bitmap.Allocate());
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      const Rgb c = paint(x, y);
      uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      p[0] = c.b, p[1] = c.g, p[2] = c.r;
    }
  return bitmap;
}

// The frame header of a JPEG file: marker type (0xC0 ... 0xCF), size and component count.
struct Frame {
  int marker = 0, width = 0, height = 0, components = 0, precision = 0;
};

Frame FindFrame(const std::string& file) {
  Frame frame;
  size_t pos = 2;
  while (pos + 4 <= file.size() && static_cast<uint8_t>(file[pos]) == 0xFF) {
    const int marker = static_cast<uint8_t>(file[pos + 1]);
    const size_t length = static_cast<uint8_t>(file[pos + 2]) << 8 | static_cast<uint8_t>(file[pos + 3]);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC &&
        pos + 10 <= file.size()) {
      auto byte = [&](size_t i) { return static_cast<uint8_t>(file[pos + i]); };
      frame = {marker, byte(7) << 8 | byte(8), byte(5) << 8 | byte(6), byte(9), byte(4)};
      return frame;
    }
    pos += 2 + length;
  }
  return frame;
}

// The 8-bit quantisation tables of the file (DQT segments), by table number; a 16-bit table
// (not baseline) is left out.
std::map<int, std::vector<int>> QuantTables(const std::string& file) {
  std::map<int, std::vector<int>> tables;
  size_t pos = 2;
  while (pos + 4 <= file.size() && static_cast<uint8_t>(file[pos]) == 0xFF) {
    const int marker = static_cast<uint8_t>(file[pos + 1]);
    const size_t length = static_cast<uint8_t>(file[pos + 2]) << 8 | static_cast<uint8_t>(file[pos + 3]);
    if (marker == 0xDA) break;
    if (marker == 0xDB) {
      for (size_t at = pos + 4; at + 65 <= pos + 2 + length && at + 65 <= file.size(); at += 65) {
        const int info = static_cast<uint8_t>(file[at]);
        if (info >> 4 != 0) break;
        std::vector<int>& table = tables[info & 15];
        for (int i = 1; i <= 64; ++i) table.push_back(static_cast<uint8_t>(file[at + i]));
      }
    }
    pos += 2 + length;
  }
  return tables;
}

// Decodes the file with ImageMagick; answers the mean absolute difference per channel from the
// bitmap's pixels, or a large value when the decode fails or has another size.
double MeanDifference(const std::string& jpeg, const TBitmap& source, bool grey = false) {
  test::TempDir dir;
  const std::string path = dir.File("out.jpg");
  if (!test::WriteFile(path, jpeg)) return 1e9;
  int width = 0, height = 0;
  const std::string rgb = test::DecodeImageRgb(path, width, height);
  if (width != source.width || height != source.height || rgb.size() != size_t(width) * height * 3) return 1e9;
  double total = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint8_t* s = source.ScanLine(y) + 3 * x;
      const auto* d = reinterpret_cast<const uint8_t*>(rgb.data()) + (size_t(y) * width + x) * 3;
      const int expected[3] = {s[2], s[1], s[0]};
      for (int c = 0; c < 3; ++c) {
        const int want = grey ? (299 * expected[0] + 587 * expected[1] + 114 * expected[2]) / 1000 : expected[c];
        total += std::abs(want - d[c]);
      }
    }
  return total / (double(width) * height * 3);
}

std::string Save(TPDFJPEGImage& image) {
  TMemoryStream stream;
  image.SaveToStream(stream);
  return stream.TakeData();
}

TEST(JpegEncoder, BitmapsBecomeBaselineFilesThatDecodeClose) {
  struct Case {
    const char* name;
    TBitmap bitmap;
  };
  const Case cases[] = {
      {"gradient", Make24(64, 48, [](int x, int y) { return Rgb{uint8_t(x * 4), uint8_t(y * 5), uint8_t(128)}; })},
      {"odd size", Make24(17, 5, [](int x, int y) { return Rgb{uint8_t(x * 8), 200, uint8_t(y * 20)}; })},
      {"one pixel", Make24(1, 1, [](int, int) { return Rgb{10, 200, 90}; })},
      {"two by two", Make24(2, 2, [](int, int) { return Rgb{50, 100, 150}; })},
      {"white", Make24(9, 7, [](int, int) { return Rgb{255, 255, 255}; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFJPEGImage image;
    EXPECT_EQ(image.CompressionQuality(), 90);
    image.Assign(c.bitmap);
    const std::string file = Save(image);
    ASSERT_GE(file.size(), 4u);
    EXPECT_EQ(file.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(file.substr(file.size() - 2), "\xFF\xD9");
    const Frame frame = FindFrame(file);
    EXPECT_EQ(frame.marker, 0xC0);
    EXPECT_EQ(frame.width, c.bitmap.width);
    EXPECT_EQ(frame.height, c.bitmap.height);
    EXPECT_EQ(frame.components, 3);
    EXPECT_EQ(frame.precision, 8);
    // Quality 90 scales the standard tables to a fifth: their first entries 16 and 17 become 3.
    const auto tables = QuantTables(file);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at(0)[0], 3);
    EXPECT_EQ(tables.at(1)[0], 3);
    EXPECT_EQ(tables.at(1)[63], 20);  // 99 at a fifth
    EXPECT_LT(MeanDifference(file, c.bitmap), 3.0);
    // The pass-through reader takes the file as it stands.
    TJPEGHeaderInfo info;
    EXPECT_TRUE(ParseJPEGHeader(file, info));
    const auto data = image.CompressedData();
    EXPECT_EQ(data->jpeg_width, c.bitmap.width);
    EXPECT_EQ(data->jpeg_height, c.bitmap.height);
  }
}

TEST(JpegEncoder, PrimaryColoursKeepTheirChannels) {
  // The bitmap's bytes are blue, green, red: a swapped order would turn red into blue.
  const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
  for (const Rgb colour : colours) {
    SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
    const TBitmap bitmap = Make24(16, 16, [&](int, int) { return colour; });
    std::string file;
    ASSERT_TRUE(EncodeBitmapAsJPEG(bitmap, file));
    EXPECT_LT(MeanDifference(file, bitmap), 4.0);
  }
}

TEST(JpegEncoder, PaletteBitmapsAreCompressedInColour) {
  // One bit a pixel, a red and blue palette, a checker pattern of 8 x 8 blocks.
  TBitmap bitmap;
  bitmap.width = 16;
  bitmap.height = 16;
  bitmap.format = TPixelFormat::Bits1;
  bitmap.palette = {{255, 0, 0}, {0, 0, 255}};
  ASSERT_TRUE(bitmap.Allocate());
  for (int y = 0; y < 16; ++y) bitmap.ScanLine(y)[0] = y < 8 ? 0xFF : 0x00;
  TPDFJPEGImage image;
  image.Assign(bitmap);
  const std::string file = Save(image);
  EXPECT_EQ(FindFrame(file).components, 3);
  TBitmap expected = bitmap;
  ASSERT_TRUE(expected.ConvertTo24Bits());
  EXPECT_LT(MeanDifference(file, expected), 10.0);  // ringing at the sharp red-blue edge
}

TEST(JpegEncoder, GreyOutputHasOneComponent) {
  const TBitmap bitmap = Make24(20, 10, [](int x, int y) { return Rgb{uint8_t(x * 12), uint8_t(y * 25), 40}; });
  TPDFJPEGImage image;
  image.SetGrayscaleOutput(true);
  image.Assign(bitmap);
  const std::string file = Save(image);
  const Frame frame = FindFrame(file);
  EXPECT_EQ(frame.marker, 0xC0);
  EXPECT_EQ(frame.components, 1);
  EXPECT_TRUE(image.CompressedData()->jpeg_grayscale);
  EXPECT_LT(MeanDifference(file, bitmap, true), 4.0);
}

TEST(JpegEncoder, SecondSaveWritesTheSameBytesWithoutCompressingAgain) {
  TPDFJPEGImage image;
  image.Assign(Make24(8, 8, [](int x, int y) { return Rgb{uint8_t(x * 30), uint8_t(y * 30), 0}; }));
  TMemoryStream stream;
  image.SaveToStream(stream);
  const auto first = image.CompressedData();
  const std::string once = stream.Data();
  image.SaveToStream(stream);
  EXPECT_EQ(image.CompressedData(), first);
  EXPECT_EQ(stream.Data(), once + once);

  // A second encoder assigned from the first shares its compressed form.
  TPDFJPEGImage copy;
  copy.Assign(image);
  EXPECT_EQ(Save(copy), once);

  // A new bitmap drops the compressed form.
  image.Assign(Make24(3, 3, [](int, int) { return Rgb{1, 2, 3}; }));
  EXPECT_NE(image.CompressedData(), first);
  EXPECT_EQ(FindFrame(Save(image)).width, 3);
}

TEST(JpegEncoder, EmptyAndBrokenBitmapsWriteNothing) {
  // No bitmap, or no pixels: nothing to compress, an empty file.
  TPDFJPEGImage none;
  EXPECT_EQ(Save(none), "");
  TPDFJPEGImage empty;
  empty.Assign(TBitmap{});
  EXPECT_EQ(Save(empty), "");
  std::string out = "old";
  EXPECT_FALSE(EncodeBitmapAsJPEG(TBitmap{}, out));
  EXPECT_EQ(out, "");

  // Bitmaps that cannot be compressed raise, and the stream keeps what it held.
  TBitmap huge;  // above 2^28 pixels, no pixel data
  huge.width = 20000, huge.height = 20000, huge.format = TPixelFormat::Bits24;
  TBitmap short_data = Make24(4, 4, [](int, int) { return Rgb{}; });
  short_data.bits.resize(10);
  TBitmap device;
  device.width = 2, device.height = 2, device.bits.assign(64, '\0');
  TBitmap negative = Make24(2, 2, [](int, int) { return Rgb{}; });
  negative.height = -2;
  // Wider than the library's limit of 65500 pixels: the library itself reports the error.
  const TBitmap too_wide = Make24(65501, 1, [](int, int) { return Rgb{}; });
  const struct {
    const char* name;
    const TBitmap* bitmap;
  } cases[] = {{"huge", &huge}, {"short data", &short_data}, {"device", &device}, {"negative", &negative},
               {"too wide", &too_wide}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPDFJPEGImage image;
    image.Assign(*c.bitmap);
    TMemoryStream stream("keep");
    stream.Seek(0, SeekOrigin::End);
    EXPECT_THROW(image.SaveToStream(stream), EJPEGError);
    EXPECT_EQ(stream.Data(), "keep");
    out = "old";
    EXPECT_FALSE(EncodeBitmapAsJPEG(*c.bitmap, out));
    EXPECT_EQ(out, "");
  }
}

TEST(JpegEncoder, ScreenDepthIsRecordedAtLoad) {
  // The fixed screen stand-in has 24 bits a pixel.
  EXPECT_FALSE(JPEGScreenHasFewColours());
}

}  // namespace
}  // namespace kestrane
