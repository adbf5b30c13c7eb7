#include "codecs/lzw.h"

#include <gtest/gtest.h>

#include <map>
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

struct Options {
  bool msb = true;
  bool early_change = false;
  int first_width = 9;
};

std::string Decode(const std::string& data, const Options& o, int64_t cap = kMaxDecodedSize) {
  TPDFLZWDecompressor lzw;
  lzw.most_significant_first = o.msb;
  lzw.early_change = o.early_change;
  lzw.first_width = o.first_width;
  return lzw.Decompress(data, cap);
}

// Packs codes at the widths an LZW reader uses: after each code that defines a table entry
// (every code but the first after the start or a clear), the width grows when the entry just
// defined reaches 2^width - 1 (2^width - 2 with early change).
std::string PackCodes(const std::vector<int>& codes, const Options& o) {
  const int clear = 1 << (o.first_width - 1), end = clear + 1;
  int width = o.first_width, entry = clear + 2;
  bool first = true;
  std::string out;
  uint64_t acc = 0;
  int bits = 0;
  for (int code : codes) {
    if (o.msb) {
      acc = (acc << width) | static_cast<uint64_t>(code);
      bits += width;
      while (bits >= 8) out.push_back(static_cast<char>(acc >> (bits -= 8)));
    } else {
      acc |= static_cast<uint64_t>(code) << bits;
      bits += width;
      for (; bits >= 8; bits -= 8, acc >>= 8) out.push_back(static_cast<char>(acc));
    }
    if (code == clear) {
      width = o.first_width;
      entry = clear + 2;
      first = true;
    } else if (code != end) {
      if (!first && entry < 4096) {
        if (entry >= (1 << width) - (o.early_change ? 2 : 1) && width < 12) ++width;
        ++entry;
      }
      first = false;
    }
  }
  if (bits > 0) out.push_back(static_cast<char>(o.msb ? acc << (8 - bits) : acc));
  return out;
}

// A plain LZW encoder: greedy longest match; when the table is full it either sends a clear
// code (TIFF and PDF writers) or keeps the full table (as GIF writers may).
std::vector<int> EncodeCodes(const std::string& data, bool clearWhenFull, int firstWidth = 9) {
  const int clear = 1 << (firstWidth - 1);
  std::map<std::string, int> table;
  int next = 0;
  auto reset = [&] {
    table.clear();
    for (int c = 0; c < clear; ++c) table[std::string(1, static_cast<char>(c))] = c;
    next = clear + 2;
  };
  reset();
  std::vector<int> codes{clear};
  std::string w;
  for (char c : data) {
    if (table.count(w + c)) {
      w += c;
      continue;
    }
    codes.push_back(table[w]);
    if (next < 4096) table[w + c] = next++;
    if (next == 4096 && clearWhenFull) {
      codes.push_back(clear);
      reset();
    }
    w = std::string(1, c);
  }
  if (!w.empty()) codes.push_back(table[w]);
  codes.push_back(clear + 1);
  return codes;
}

std::string TestData(size_t n, int alphabet) {
  std::string s(n, '\0');
  uint32_t x = 99;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525u + 1013904223u;
    s[i] = static_cast<char>('A' + (x >> 24) % alphabet);
  }
  return s;
}

TEST(Lzw, ShortStreams) {
  struct Case {
    std::string data;
    Options options;
    std::string expected;
  };
  const std::vector<Case> cases = {
      // codes 256 65 66 258 260 257 (260 is the code being defined)
      {Bytes({0x80, 0x10, 0x48, 0x50, 0x28, 0x24, 0x04}), {true, false, 9}, "ABABABA"},
      {Bytes({0x80, 0x10, 0x48, 0x50, 0x28, 0x24, 0x04}), {true, true, 9}, "ABABABA"},
      {Bytes({0x00, 0x83, 0x08, 0x11, 0x48, 0x30, 0x20}), {false, false, 9}, "ABABABA"},
      // no end-of-data code: the zero bits after the data decode as a zero byte
      {Bytes({0x80, 0x10, 0x48, 0x50, 0x28}), {true, false, 9}, std::string("ABAB\0", 5)},
      // empty data reads codes from the zero padding alone
      {"", {true, false, 9}, std::string(1, '\0')},
      {"", {false, false, 9}, std::string(2, '\0')},
      // a first code beyond the defined slots gives nothing, and the next code defines slot 258
      // from that empty string: codes 256 300 65 258 257
      {PackCodes({256, 300, 65, 258, 257}, {true, false, 9}), {true, false, 9}, "AA"},
      // GIF, minimum code size 2: width 3, clear 4, end 5; the width grows once slot 7 is filled
      {PackCodes({4, 0, 1, 6, 7, 3, 5}, {false, false, 3}), {false, false, 3}, Bytes({0, 1, 0, 1, 1, 0, 3})},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.data, c.options), c.expected);
}

TEST(Lzw, EndOfDataAsTheFirstCodeEndsTheData) {
  // In every bit order, code width and early-change setting: an end-of-data code first (or
  // first after clear codes) gives nothing, whatever follows it.
  for (int firstWidth : {3, 9})
    for (bool msb : {true, false})
      for (bool early : {true, false}) {
        const Options o{msb, early, firstWidth};
        const int clear = 1 << (firstWidth - 1), end = clear + 1;
        SCOPED_TRACE(::testing::Message() << firstWidth << msb << early);
        EXPECT_EQ(Decode(PackCodes({end, 1, 2, end}, o), o), "");
        EXPECT_EQ(Decode(PackCodes({clear, clear, end, 1, 2, end}, o), o), "");
        EXPECT_EQ(Decode(PackCodes({clear, 1, 2, end, 1, 2, end}, o), o), Bytes({1, 2}));
      }
  // The codes 257, 65, 66, 257 as the LZWDecode filter and TIFF strips pack them.
  EXPECT_EQ(Decode(Bytes({0x80, 0x90, 0x48, 0x50, 0x10}), {true, true, 9}), "");
}

TEST(Lzw, RoundTripsThroughWidthChangesAndClears) {
  // Small alphabets make long matches; the encoder sends clear codes whenever the table fills.
  for (int alphabet : {2, 7, 256}) {
    const std::string data = TestData(120'000, alphabet);
    const std::vector<int> codes = EncodeCodes(data, true);
    ASSERT_GT(std::count(codes.begin(), codes.end(), 256), 2);
    for (bool msb : {true, false})
      for (bool early : {true, false}) {
        const Options o{msb, early, 9};
        EXPECT_EQ(Decode(PackCodes(codes, o), o), data) << alphabet << msb << early;
      }
  }
  // GIF-sized alphabets: minimum code size 2 and 4.
  for (int firstWidth : {3, 5}) {
    const std::string data = TestData(30'000, 1 << (firstWidth - 1));
    std::string symbols = data;
    for (char& ch : symbols) ch = static_cast<char>(ch - 'A');
    const Options o{false, false, firstWidth};
    EXPECT_EQ(Decode(PackCodes(EncodeCodes(symbols, true, firstWidth), o), o), symbols);
  }
}

TEST(Lzw, FullTableFreezesAndKeepsDecoding) {
  // Literal codes 0, 1, 2, ... define entry 258 + k = {k, k + 1} (mod 256) until entry 4095 is
  // filled; then codes refer to entries 4095 and 258 and to literals, 5000 codes in all.
  const Options o{true, true, 9};
  std::vector<int> codes{256};
  std::string expected;
  for (int k = 0; k <= 3838; ++k) {
    codes.push_back(k % 256);
    expected.push_back(static_cast<char>(k % 256));
  }
  const std::string entry4095 = Bytes({3837 % 256, 3838 % 256});
  const std::string entry258 = Bytes({0, 1});
  while (codes.size() < 5000) {
    codes.insert(codes.end(), {4095, 65, 258});
    expected += entry4095 + "A" + entry258;
  }
  codes.push_back(257);
  EXPECT_EQ(Decode(PackCodes(codes, o), o), expected);

  // A GIF-style stream that never clears, through the encoder.
  const std::string data = TestData(200'000, 5);
  const std::vector<int> frozen = EncodeCodes(data, false);
  ASSERT_EQ(std::count(frozen.begin(), frozen.end(), 256), 1);
  ASSERT_GT(std::count(frozen.begin(), frozen.end(), 4095), 0);
  for (bool early : {true, false}) {
    const Options g{false, early, 9};
    EXPECT_EQ(Decode(PackCodes(frozen, g), g), data);
  }
}

TEST(Lzw, OutputIsCapped) {
  // Each code defines the string being defined: lengths 1, 2, 3, ... (quadratic output).
  const Options o{true, true, 9};
  std::vector<int> codes{256, 65};
  for (int k = 258; k < 4096; ++k) codes.push_back(k);
  for (int k = 0; k < 5000; ++k) codes.push_back(4095);
  codes.push_back(257);
  const std::string packed = PackCodes(codes, o);
  EXPECT_EQ(Decode(packed, o, 1000), std::string(1000, 'A'));
  EXPECT_EQ(Decode(packed, o, 1).size(), 1u);
  // Uncapped, the frozen entry 4095 (3839 bytes) repeats instead of growing each time.
  const std::string whole = Decode(packed, o);
  EXPECT_EQ(whole.size(), 3839u * 3840u / 2 + 5000u * 3839u);
  EXPECT_EQ(whole.find_first_not_of('A'), std::string::npos);
}

TEST(Lzw, TruncatedAndCorruptInputNeverFails) {
  const Options o{true, true, 9};
  const std::string data = TestData(3000, 4);
  const std::string packed = PackCodes(EncodeCodes(data, true), o);
  TPDFLZWDecompressor lzw;
  lzw.early_change = true;
  for (size_t n = 0; n < packed.size(); n += 7) {
    const std::string out = lzw.Decompress(packed.substr(0, n));
    // Every whole code of the prefix decodes as before; only the cut end may differ.
    const size_t sure = n * 8 / 12 > 2 ? n * 8 / 12 - 2 : 0;  // codes are at most 12 bits
    ASSERT_LE(std::min(sure, out.size()), data.size());
    EXPECT_EQ(out.substr(0, std::min(sure, out.size())), data.substr(0, std::min(sure, out.size())));
  }
  // One object decodes any number of strips, each from a fresh table.
  EXPECT_EQ(lzw.Decompress(packed), data);
  EXPECT_EQ(lzw.Decompress(packed), data);
  // Into one buffer, each strip replaces what the one before left there.
  std::string buffer = "left over";
  lzw.DecompressInto(packed, buffer);
  EXPECT_EQ(buffer, data);
  lzw.DecompressInto(packed.substr(0, 40), buffer, 10);
  EXPECT_EQ(buffer, data.substr(0, 10));

  // Random bytes in every configuration: no fault, and the output stays within the cap.
  std::string noise = TestData(20'000, 256);
  for (int firstWidth : {0, 2, 3, 9, 12, 13})
    for (bool msb : {true, false}) {
      const std::string out = Decode(noise, {msb, true, firstWidth}, 1 << 20);
      EXPECT_LE(out.size(), 1u << 20);
    }
}

// With codes past the end off, data cut short decode only the codes that lie wholly inside
// them: a prefix of the whole, never longer than with the zero bytes read past the end, and
// whole data decode as before.
TEST(Lzw, CodesPastTheEndOff) {
  const Options o{false, false, 9};  // least significant bit first, as in GIF files
  const std::string data = TestData(3000, 4);
  const std::string packed = PackCodes(EncodeCodes(data, true), o);
  auto decode = [](const std::string& bytes, bool past_end) {
    TPDFLZWDecompressor lzw;
    lzw.most_significant_first = false;
    lzw.codes_past_end = past_end;
    return lzw.Decompress(bytes);
  };
  EXPECT_EQ(decode(packed, false), data);
  for (size_t n = 0; n < packed.size(); n += 5) {
    const std::string cut = decode(packed.substr(0, n), false);
    EXPECT_EQ(cut, data.substr(0, cut.size())) << n;
    EXPECT_LE(cut.size(), decode(packed.substr(0, n), true).size()) << n;
  }
  // Clear, "A", "B" without an end code: 27 bits in 4 bytes. The 5 zero bits after them make
  // no code of 9 bits; read on into zero bytes they decode as byte 0.
  const std::string no_end = PackCodes({256, 'A', 'B'}, o);
  ASSERT_EQ(no_end.size(), 4u);
  EXPECT_EQ(decode(no_end, false), "AB");
  EXPECT_EQ(decode(no_end, true).substr(0, 3), std::string("AB\0", 3));
}

TEST(Lzw, CodesBeyondTheNextSlotTakeTheStringJustDecoded) {
  // After a clear the next slot is 257, so code 258 is "beyond" it: it decodes as the previous
  // string plus its first byte, and that string (not what slot 258 held before the clear) is
  // the previous string for the next code. Otherwise each round of clear, 258, "B" would make
  // slot 258 one byte longer without any output, and a stream of such rounds would take time
  // growing with the square of its length.
  const Options o{true, true, 9};
  std::vector<int> codes{256, 65};
  std::string expected = "A";
  for (int round = 0; round < 60'000; ++round) {
    codes.insert(codes.end(), {256, 258, 66});
    expected += round == 0 ? "AAB" : "BBB";
  }
  codes.insert(codes.end(), {258, 257});
  expected += "BBB";  // slot 258: the string of code 257 ("BB") and "B"
  EXPECT_EQ(Decode(PackCodes(codes, o), o), expected);
}

TEST(Lzw, MatchesImageMagickTiff) {
  using namespace kestrane::test;
  const std::string tif = TempPath("lzw.tif"), rgb = TempPath("lzw.rgb");
  ASSERT_TRUE(RunTool(tool::kConvert + " -seed 11 -size 97x61 plasma: -depth 8 -compress lzw"
                      " -define tiff:predictor=1 -define tiff:rows-per-strip=1000 " + tif +
                      " && " + tool::kConvert + " " + tif + " -depth 8 rgb:" + rgb));
  const std::string expected = ReadFile(rgb);
  ASSERT_EQ(expected.size(), 97u * 61u * 3u);
  TPDFLZWDecompressor lzw;
  lzw.early_change = true;
  EXPECT_TRUE(lzw.Decompress(FirstTiffStrip(tif), static_cast<int64_t>(expected.size())) == expected);
}

}  // namespace
}  // namespace kestrane
