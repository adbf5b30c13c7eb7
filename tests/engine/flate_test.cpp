#include "codecs/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/outside_tools.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Data that compresses a little but not to nothing.
std::string Varied(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>((x >> 16) % 16 + 'a');
  }
  return s;
}

TEST(Flate, RoundTrips) {
  EXPECT_EQ(DeflateString(""), "");
  EXPECT_EQ(InflateString(""), "");
  const std::string abc = DeflateString("abc");
  ASSERT_GE(abc.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(abc[0]) & 0x0F, 8);  // zlib format, deflate method
  EXPECT_EQ(InflateString(abc), "abc");

  // Highly compressible data makes the output buffer grow many times over.
  const std::string big = std::string(3'000'000, 'x') + Varied(200'000);
  const std::string packed = DeflateString(big);
  EXPECT_LT(packed.size(), 200'000u);
  EXPECT_EQ(InflateString(packed), big);

  for (auto level : {TZCompressionLevel::None, TZCompressionLevel::Fastest, TZCompressionLevel::Max}) {
    const std::string data = Varied(70'000);
    EXPECT_EQ(DecompressString(CompressString(data, level)), data);
  }

  // Bytes after the end of the stream (a stream's trailing line end, say) are ignored.
  EXPECT_EQ(InflateString(abc + "\r\nendstream"), "abc");
}

TEST(Flate, BrokenDataGivesEmptyOrRaises) {
  const std::string packed = DeflateString(Varied(5000));
  std::string badCheck = packed;
  badCheck.back() = static_cast<char>(badCheck.back() ^ 1);
  const std::vector<std::string> broken = {
      "not a zlib stream", Bytes({0x78}), packed.substr(0, packed.size() / 2),
      packed.substr(0, packed.size() - 1), badCheck};
  for (const std::string& data : broken) {
    EXPECT_EQ(InflateString(data), "") << data.size();
    EXPECT_THROW(DecompressString(data), EZlibError);
    std::string out = "old";
    EXPECT_THROW(InflateBuffer(data.data(), static_cast<int64_t>(data.size()), out), EZlibError);
    EXPECT_TRUE(out.empty());
  }
}

TEST(Flate, PresetDictionaryStreamFailsAtOnce) {
  const std::string dictionary = "dictionary words";
  const std::string text = "words from the dictionary, dictionary words";
  z_stream zs;
  std::memset(&zs, 0, sizeof zs);
  ASSERT_EQ(deflateInit(&zs, Z_DEFAULT_COMPRESSION), Z_OK);
  ASSERT_EQ(deflateSetDictionary(&zs, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())), Z_OK);
  std::string packed(256, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  zs.avail_in = static_cast<uInt>(text.size());
  zs.next_out = reinterpret_cast<Bytef*>(packed.data());
  zs.avail_out = static_cast<uInt>(packed.size());
  ASSERT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  packed.resize(zs.total_out);
  deflateEnd(&zs);

  EXPECT_EQ(InflateString(packed), "");
  // With an estimate of the whole cap the old behaviour (grow and retry) would loop until the
  // cap; the failure must come from the first answer.
  std::string out;
  EXPECT_THROW(InflateBuffer(packed.data(), static_cast<int64_t>(packed.size()), out, 0, 1 << 20),
               EZlibError);
}

TEST(Flate, OutputIsCapped) {
  const std::string bomb = DeflateString(std::string(32u << 20, '\0'));  // 32 MiB of zeros
  ASSERT_LT(bomb.size(), 64u << 10);
  const std::string capped = InflateString(bomb, 1 << 20);
  EXPECT_EQ(capped, std::string(1u << 20, '\0'));
  EXPECT_EQ(DecompressString(bomb, 12345).size(), 12345u);
  EXPECT_EQ(InflateString(bomb).size(), 32u << 20);

  // A cap equal to the size, a cap beyond the overall cap and a huge estimate change nothing.
  const std::string data = Varied(100'000);
  const std::string packed = DeflateString(data);
  EXPECT_EQ(InflateString(packed, 100'000), data);
  EXPECT_EQ(InflateString(packed, INT64_MAX), data);
  std::string out;
  EXPECT_EQ(InflateBuffer(packed.data(), static_cast<int64_t>(packed.size()), out, kMaxDecodedSize), 0);
  EXPECT_EQ(out, data);
}

// Rows handed over one at a time give the same zlib stream content as the whole data, and
// reading it back in pieces gives the rows; a stream cut short or corrupt fails the read that
// reaches the damage and every read after it.
TEST(Flate, PiecewiseDeflateAndInflate) {
  const std::string data = Varied(300'001);
  TDeflater deflater;
  for (size_t at = 0; at < data.size(); at += 977) deflater.Add(data.substr(at, 977));
  deflater.Add(nullptr, 0);
  EXPECT_EQ(deflater.TotalIn(), data.size());
  const std::string packed = deflater.Finish();
  EXPECT_EQ(InflateString(packed), data);
  EXPECT_THROW(deflater.Add("x", 1), EZlibError);

  TDeflater empty;
  EXPECT_EQ(InflateString(empty.Finish()), "");
  EXPECT_EQ(DecompressString(CompressString(std::string(), TZCompressionLevel::Default)), "");

  TInflater whole(packed.data(), packed.size());
  std::string back(data.size(), '\0');
  ASSERT_TRUE(whole.Read(back.data(), 1));
  ASSERT_TRUE(whole.Read(back.data() + 1, data.size() - 1));
  EXPECT_EQ(back, data);
  char extra = 0;
  EXPECT_FALSE(whole.Read(&extra, 1));  // the stream has ended

  TInflater cut(packed.data(), packed.size() / 2);
  EXPECT_FALSE(cut.Read(back.data(), data.size()));
  std::string corrupt = packed;
  corrupt[corrupt.size() / 3] ^= 0x55;
  TInflater damaged(corrupt.data(), corrupt.size());
  const bool first = damaged.Read(back.data(), data.size());
  EXPECT_FALSE(first && back == data);
  EXPECT_FALSE(damaged.Read(&extra, 1));
}

// A finished stream holds its bytes and no spare room, whether small or large; and the
// compressor state one stream leaves for the next (finished or given up half way) makes the
// same bytes as a fresh zlib stream of the default level.
TEST(Flate, FinishedStreamsHoldTheirBytesOnly) {
  auto zlib = [](const std::string& data) {
    std::string out(compressBound(static_cast<uLong>(data.size())), '\0');
    uLongf size = static_cast<uLongf>(out.size());
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                        static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION),
              Z_OK);
    out.resize(size);
    return out;
  };
  for (const std::string& data : {Varied(40), Varied(100'000), std::string(2'000'000, 'z') + Varied(300'000)}) {
    SCOPED_TRACE(data.size());
    {
      TDeflater given_up;
      given_up.Add(Varied(5000));
    }
    TDeflater deflater;
    for (size_t at = 0; at < data.size(); at += 4096) deflater.Add(data.substr(at, 4096));
    const std::string packed = deflater.Finish();
    EXPECT_EQ(packed, zlib(data));
    EXPECT_EQ(packed.capacity(), std::max<size_t>(packed.size(), std::string().capacity()));
    const std::string whole = DeflateString(data);
    EXPECT_EQ(whole, packed);
    EXPECT_EQ(whole.capacity(), std::max<size_t>(whole.size(), std::string().capacity()));
  }
}

TEST(Flate, PaethPredictor) {
  EXPECT_EQ(PaethPredictor(10, 10, 10), 10);
  EXPECT_EQ(PaethPredictor(11, 8, 10), 8);
  EXPECT_EQ(PaethPredictor(4, 8, 6), 6);
  EXPECT_EQ(PaethPredictor(255, 0, 255), 0);
  EXPECT_EQ(PaethPredictor(0, 255, 0), 255);
}

TEST(FlatePredictor, PngRowsOfAllFilterTypes) {
  // Colors 3, 8 bits, 2 columns: rows of 6 bytes, 3 bytes per pixel, filtered by hand with
  // Paeth (first row), Up, Average, Sub, Paeth, None and Average.
  const std::string filtered = Bytes({
      4, 10, 20, 30, 30, 30, 30,      //
      2, 5, 5, 5, 5, 5, 5,            //
      3, 193, 88, 33, 144, 173, 204,  //
      1, 0, 255, 128, 64, 33, 144,    //
      4, 1, 3, 131, 196, 3, 3,        //
      0, 9, 8, 7, 6, 5, 4,            //
      3, 96, 86, 77, 17, 13, 208});
  const std::string image = Bytes({10, 20, 30, 40, 50, 60, 15, 25, 35, 45, 55, 65,
                                   200, 100, 50, 10, 250, 5, 0, 255, 128, 64, 32, 16,
                                   1, 2, 3, 4, 5, 6, 9, 8, 7, 6, 5, 4, 100, 90, 80, 70, 60, 250});
  const TPDFFlateParms parms{15, 3, 8, 2};
  EXPECT_EQ(UndoPredictor(filtered, parms), image);
  EXPECT_EQ(InflateWithPredictor(DeflateString(filtered), parms), image);
  // A cap in result bytes keeps whole rows up to the cap.
  EXPECT_EQ(InflateWithPredictor(DeflateString(filtered), parms, 14), image.substr(0, 14));
}

TEST(FlatePredictor, RowsTagsAndPartialRecords) {
  const std::string data = Bytes({2, 1, 2, 3, 4, 2, 1, 1, 1, 1});
  const std::string expected = Bytes({1, 2, 3, 4, 2, 3, 4, 5});
  // The tag byte decides, whatever PNG predictor value the parameters give.
  for (int predictor : {10, 11, 12, 15})
    EXPECT_EQ(InflateWithPredictor(DeflateString(data), {predictor, 1, 8, 4}), expected) << predictor;
  // 11 bytes with records of 5: two rows, the last byte dropped.
  EXPECT_EQ(UndoPredictor(Bytes({0, 1, 2, 3, 4, 1, 1, 1, 1, 1, 9}), {12, 1, 8, 4}),
            Bytes({1, 2, 3, 4, 1, 2, 3, 4}));
  // An undefined tag leaves its row as it is, and the next row sees it unchanged as the row above.
  EXPECT_EQ(UndoPredictor(Bytes({7, 5, 6, 7, 8, 2, 1, 1, 1, 1}), {12, 1, 8, 4}),
            Bytes({5, 6, 7, 8, 6, 7, 8, 9}));
  // Sixteen-bit samples: the left byte is six bytes back.
  EXPECT_EQ(UndoPredictor(Bytes({1, 1, 2, 3, 4, 5, 6, 1, 1, 1, 1, 1, 1}), {12, 3, 16, 2}),
            Bytes({1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 7}));
}

TEST(FlatePredictor, TiffPredictor) {
  // Colors 3, 8 bits: from the fourth byte of a row on, each byte adds the one three before it.
  EXPECT_EQ(UndoPredictor(Bytes({10, 20, 30, 1, 2, 3, 250, 1, 1, 5, 5, 5, 6}), {2, 3, 8, 2}),
            Bytes({10, 20, 30, 11, 22, 33, 250, 1, 1, 255, 6, 6}));
  // 16-bit components are big-endian and add with a carry.
  EXPECT_EQ(UndoPredictor(Bytes({0x01, 0xFF, 0x00, 0x01, 0xFF, 0xFF}), {2, 1, 16, 3}),
            Bytes({0x01, 0xFF, 0x02, 0x00, 0x01, 0xFF}));
  // 4-bit components of two colours: 1 2 | 3 4 | F F gives 1 2 | 4 6 | 3 5 (modulo 16).
  EXPECT_EQ(UndoPredictor(Bytes({0x12, 0x34, 0xFF}), {2, 2, 4, 3}), Bytes({0x12, 0x46, 0x35}));
  // 1-bit samples: differences undo to a running parity; the pad bits stay.
  EXPECT_EQ(UndoPredictor(Bytes({0b1000'1001}), {2, 1, 1, 7}), Bytes({0b1111'0001}));
}

TEST(FlatePredictor, ParametersThatDoNotApplyLeaveTheDataWhole) {
  const std::string data = Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  const std::vector<TPDFFlateParms> cases = {
      {1, 1, 8, 4},  {0, 1, 8, 4},         {-3, 1, 8, 4},       {3, 1, 8, 4},  {9, 1, 8, 4},
      {12, 0, 8, 4}, {12, 1, 0, 4},        {12, 1, 8, 0},       {2, -1, 8, 4}, {12, 1, 8, -5},
      {12, 1 << 30, 1 << 30, 1 << 30},     {2, 32, 32, 1 << 30}, {15, INT32_MAX, INT32_MAX, INT32_MAX}};
  for (const TPDFFlateParms& p : cases) {
    EXPECT_EQ(UndoPredictor(data, p), data)
        << p.predictor << " " << p.colors << " " << p.bits_per_component << " " << p.columns;
    EXPECT_EQ(InflateWithPredictor(DeflateString(data), p), data);
  }
  // A row longer than the data gives no rows at all.
  EXPECT_EQ(UndoPredictor(data, {12, 4, 8, 100}), "");
  EXPECT_EQ(InflateWithPredictor("broken", {12, 1, 8, 4}), "");
}

// A PNG written by ImageMagick: its zlib data is the FlateDecode data of Predictor 15.
TEST(FlatePredictor, MatchesImageMagickPng) {
  using namespace kestrane::test;
  const std::string png = TempPath("predictors.png"), rgb = TempPath("predictors.rgb");
  for (int depth : {8, 16}) {
    ASSERT_TRUE(RunTool(tool::kConvert + " -seed 7 -size 23x9 plasma: -depth " + std::to_string(depth) +
                        " -define png:compression-filter=5 PNG" + (depth == 8 ? "24:" : "48:") + png +
                        " && " + tool::kConvert + " " + png + " -depth " + std::to_string(depth) + " -endian MSB rgb:" + rgb));
    const std::string file = ReadFile(png);
    std::string idat;
    uint32_t width = 0;
    for (size_t pos = 8; pos + 12 <= file.size();) {
      const auto* p = reinterpret_cast<const uint8_t*>(file.data() + pos);
      const uint32_t length = (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
      const std::string type = file.substr(pos + 4, 4);
      if (type == "IHDR") {
        width = (p[8] << 24) | (p[9] << 16) | (p[10] << 8) | p[11];
        ASSERT_EQ(p[16], depth);
        ASSERT_EQ(p[17], 2);  // truecolour
        ASSERT_EQ(p[20], 0);  // not interlaced
      }
      if (type == "IDAT") idat += file.substr(pos + 8, length);
      pos += 12 + length;
    }
    ASSERT_EQ(width, 23u);
    const std::string decoded = InflateWithPredictor(idat, {15, 3, depth, 23});
    EXPECT_TRUE(decoded == ReadFile(rgb)) << depth;
  }
}

// A TIFF with Deflate compression and horizontal differencing holds Predictor 2 Flate data.
TEST(FlatePredictor, MatchesImageMagickTiffPredictor) {
  using namespace kestrane::test;
  const std::string tif = TempPath("predictor2.tif"), rgb = TempPath("predictor2.rgb");
  for (int depth : {8, 16}) {
    ASSERT_TRUE(RunTool(tool::kConvert + " -seed 5 -size 19x7 plasma: -depth " + std::to_string(depth) +
                        " -compress zip -define tiff:predictor=2 -define tiff:endian=msb"
                        " -define tiff:rows-per-strip=64 " + tif + " && " + tool::kConvert + " " + tif +
                        " -depth " + std::to_string(depth) + " -endian MSB rgb:" + rgb));
    const std::string strip = FirstTiffStrip(tif);
    ASSERT_FALSE(strip.empty());
    EXPECT_TRUE(InflateWithPredictor(strip, {2, 3, depth, 19}) == ReadFile(rgb)) << depth;
  }
}

}  // namespace
}  // namespace kestrane
