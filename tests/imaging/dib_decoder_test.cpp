// The DIB decoder on hand-built files: every header kind, pixel size and compression, both row
// orders, and broken files that must give no bitmap.
#include "imaging/raster/dib_decoder.h"

#include <gtest/gtest.h>

#include "support/bmp_builder.h"

namespace kestrane {
namespace {

using test::BmpSpec;
using test::BuildBmp;
using test::PutLe;

// The pixels as 0xRRGGBB values, rows from the top.
std::vector<uint32_t> Colours(TBitmap bitmap) {
  // The bitmap is taken by value so that the conversion leaves the caller's copy untouched. The
  // result is empty when the conversion fails.
  std::vector<uint32_t> colours;
  if (!bitmap.ConvertTo24Bits()) return colours;
  for (int32_t y = 0; y < bitmap.height; ++y)
    for (int32_t x = 0; x < bitmap.width; ++x) {
      // Each pixel is three bytes with blue first, so p[2] is red and goes into the top byte of
      // the value.
      const uint8_t* p = bitmap.ScanLine(y) + 3 * x;
      colours.push_back(uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    }
  return colours;
}

// Each value is cut to a char, so values such as 0xA5 keep their byte pattern.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

// With a positive height the first stored row is the bottom one, so red and green come last. With
// a negative height the stored order is kept.
TEST(DibDecoder, RowOrderFollowsTheSignOfTheHeight) {
  // Two rows of two pixels: stored first red, green; then blue, white (rows padded to 8 bytes).
  const std::string rows = Bytes({0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0});
  TBitmap bitmap;
  ASSERT_TRUE(DecodeBmpFile(BuildBmp({.width = 2, .height = 2, .pixels = rows}), bitmap));
  EXPECT_EQ(Colours(bitmap), (std::vector<uint32_t>{0x0000FF, 0xFFFFFF, 0xFF0000, 0x00FF00}));
  ASSERT_TRUE(DecodeBmpFile(BuildBmp({.width = 2, .height = -2, .pixels = rows}), bitmap));
  EXPECT_EQ(Colours(bitmap), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
}

TEST(DibDecoder, HeadersAndPixelSizes) {
  struct Case {
    const char* what;
    BmpSpec spec;
    // The format right after decoding, before Colours widens it to 24 bits.
    TPixelFormat format;
    std::vector<uint32_t> colours;  // one row, top-down file
  };
  // In the 1-bit case, 0xA5 = 10100101 is read from the most significant bit first and gives the
  // indices 1,0,1,0,0,1,0,1. In the 4-bit case, 0x10 0x50 gives the indices 1, 0 and 5, and index
  // 5 lies past the two-colour palette, so it comes out black.
  const std::vector<uint32_t> two = {0x102030, 0xA0B0C0};
  // 16 bits without masks read as 5-5-5: 0x7C1F gives red 31, green 0 and blue 31, which is
  // 0xFF00FF, while 0x0210 gives green 16 and blue 16, each widened to 0x84. In the 10-bit case,
  // the little-endian word 0x200003FF holds red 0x200, which widens to 0x80, and blue 0x3FF, which
  // becomes 0xFF. The alpha nibble of 0xF15A is dropped by Colours.
  const Case cases[] = {
      {"1 bit, 10 wide", {.width = 10, .height = -1, .bit_count = 1, .palette = two, .pixels = Bytes({0xA5, 0xC0, 0, 0})},
       TPixelFormat::Bits1,
       {0xA0B0C0, 0x102030, 0xA0B0C0, 0x102030, 0x102030, 0xA0B0C0, 0x102030, 0xA0B0C0, 0xA0B0C0, 0xA0B0C0}},
      {"4 bits, short palette", {.width = 3, .height = -1, .bit_count = 4, .colours_used = 2, .palette = two,
        .pixels = Bytes({0x10, 0x50, 0, 0})},
       TPixelFormat::Bits4, {0xA0B0C0, 0x102030, 0x000000}},
      {"8 bits, OS/2 core header", {.header_size = 12, .width = 2, .height = 1, .bit_count = 8,
        .palette = std::vector<uint32_t>(256, 0x445566), .pixels = Bytes({7, 0, 0, 0})},
       TPixelFormat::Bits8, {0x445566, 0x445566}},
      {"8 bits, OS/2 2.x 16-byte header", {.header_size = 16, .width = 1, .height = 1, .bit_count = 8,
        .palette = std::vector<uint32_t>(256, 0x0A0B0C), .pixels = Bytes({9, 0, 0, 0})},
       TPixelFormat::Bits8, {0x0A0B0C}},
      {"16 bits RGB is 5-5-5", {.width = 2, .height = -1, .bit_count = 16, .pixels = Bytes({0x1F, 0x7C, 0x10, 0x02})},
       TPixelFormat::Bits15, {0xFF00FF, 0x008484}},
      {"16 bits 5-6-5 masks behind a 40-byte header", {.width = 2, .height = -1, .bit_count = 16, .compression = 3,
        .masks = {0xF800, 0x07E0, 0x001F}, .pixels = Bytes({0xE0, 0x07, 0x20, 0x00})},
       TPixelFormat::Bits16, {0x00FF00, 0x000400}},
      {"32 bits RGB", {.width = 1, .height = -1, .bit_count = 32, .pixels = Bytes({1, 2, 3, 4})},
       TPixelFormat::Bits32, {0x030201}},
      {"32 bits, V5 masks in R G B X order", {.header_size = 124, .width = 1, .height = -1, .bit_count = 32,
        .compression = 3, .masks = {0xFF, 0xFF00, 0xFF0000, 0}, .pixels = Bytes({1, 2, 3, 4})},
       TPixelFormat::Custom, {0x010203}},
      {"32 bits, 10-bit channels in a V4 header", {.header_size = 108, .width = 1, .height = -1, .bit_count = 32,
        .compression = 3, .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
        .pixels = Bytes({0xFF, 0x03, 0x00, 0x20})},
       TPixelFormat::Custom, {0x8000FF}},
      {"16 bits, alpha bitfields", {.width = 1, .height = -1, .bit_count = 16, .compression = 6,
        .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}, .pixels = Bytes({0x5A, 0xF1, 0, 0})},
       TPixelFormat::Custom, {0x1155AA}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap bitmap;
    ASSERT_TRUE(DecodeBmpFile(BuildBmp(c.spec), bitmap));
    EXPECT_EQ(bitmap.format, c.format);
    EXPECT_EQ(Colours(bitmap), c.colours);
  }
}

// Pixels that a move skips, or that no run or literal reaches, stay at index 0.
TEST(DibDecoder, RunLengthData) {
  // 8 bits, 4 x 3, rows from the bottom: runs, end of line, a literal of three with padding,
  // a move, end of bitmap.
  const std::string rle8 = Bytes({2, 1, 2, 2, 0, 0, 0, 3, 3, 4, 5, 0, 0, 0, 0, 2, 1, 0, 3, 6, 0, 1});
  TBitmap bitmap;
  ASSERT_TRUE(DecodeBmpFile(BuildBmp({.width = 4, .height = 3, .bit_count = 8, .compression = 1,
                                      .colours_used = 8, .palette = std::vector<uint32_t>(8), .pixels = rle8}),
                            bitmap));
  // RLE8 keeps the 8-bit indices, so the scan lines are compared as raw bytes rather than colours.
  ASSERT_EQ(bitmap.format, TPixelFormat::Bits8);
  // ScanLine(0) is the top row while the RLE data begins at the bottom row, so the first two runs
  // (1,1,2,2) show up in the last four bytes.
  const std::string expected8 = Bytes({0, 6, 6, 6, 3, 4, 5, 0, 1, 1, 2, 2});
  for (int y = 0; y < 3; ++y)
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.ScanLine(y)), 4), expected8.substr(4 * y, 4)) << y;

  // 4 bits, 5 x 2: a run of alternating nibbles, then a literal of three pixels.
  const std::string rle4 = Bytes({5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1});
  ASSERT_TRUE(DecodeBmpFile(BuildBmp({.width = 5, .height = 2, .bit_count = 4, .compression = 2,
                                      .palette = std::vector<uint32_t>(16), .pixels = rle4}),
                            bitmap));
  // Two pixels share a byte, high nibble first. The run of 5 alternates the nibbles 1 and 2,
  // giving 0x12, 0x12, 0x10 on the bottom row, which is ScanLine(1).
  ASSERT_EQ(bitmap.format, TPixelFormat::Bits4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.ScanLine(0)), 3), Bytes({0x34, 0x50, 0x00}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.ScanLine(1)), 3), Bytes({0x12, 0x12, 0x10}));

  // Runs may cover the padding of a stored row (3 pixels stored in 4 bytes), not beyond it.
  const BmpSpec padded{.width = 3, .height = 1, .bit_count = 8, .compression = 1,
                       .palette = std::vector<uint32_t>(256), .pixels = Bytes({4, 9, 0, 1})};
  // 3 pixels of 8 bits are stored in 4 bytes, so a run of 4 fills the padding byte, while the run
  // of 5 set below is refused.
  ASSERT_TRUE(DecodeBmpFile(BuildBmp(padded), bitmap));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bitmap.ScanLine(0)), 4), Bytes({9, 9, 9, 0}));
  BmpSpec beyond = padded;
  beyond.pixels[0] = 5;
  EXPECT_FALSE(DecodeBmpFile(BuildBmp(beyond), bitmap));
}

TEST(DibDecoder, BrokenFilesGiveNoBitmap) {
  // A valid base file, so that each case below fails only because of its own change.
  const BmpSpec good{.width = 4, .height = 2, .bit_count = 8, .compression = 1, .palette = std::vector<uint32_t>(256),
                     .pixels = Bytes({4, 1, 0, 0, 4, 2, 0, 1})};
  TBitmap bitmap;
  // This also leaves the reused bitmap holding an image, so the final checks show that a refused
  // file clears it.
  ASSERT_TRUE(DecodeBmpFile(BuildBmp(good), bitmap));
  auto with = [&](auto change) {
    BmpSpec spec = good;
    change(spec);
    return BuildBmp(spec);
  };
  // Bytes 14 to 17 are the info header's size field, here set to 0xFFFFFFFF.
  std::string huge_header = BuildBmp(good);
  for (int i = 14; i < 18; ++i) huge_header[i] = static_cast<char>(0xFF);
  std::string not_bm = BuildBmp(good);
  // The second signature byte is changed, giving "BA".
  not_bm[1] = 'A';
  // INT32_MIN has no positive int32 value to flip to. 32768 × 8193 = 2^28 + 32768 pixels, just
  // over the limit. 16384 × 16384 = 2^28 exactly, so that case is refused because its pixel data
  // is far too short. Several cases reset compression to 0 so that the RLE rules are not what
  // refuses them.
  const struct {
    const char* what;
    std::string file;
  } cases[] = {
      {"run past the row", with([](BmpSpec& s) { s.pixels[0] = 5; })},
      {"literal past the row", with([&](BmpSpec& s) { s.pixels = Bytes({0, 5, 1, 2, 3, 4, 5, 0}); })},
      {"literal past the data", with([&](BmpSpec& s) { s.pixels = Bytes({0, 4, 1, 2}); })},
      {"move below the last row", with([&](BmpSpec& s) { s.pixels = Bytes({0, 2, 0, 3, 1, 1}); })},
      {"rows left without end of bitmap", with([&](BmpSpec& s) { s.pixels = Bytes({4, 1, 0, 0}); })},
      {"pair cut short", with([&](BmpSpec& s) { s.pixels = Bytes({4, 1, 0}); })},
      {"RLE stored top-down", with([](BmpSpec& s) { s.height = -2; })},
      {"RLE8 with 4 bits", with([](BmpSpec& s) { s.bit_count = 4; s.palette.resize(16); })},
      {"more colours than the pixel size allows", with([](BmpSpec& s) { s.colours_used = 257; })},
      {"palette cut short", with([](BmpSpec& s) { s.palette.resize(10); s.pixels.clear(); })},
      {"pixel data offset past the end", with([](BmpSpec& s) { s.offset = 100000; })},
      {"pixel data offset inside the header", with([](BmpSpec& s) { s.offset = 20; })},
      {"width 0", with([](BmpSpec& s) { s.width = 0; })},
      {"negative width", with([](BmpSpec& s) { s.width = -4; })},
      {"height 0", with([](BmpSpec& s) { s.height = 0; })},
      {"lowest height", with([](BmpSpec& s) { s.height = INT32_MIN; s.compression = 0; })},
      {"more than 2^28 pixels", with([](BmpSpec& s) { s.width = 1 << 15; s.height = (1 << 13) + 1; })},
      {"huge size, little data", with([](BmpSpec& s) { s.width = 1 << 14; s.height = 1 << 14; s.compression = 0; })},
      {"2 bits a pixel", with([](BmpSpec& s) { s.bit_count = 2; s.compression = 0; s.palette.resize(4); })},
      {"JPEG inside", with([](BmpSpec& s) { s.compression = 4; })},
      {"bitfields on 24 bits", with([](BmpSpec& s) { s.bit_count = 24; s.compression = 3; s.palette.clear(); })},
      {"bitfields on an OS/2 header", with([](BmpSpec& s) {
         s.header_size = 64; s.bit_count = 16; s.compression = 3; s.palette.clear(); })},
      {"unknown header size", with([](BmpSpec& s) { s.header_size = 100; })},
      {"header size 2^32 - 1", huge_header},
      {"not BM", not_bm},
      {"too short for a file header", std::string("BM\0\0", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(DecodeBmpFile(c.file, bitmap));
    // Width 0 and empty bits are expected after every refusal, including the first one, which
    // follows a successful decode.
    EXPECT_EQ(bitmap.width, 0);
    EXPECT_TRUE(bitmap.bits.empty());
  }
}

// Every cut of a valid file short of its end gives no bitmap; a damaged byte anywhere never crashes.
TEST(DibDecoder, TruncatedAndDamagedFiles) {
  // A bottom-up 24-bit file, a top-down 16-bit bitfields file with a 124-byte header, and an RLE4
  // file.
  const std::string files[] = {
      BuildBmp({.width = 3, .height = 3, .bit_count = 24, .pixels = std::string(36, '\x55')}),
      BuildBmp({.header_size = 124, .width = 3, .height = -2, .bit_count = 16, .compression = 3,
                .masks = {0xF800, 0x07E0, 0x1F}, .pixels = std::string(16, '\x33')}),
      BuildBmp({.width = 4, .height = 2, .bit_count = 4, .compression = 2, .palette = std::vector<uint32_t>(16),
                .pixels = Bytes({4, 0x12, 0, 0, 0, 4, 0x12, 0x34, 0, 1})}),
  };
  for (const std::string& file : files) {
    TBitmap bitmap;
    ASSERT_TRUE(DecodeBmpFile(file, bitmap));
    // Every proper prefix is refused, the empty string included.
    for (size_t size = 0; size < file.size(); ++size) EXPECT_FALSE(DecodeBmpFile(file.substr(0, size), bitmap)) << size;
    for (size_t at = 0; at < file.size(); ++at)
      for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFF, static_cast<uint8_t>(file[at]) ^ 0x10}) {
        std::string damaged = file;
        damaged[at] = static_cast<char>(value);
        // A damaged file may still be accepted, but it must then give a positive width and exactly
        // RowBytes × height bytes of pixels.
        if (DecodeBmpFile(damaged, bitmap)) {
          EXPECT_GT(bitmap.width, 0);
          EXPECT_EQ(static_cast<int64_t>(bitmap.bits.size()), bitmap.RowBytes() * bitmap.height);
        }
      }
  }
}

TEST(DibDecoder, PackedAndSeparateBitsDecodeLikeTheFile) {
  // Two colours and two rows of two 8-bit indices, each padded to 4 bytes.
  const BmpSpec spec{.width = 2, .height = 2, .bit_count = 8, .colours_used = 2,
                     .palette = {0x112233, 0x445566}, .pixels = Bytes({0, 1, 0, 0, 1, 0, 0, 0})};
  const std::string file = BuildBmp(spec);
  TBitmap from_file, packed, separate;
  ASSERT_TRUE(DecodeBmpFile(file, from_file));
  // Dropping the 14-byte file header leaves a packed DIB: the info header, the colours and the
  // pixels.
  ASSERT_TRUE(DecodePackedDib(file.substr(14), packed));
  // 48 bytes = a 40-byte info header plus 2 colours of 4 bytes. The pixels are passed separately.
  ASSERT_TRUE(DecodeDib(file.substr(14, 48), spec.pixels, separate));
  // The file is bottom-up, so the second stored row (1, 0) is the top one: 0x445566, then
  // 0x112233.
  EXPECT_EQ(Colours(from_file), (std::vector<uint32_t>{0x445566, 0x112233, 0x112233, 0x445566}));
  EXPECT_EQ(Colours(packed), Colours(from_file));
  EXPECT_EQ(Colours(separate), Colours(from_file));
  // One byte short of the header and colour table, with no pixels at all, so it is refused.
  EXPECT_FALSE(DecodePackedDib(file.substr(14, 47), packed));
  // A zero pixel data offset means right behind the colour table.
  BmpSpec zero = spec;
  zero.offset = 0;
  ASSERT_TRUE(DecodeBmpFile(BuildBmp(zero), packed));
  EXPECT_EQ(Colours(packed), Colours(from_file));
}

// The masked bits are shifted down and repeated to fill 8 bits. The 5-bit value 10000 becomes
// 10000100 = 0x84, and the 3-bit value 101 becomes 10110110 = 0xB6. A 10-bit value keeps its top 8
// bits, so 0x200 becomes 0x80. A one-bit mask gives 255 when set, and an empty mask gives 0.
TEST(DibDecoder, MaskedChannelsWidenByRepeatingTheirBits) {
  EXPECT_EQ(MaskedChannel(0x1F, 0x1F), 255);
  EXPECT_EQ(MaskedChannel(0x10, 0x1F), 0x84);
  EXPECT_EQ(MaskedChannel(0x01 << 5, 0x07E0), 0x04);
  EXPECT_EQ(MaskedChannel(0x8000, 0x8000), 255);
  EXPECT_EQ(MaskedChannel(0x5, 0x7), 0xB6);
  EXPECT_EQ(MaskedChannel(0x200, 0x3FF), 0x80);
  EXPECT_EQ(MaskedChannel(0xFFFFFFFF, 0), 0);
}

}  // namespace
}  // namespace kestrane
