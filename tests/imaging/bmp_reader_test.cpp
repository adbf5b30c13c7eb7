// The BMP reader, which reads the rows of an uncompressed file a band at a time: its samples must
// be exactly those of the file decoded whole (DecodeBmpFile, then LoadFromBitmap), in both row
// orders, across band boundaries, with odd widths and row padding, for every pixel size; and
// it must refuse what the whole decode refuses, with the same reason.
#include "imaging/raster/bmp_reader.h"

#include <gtest/gtest.h>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "engine/pdf_image.h"
#include "engine/pdf_ind_obj.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/dib_decoder.h"
#include "support/bmp_builder.h"

namespace kestrane {
namespace {

using test::BmpSpec;
using test::BuildBmp;

// Outcome of one decode path, filled the same way by both paths so their fields can be compared
// directly. loaded stays false unless decoding and loading both succeed, and why is written only
// when the decoder refuses the file.
struct Built {
  bool loaded = false;
  std::string dictionary;  // the XObject dictionary as PDF text
  std::string data;        // the stream data as held
  Failure why;
};

// Copies the dictionary text and the raw stream bytes out of the document, because the callers'
// local document is destroyed when they return.
void Take(TPDFDocument& document, const TPDFImage& image, Built& built) {
  built.dictionary = image.dictionary->ToText();
  auto* stream =
      As<TPDFStream>(document.ResolveReference(image.reference->RefNumber(), image.reference->RefGeneration()));
  // A failing ASSERT returns from Take only, so data stays empty and the caller's comparison fails
  // as well.
  ASSERT_NE(stream, nullptr);
  built.data = stream->GetRawData();
}

// The banded path, where ReadBmp pulls rows from a memory stream over the file. Each call builds
// its own document, so the reference resolves to the stream written here.
Built Read(const std::string& file, int compress) {
  TPDFDocument document;
  document.NewDocument();
  TPDFImage image(&document.Store(), "Im1");
  // Set before reading, so both paths encode with the same setting and their stream data can match
  // byte for byte.
  image.compress_images = compress;
  TMemoryStream stream(file);
  Built built;
  built.loaded = ReadBmp(image, stream, 0, &built.why);
  if (built.loaded) Take(document, image, built);
  return built;
}

// The reference path, which decodes the whole file into a bitmap and then loads that bitmap. A
// refused file returns with loaded false and why filled by DecodeBmpFile, and LoadFromBitmap is
// never reached.
Built DecodeWhole(const std::string& file, int compress) {
  TPDFDocument document;
  document.NewDocument();
  TPDFImage image(&document.Store(), "Im1");
  image.compress_images = compress;
  Built built;
  TBitmap bitmap;
  if (!DecodeBmpFile(file, bitmap, &built.why)) return built;
  built.loaded = LoadFromBitmap(image, bitmap, nullptr, false);
  if (built.loaded) Take(document, image, built);
  return built;
}

// A linear congruential generator in which each byte is bits 16 to 23 of the state after one step,
// so the same seed always gives the same pixels.
std::string Noise(int64_t size, uint32_t seed) {
  std::string out(static_cast<size_t>(size), '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// Bytes in a stored row, rounded up to whole 4-byte words. For 1001 pixels of 24 bits, (24024 +
// 31) / 32 = 751 words, which is 3004 bytes. For 5 pixels, (120 + 31) / 32 = 4 words, which is 16
// bytes.
int64_t RowBytes(int32_t width, int bits) { return (int64_t{width} * bits + 31) / 32 * 4; }

TEST(BmpReader, StreamedRowsMatchTheWholeDecode) {
  std::vector<uint32_t> palette256, palette16, grey;
  for (uint32_t i = 0; i < 256; ++i) palette256.push_back(i * 0x010305 & 0xFFFFFF);
  for (uint32_t i = 0; i < 16; ++i) palette16.push_back(i * 0x0F0B07 & 0xFFFFFF);
  for (uint32_t i = 0; i < 256; ++i) grey.push_back(i * 0x010101);
  // 24 bits, 1001 pixels a row (3003 bytes and one of padding), 700 rows: two bands and a bit.
  const int32_t wide = 1001, tall = 700;
  // Each Noise size is the stored row length times the row count. For 32 bits and 3 wide, 12 bytes
  // × 4 rows = 48. For 4 bits and 9 wide, 8 × 2 = 16. For 1 bit and 13 wide, 4 × 3 = 12.
  const struct {
    const char* what;
    BmpSpec spec;
  } cases[] = {
      {"24 bits bottom-up, several bands",
       {.width = wide, .height = tall, .pixels = Noise(RowBytes(wide, 24) * tall, 1)}},
      {"24 bits top-down, several bands",
       {.width = wide, .height = -tall, .pixels = Noise(RowBytes(wide, 24) * tall, 2)}},
      {"24 bits, one odd row", {.width = 5, .height = 1, .pixels = Noise(16, 3)}},
      {"32 bits", {.width = 3, .height = 4, .bit_count = 32, .pixels = Noise(48, 4)}},
      {"16-bit masks", {.width = 5, .height = -3, .bit_count = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x1F},
                        .pixels = Noise(36, 5)}},
      {"8 bits with a palette", {.width = 7, .height = 3, .bit_count = 8, .palette = palette256, .pixels = Noise(24, 6)}},
      {"8-bit grey", {.width = 3, .height = -2, .bit_count = 8, .palette = grey, .pixels = Noise(8, 7)}},
      {"4 bits", {.width = 9, .height = 2, .bit_count = 4, .palette = palette16, .pixels = Noise(16, 8)}},
      {"1 bit", {.width = 13, .height = 3, .bit_count = 1, .palette = {0, 0xFFFFFF}, .pixels = Noise(12, 9)}},
      {"1 bit in colours", {.width = 10, .height = 2, .bit_count = 1, .palette = {0xFF0000, 0xFF}, .pixels = Noise(8, 10)}},
      {"RLE8", {.width = 4, .height = 2, .bit_count = 8, .compression = 1, .palette = palette256,
                .pixels = std::string("\x04\x07\x00\x00\x02\x09\x02\x0A\x00\x01", 10)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = BuildBmp(c.spec);
    // Both settings are tried, since the stream data and dictionary compared below depend on
    // compress_images.
    for (int compress : {0, 1}) {
      SCOPED_TRACE(compress);
      const Built whole = DecodeWhole(file, compress);
      const Built streamed = Read(file, compress);
      // Both paths must accept every case, otherwise two empty results would compare equal.
      ASSERT_TRUE(whole.loaded);
      ASSERT_TRUE(streamed.loaded);
      EXPECT_EQ(streamed.dictionary, whole.dictionary);
      // Compared with == so that a mismatch prints only the message, not both strings of about two
      // megabytes (3004 × 700 bytes).
      EXPECT_TRUE(streamed.data == whole.data) << "the samples differ";
    }
  }
}

TEST(BmpReader, RefusesWhatTheWholeDecodeRefuses) {
  // 5 pixels of 24 bits make 16-byte rows, so 64 bytes fill exactly 4 rows.
  const std::string rgb = BuildBmp({.width = 5, .height = 4, .pixels = Noise(64, 11)});
  const std::string pal = BuildBmp({.width = 4, .height = 2, .bit_count = 8, .colours_used = 200,
                                    .palette = std::vector<uint32_t>(100, 0x123456), .pixels = Noise(8, 12)});
  // Overwrites bytes in place and keeps the file length, so only the patched field differs from
  // the valid file.
  auto patched = [](std::string file, size_t at, std::string bytes) { return file.replace(at, bytes.size(), bytes); };
  // Offsets 10 and 22 are the pixel-data offset and height fields of the standard BMP headers. The
  // last cut keeps the 14-byte file header, the 40-byte info header and 150 four-byte colours,
  // fewer than the 200 that colours_used declares.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"rows cut short", rgb.substr(0, rgb.size() - 1)},
      {"header cut short", rgb.substr(0, 30)},
      {"no signature", patched(rgb, 0, "XY")},
      {"pixel offset past the end", patched(rgb, 10, std::string("\xFF\xFF\x00\x00", 4))},
      {"height beyond the data", patched(rgb, 22, std::string("\x00\x01\x00\x00", 4))},
      {"colour table cut short", pal.substr(0, 14 + 40 + 4 * 150)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Built whole = DecodeWhole(c.file, 1);
    const Built streamed = Read(c.file, 1);
    EXPECT_FALSE(whole.loaded);
    EXPECT_FALSE(streamed.loaded);
    // A refusal counts as the same only when both the kind and the message match.
    EXPECT_EQ(streamed.why.kind, whole.why.kind);
    EXPECT_EQ(streamed.why.message, whole.why.message);
  }
}

// A file whose stream stops handing out bytes after the headers and the first band of rows
// were read gives no image and says why.
TEST(BmpReader, RowsThatCannotBeReadGiveNoImage) {
  class TFailingStream : public TMemoryStream {
   public:
    using TMemoryStream::TMemoryStream;
    // The first two calls pass through. Every later call returns 0 bytes, as at the end of a
    // stream.
    int64_t Read(void* buffer, int64_t count) override {
      return ++reads_ > 2 ? 0 : TMemoryStream::Read(buffer, count);
    }

   private:
    int reads_ = 0;
  };
  TPDFDocument document;
  document.NewDocument();
  TPDFImage image(&document.Store(), "Im1");
  // 400 rows of 3000 bytes: more than one band.
  TFailingStream stream(BuildBmp({.width = 1000, .height = 400, .pixels = Noise(3000 * 400, 13)}));
  Failure why;
  EXPECT_FALSE(ReadBmp(image, stream, 0, &why));
  // A failed read leaves the image with no reference.
  EXPECT_EQ(image.reference, nullptr);
  EXPECT_EQ(why.kind, FailureKind::NoFile);
}

}  // namespace
}  // namespace kestrane
