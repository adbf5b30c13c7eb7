// Bitmaps stored as image samples: the colour space, bits and decode array each pixel format
// and palette leads to, the samples themselves, and Flate compression only when asked for.
#include "imaging/raster/bitmap_samples.h"

#include <gtest/gtest.h>

#include "codecs/flate.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "engine/pdf_image.h"
#include "engine/pdf_ind_obj.h"

namespace kestrane {
namespace {

// Each int is narrowed to one char, so values from 128 to 255 give their bytes.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// Make checks that the data fills height rows of RowBytes each. In the cases below, every row is
// padded to a multiple of four bytes: a 10-pixel 1-bit row and a 2-pixel 8-bit row each take 4
// bytes.
TBitmap Make(TPixelFormat format, int32_t width, int32_t height, std::string bits,
             std::vector<TPaletteEntry> palette = {}) {
  TBitmap bitmap;
  bitmap.format = format;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bits = std::move(bits);
  bitmap.palette = std::move(palette);
  EXPECT_EQ(static_cast<int64_t>(bitmap.bits.size()), bitmap.RowBytes() * height);
  return bitmap;
}

// Entry i is grey i,i,i, so 256 entries form the identity grey palette.
std::vector<TPaletteEntry> GreyRamp(size_t count) {
  std::vector<TPaletteEntry> palette;
  for (size_t i = 0; i < count; ++i) palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
  return palette;
}

// When built is false, LoadFromBitmap refused the bitmap and the other fields stay empty.
struct Stored {
  bool built = false;
  std::string dictionary;  // the XObject dictionary as PDF text
  std::string data;        // the stream data as held
  uint8_t image_type = 0;
};

Stored Store(TBitmap bitmap, const TBitmapPageKind* page = nullptr, bool grey = false, int compress = 0) {
  // Each call uses a fresh document, so image references from different calls never collide.
  TPDFDocument document;
  document.NewDocument();
  TPDFImage image(&document.Store(), "Im1");
  image.compress_images = compress;
  Stored stored;
  stored.built = LoadFromBitmap(image, bitmap, page, grey);
  if (!stored.built) {
    EXPECT_EQ(image.reference, nullptr);
    return stored;
  }
  EXPECT_NE(image.reference, nullptr);
  // One line, without the /Length the store puts first.
  std::string text = image.dictionary->ToText();
  const size_t length = text.find("/Length ");
  // The /Length line is erased through its newline, and the remaining newlines become blanks, so
  // the text matches the one-line form that Dictionary() builds.
  if (length != std::string::npos) text.erase(length, text.find('\n', length) + 1 - length);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  for (char& c : text)
    if (c == '\n') c = ' ';
  stored.dictionary = text;
  // The stream is read back through the image's reference, and its raw data is kept as stored,
  // still compressed when a filter was applied.
  auto* stream =
      As<TPDFStream>(document.ResolveReference(image.reference->RefNumber(), image.reference->RefGeneration()));
  EXPECT_NE(stream, nullptr);
  if (stream) stored.data = stream->GetRawData();
  stored.image_type = image.image_type;
  return stored;
}

// Builds the expected dictionary with the keys in the order the store writes them.
std::string Dictionary(int width, int height, const std::string& rest) {
  return "<< /Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " + std::to_string(height) +
         " " + rest + " >>";
}

TEST(BitmapSamples, FormatsAndPalettes) {
  std::vector<TPaletteEntry> changed = GreyRamp(256);
  changed[1] = {1, 1, 2};
  const TPaletteEntry black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0};
  const TBitmapPageKind black_is_zero{1, true}, white_is_zero{0, false}, separated{5, false};
  // A 1-bit row 10 pixels wide: 2 bytes of samples, the padding bits as held.
  const std::string one_bit = Bytes({0xA5, 0xC3, 0, 0});
  const struct {
    const char* what;
    TBitmap bitmap;
    const TBitmapPageKind* page;
    bool grey;
    std::string dictionary, data;
  } cases[] = {
      {"identity grey palette", Make(TPixelFormat::Bits8, 2, 1, Bytes({1, 200, 0, 0}), GreyRamp(256)), nullptr, false,
       Dictionary(2, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8"), Bytes({1, 200})},
      {"one entry changed", Make(TPixelFormat::Bits8, 2, 1, Bytes({1, 200, 0, 0}), changed), nullptr, false,
       Dictionary(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), Bytes({1, 1, 2, 200, 200, 200})},
      {"16-entry grey palette", Make(TPixelFormat::Bits8, 1, 1, Bytes({3, 0, 0, 0}), GreyRamp(16)), nullptr, false,
       Dictionary(1, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), Bytes({3, 3, 3})},
      {"grey flag ignores the palette", Make(TPixelFormat::Bits8, 1, 1, Bytes({3, 0, 0, 0}), {red}), nullptr, true,
       Dictionary(1, 1, "/ColorSpace /DeviceGray /BitsPerComponent 8"), Bytes({3})},
      {"1 bit black, white", Make(TPixelFormat::Bits1, 10, 1, one_bit, {black, white}), nullptr, false,
       Dictionary(10, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 0 1 ]"), Bytes({0xA5, 0xC3})},
      {"1 bit white, black", Make(TPixelFormat::Bits1, 10, 1, one_bit, {white, black}), nullptr, false,
       Dictionary(10, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 1 0 ]"), Bytes({0xA5, 0xC3})},
      {"1 bit red, white shows its colours", Make(TPixelFormat::Bits1, 3, 1, one_bit, {red, white}), nullptr, false,
       Dictionary(3, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"),
       Bytes({255, 255, 255, 255, 0, 0, 255, 255, 255})},
      {"1 bit page, black is zero", Make(TPixelFormat::Bits1, 10, 1, one_bit, {white, black}), &black_is_zero, false,
       Dictionary(10, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 0 1 ]"), Bytes({0xA5, 0xC3})},
      {"1 bit page, white is zero", Make(TPixelFormat::Bits1, 10, 1, one_bit), &white_is_zero, false,
       Dictionary(10, 1, "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [ 1 0 ]"), Bytes({0xA5, 0xC3})},
      {"4 bits through the palette", Make(TPixelFormat::Bits4, 3, 1, Bytes({0x01, 0x20, 0, 0}), {black, red}),
       nullptr, false, Dictionary(3, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"),
       Bytes({0, 0, 0, 255, 0, 0, 0, 0, 0})},
      {"32 bits drop the fourth byte", Make(TPixelFormat::Bits32, 2, 1, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), nullptr,
       false, Dictionary(2, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), Bytes({3, 2, 1, 7, 6, 5})},
      {"32 bits of a separated page", Make(TPixelFormat::Bits32, 2, 1, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), &separated,
       false, Dictionary(2, 1, "/ColorSpace /DeviceCMYK /BitsPerComponent 8"), Bytes({4, 3, 2, 1, 8, 7, 6, 5})},
      {"24 bits, two rows", Make(TPixelFormat::Bits24, 1, 2, Bytes({1, 2, 3, 0, 4, 5, 6, 0})), nullptr, false,
       Dictionary(1, 2, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), Bytes({3, 2, 1, 6, 5, 4})},
      {"16 bits 5-6-5", Make(TPixelFormat::Bits16, 1, 1, Bytes({0x1F, 0xF8, 0, 0})), nullptr, false,
       Dictionary(1, 1, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), Bytes({255, 0, 255})},
      {"0 x 0", Make(TPixelFormat::Bits24, 0, 0, ""), nullptr, false,
       Dictionary(0, 0, "/ColorSpace /DeviceRGB /BitsPerComponent 8"), ""},
  };
  // Each case goes through Store. The cases show the mapping: the identity grey palette gives
  // DeviceGray, while one changed entry or a 16-entry ramp expands every pixel to RGB through the
  // palette. A black-and-white palette keeps 1 bit with a /Decode, and 0xA5 read with {red, white}
  // gives pixels 1,0,1, that is white, red, white. Nibble index 2 lies past a two-entry palette
  // and becomes 0,0,0. 24 and 32 bits reverse the byte order to RGB, and a separated page reverses
  // all four bytes into CMYK. 5-6-5 0xF81F scales 31 up to 255.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Stored stored = Store(c.bitmap, c.page, c.grey);
    ASSERT_TRUE(stored.built);
    EXPECT_EQ(stored.dictionary, c.dictionary);
    EXPECT_EQ(stored.data, c.data);
    // A page kind marks the image as a TIFF page, and plain bitmaps are marked as bitmap samples.
    EXPECT_EQ(stored.image_type, c.page ? TPDFImage::kTiffPage : TPDFImage::kBitmapSamples);
  }
}

TEST(BitmapSamples, BitmapsWithoutUsableSamplesBuildNothing) {
  const TBitmapPageKind cielab{8, false};
  // A 32-bit bitmap with the cielab page kind is refused.
  EXPECT_FALSE(Store(Make(TPixelFormat::Bits32, 1, 1, Bytes({1, 2, 3, 4})), &cielab).built);
  // A bitmap with a size but with its format and bits left at their defaults is also refused.
  TBitmap device;
  device.width = 5;
  device.height = 5;
  EXPECT_FALSE(Store(device).built);
}

TEST(BitmapSamples, CompressedOnlyWhenAsked) {
  std::string bits;
  for (int i = 0; i < 64 * 8; ++i) bits.push_back(static_cast<char>(i % 7));
  // A 64-pixel 8-bit row is exactly 64 bytes, so no padding is dropped and the plain data equals
  // the bits.
  const TBitmap bitmap = Make(TPixelFormat::Bits8, 64, 8, bits, GreyRamp(256));
  const Stored plain = Store(bitmap, nullptr, false, 0);
  const Stored packed = Store(bitmap, nullptr, false, 1);
  EXPECT_EQ(plain.data, bits);
  // Compression adds /FlateDecode to the dictionary, and the stored data must be shorter and
  // inflate back to the same samples.
  EXPECT_EQ(packed.dictionary, Dictionary(64, 8, "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode"));
  EXPECT_LT(packed.data.size(), bits.size());
  EXPECT_EQ(InflateString(packed.data), bits);
}

}  // namespace
}  // namespace kestrane
