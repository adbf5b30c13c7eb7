// The PNG reader: files written by ImageMagick in every colour type and bit depth (plain and
// Adam7-interlaced) decode to the samples ImageMagick reads from them; hand-made files show the
// filters, the resolution, the palette colour space and the refusal of broken files.
#include <gtest/gtest.h>

#include <zlib.h>

#include <set>

#include "codecs/flate.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/png_reader.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

std::string Be32(uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string Chunk(const std::string& type, const std::string& body) {
  std::string crc_input = type + body;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(crc_input.data()), static_cast<uInt>(crc_input.size()));
  return Be32(static_cast<uint32_t>(body.size())) + type + body + Be32(static_cast<uint32_t>(crc));
}

std::string Header(uint32_t w, uint32_t h, int depth, int colour_type, int interlace = 0) {
  return Be32(w) + Be32(h) + std::string{static_cast<char>(depth), static_cast<char>(colour_type), 0, 0,
                                         static_cast<char>(interlace)};
}

const std::string kSignature("\x89PNG\r\n\x1A\n", 8);

// A PNG of the given header whose IDAT holds `rows` (filter bytes included) and extra chunks
// in front of it.
std::string MakePng(const std::string& header, const std::string& rows, const std::string& extra = "") {
  return kSignature + Chunk("IHDR", header) + extra + Chunk("IDAT", DeflateString(rows)) + Chunk("IEND", "");
}

std::string Decoded(const TPNGReader& reader) { return InflateString(reader.data); }

// ---- files written by ImageMagick ----

struct MagickCase {
  const char* name;
  const char* make;       // convert options after the plasma picture
  int colour_type, depth;
  const char* reference;  // convert options that write the expected samples
  int mode = 0;
};

// Expands palette indices of `depth` bits (rows padded to whole bytes) to RGB.
std::string ApplyPalette(const std::string& indices, const std::string& palette, uint32_t width, uint32_t height,
                         int depth) {
  std::string rgb;
  const size_t row = (size_t{width} * depth + 7) / 8;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t bit = size_t{x} * depth;
      const unsigned index =
          (static_cast<uint8_t>(indices[y * row + bit / 8]) >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
      rgb += palette.substr(index * 3, 3);
    }
  return rgb;
}

TEST(PngReader, DecodesWhatImageMagickWrites) {
  // Interlaced copies of a few: every pass of Adam7, sub-byte samples, reduction and 16 bits.
  const std::set<std::string> interlace = {"grey1", "grey4", "rgb16", "palette8", "greyalpha16", "rgba8", "rgba8alpha"};
  const MagickCase cases[] = {
      {"grey1", "-colorspace gray -define png:color-type=0 -define png:bit-depth=1", 0, 1, "-depth 1 gray:"},
      {"grey2", "-colorspace gray -define png:color-type=0 -define png:bit-depth=2", 0, 2, "-depth 2 gray:"},
      {"grey4", "-colorspace gray -define png:color-type=0 -define png:bit-depth=4", 0, 4, "-depth 4 gray:"},
      {"grey8", "-colorspace gray -define png:color-type=0 -define png:bit-depth=8", 0, 8, "-depth 8 gray:"},
      {"grey16", "-colorspace gray -define png:color-type=0 -define png:bit-depth=16", 0, 16,
       "-depth 16 -endian MSB gray:"},
      {"rgb8", "-define png:color-type=2 -define png:bit-depth=8", 2, 8, "-depth 8 rgb:"},
      {"rgb16", "-define png:color-type=2 -define png:bit-depth=16", 2, 16, "-depth 16 -endian MSB rgb:"},
      {"palette8", "-colors 40 -define png:color-type=3", 3, 8, "-depth 8 rgb:"},
      {"palette4", "-colors 4 -define png:color-type=3", 3, -1, "-depth 8 rgb:"},
      {"greyalpha8", "-colorspace gray -alpha set -channel A -fx i/w +channel -depth 8 -define png:color-type=4", 4, 8,
       "-alpha off -depth 8 gray:"},
      {"greyalpha16",
       "-colorspace gray -alpha set -channel A -fx i/w +channel -define png:color-type=4 -define png:bit-depth=16", 4,
       16, "-alpha off -depth 16 -endian MSB gray:"},
      {"rgba8", "-alpha set -channel A -fx j/h +channel -depth 8 -define png:color-type=6", 6, 8, "-alpha off -depth 8 rgb:"},
      {"rgba8alpha", "-alpha set -channel A -fx j/h +channel -depth 8 -define png:color-type=6", 6, 8,
       "-alpha extract -depth 8 gray:", TPNGReader::kAlphaOnly},
      {"rgba16", "-alpha set -channel A -fx j/h +channel -define png:color-type=6 -define png:bit-depth=16", 6, 16,
       "-alpha off -depth 16 -endian MSB rgb:"},
      {"rgba16alpha", "-alpha set -channel A -fx j/h +channel -define png:color-type=6 -define png:bit-depth=16", 6,
       16, "-alpha extract -depth 16 -endian MSB gray:", TPNGReader::kAlphaOnly},
      // A palette with a transparent entry: tRNS is not applied, the entry's colour shows.
      {"trns", "-colors 12 -fill '#102030' -draw 'point 1,1' -transparent '#102030' -define png:color-type=3", 3,
       -1, "-alpha off -depth 8 rgb:"},
  };
  TempDir dir;
  for (const bool interlaced : {false, true}) {
    for (const MagickCase& c : cases) {
      if (interlaced && !interlace.count(c.name)) continue;
      SCOPED_TRACE(std::string(c.name) + (interlaced ? " interlaced" : ""));
      const std::string file = dir.File(std::string(c.name) + (interlaced ? "i" : "") + ".png");
      const std::string raw = dir.File("expected.raw");
      ASSERT_EQ(RunCommand(tool::kConvert + " -seed 5 -size 13x11 plasma: " + std::string(c.make) +
                           (interlaced ? " -interlace PNG " : " -interlace none ") + ShellQuote(file)),
                0);
      ASSERT_EQ(RunCommand(tool::kConvert + " " + ShellQuote(file) + " " + c.reference + ShellQuote(raw)), 0);
      const std::string bytes = ReadFile(file);
      TPNGReader reader;
      reader.LoadFromBytes(bytes, c.mode);
      ASSERT_TRUE(reader.Usable());
      EXPECT_EQ(reader.width, 13u);
      EXPECT_EQ(reader.height, 11u);
      EXPECT_EQ(reader.interlace_method, interlaced ? 1 : 0) << "ImageMagick wrote another layout";
      EXPECT_EQ(reader.color_type, c.mode == TPNGReader::kAlphaOnly ? 0 : c.colour_type);
      if (c.depth > 0) {
        EXPECT_EQ(reader.bit_depth, static_cast<uint32_t>(c.depth));
      }
      std::string samples = Decoded(reader);
      if (c.colour_type == 3) {
        ASSERT_GT(reader.palette_count, 0u);
        samples = ApplyPalette(samples, reader.palette, 13, 11, static_cast<int>(reader.bit_depth));
      }
      EXPECT_TRUE(samples == ReadFile(raw)) << "samples differ from ImageMagick's decode";
    }
  }
}

// ---- hand-made files ----

// Every filter type (and an unknown one, which leaves the row alone) on a 16-bit grey image
// with alpha, where the byte distance is 2 after the alpha samples are dropped.
TEST(PngReader, UndoesEachFilterOnTheKeptSamples) {
  const uint32_t width = 3;
  // Pixels of 4 bytes (grey high, grey low, alpha high, alpha low), 6 rows.
  std::vector<std::string> plain;
  for (int y = 0; y < 6; ++y) {
    std::string row;
    for (uint32_t x = 0; x < width; ++x)
      row += std::string{static_cast<char>(37 * y + 91 * x + 200), static_cast<char>(13 * x * y + 7),
                         static_cast<char>(y * 40), static_cast<char>(x)};
    plain.push_back(row);
  }
  const size_t bpp = 4;
  const int filters[] = {0, 1, 2, 3, 4, 7};
  std::string data;
  std::string previous(plain[0].size(), '\0');
  for (int y = 0; y < 6; ++y) {
    const std::string& row = plain[y];
    std::string out(row.size(), '\0');
    for (size_t i = 0; i < row.size(); ++i) {
      const uint8_t a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      uint8_t predictor = 0;
      switch (filters[y]) {
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = static_cast<uint8_t>((a + b) / 2); break;
        case 4: predictor = PaethPredictor(a, b, c); break;
        default: break;
      }
      out[i] = static_cast<char>(static_cast<uint8_t>(row[i]) - predictor);
    }
    if (filters[y] == 7) out = row;  // unknown filter: the bytes are taken as they stand
    data += static_cast<char>(filters[y]) + out;
    previous = row;
  }
  TPNGReader reader;
  reader.LoadFromBytes(MakePng(Header(width, 6, 16, 4), data), 0);
  ASSERT_TRUE(reader.Usable());
  std::string expected;
  for (const std::string& row : plain)
    for (uint32_t x = 0; x < width; ++x) expected += row.substr(x * 4, 2);
  EXPECT_TRUE(Decoded(reader) == expected);
}

TEST(PngReader, ResolutionFromPhys) {
  struct Case {
    uint32_t x, y;
    int unit;
    uint32_t dpi_x, dpi_y;
  };
  const Case cases[] = {
      {2835, 2835, 1, 72, 72},
      {1, 2, 0, 96, 192},
      {0, 5, 0, 96, 96},  // no horizontal value: the ratio says nothing
      {0xFFFFFFFF, 3937, 1, 109092169, 99},
  };
  const std::string rows("\0\x7F", 2);
  for (const Case& c : cases) {
    TPNGReader reader;
    reader.LoadFromBytes(MakePng(Header(1, 1, 8, 0), rows,
                                 Chunk("pHYs", Be32(c.x) + Be32(c.y) + std::string(1, static_cast<char>(c.unit)))),
                         0);
    EXPECT_TRUE(reader.Usable());
    EXPECT_EQ(reader.x_dpi, c.dpi_x) << c.x;
    EXPECT_EQ(reader.y_dpi, c.dpi_y) << c.x;
  }
  TPNGReader plain;
  plain.LoadFromBytes(MakePng(Header(1, 1, 8, 0), rows), 0);
  EXPECT_EQ(plain.x_dpi, 96u);
  EXPECT_EQ(plain.y_dpi, 96u);
}

// A second IHDR changes nothing; the chunks after it are still read in step.
TEST(PngReader, OnlyTheFirstHeaderCounts) {
  TPNGReader reader;
  reader.LoadFromBytes(MakePng(Header(1, 1, 8, 0), std::string("\0\x7F", 2),
                               Chunk("IHDR", Header(5, 5, 8, 2)) + Chunk("pHYs", Be32(3937) + Be32(3937) + "\x01")),
                       0);
  ASSERT_TRUE(reader.Usable());
  EXPECT_EQ(reader.width, 1u);
  EXPECT_EQ(reader.color_type, 0);
  EXPECT_EQ(reader.x_dpi, 99u);
  EXPECT_EQ(Decoded(reader), "\x7F");
}

TEST(PngReader, BuildsTheImageObject) {
  TPDFStructure store;
  struct Case {
    std::string png;
    const char* colour_space;
    int bits;
  };
  const Case cases[] = {
      {MakePng(Header(2, 1, 8, 3), std::string("\0\x01\x02", 3), Chunk("PLTE", std::string("\x01\x02\x03\xAA\xBB\xCC\xFF\x00\x10", 9))),
       "[ /Indexed /DeviceRGB 2 <010203AABBCCFF0010> ]", 8},
      {MakePng(Header(2, 1, 8, 6), std::string("\0abcdefgh", 9)), "/DeviceRGB", 8},
      {MakePng(Header(10, 1, 1, 0), std::string("\0\xAB\xC0", 3)), "/DeviceGray", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour_space);
    TPNGReader reader;
    reader.LoadFromBytes(c.png, 0);
    TPDFImage image(&store, "Im1");
    ASSERT_TRUE(LoadPNG(image, reader));
    EXPECT_EQ(image.image_type, TPDFImage::kPng);
    EXPECT_EQ(image.resolution_units, 2);
    EXPECT_NE(image.reference, nullptr);
    EXPECT_EQ(image.dictionary->GetValue("ColorSpace", false)->ToText(), c.colour_space);
    EXPECT_EQ(image.dictionary->GetValue("BitsPerComponent", false)->ToText(), std::to_string(c.bits));
    EXPECT_EQ(image.dictionary->GetValue("Filter", false)->ToText(), "/FlateDecode");
    EXPECT_EQ(image.dictionary->GetValue("DecodeParms", false), nullptr);
  }
  // The RGBA case keeps red, green, blue of each pixel; a 10-pixel 1-bit row is 2 bytes.
  TPNGReader rgba;
  rgba.LoadFromBytes(cases[1].png, 0);
  EXPECT_EQ(Decoded(rgba), "abcefg");
  TPNGReader alpha;
  alpha.LoadFromBytes(cases[1].png, TPNGReader::kAlphaOnly);
  EXPECT_EQ(Decoded(alpha), "dh");
  EXPECT_EQ(alpha.color_type, 0);
  TPNGReader bits;
  bits.LoadFromBytes(cases[2].png, 0);
  EXPECT_EQ(Decoded(bits), "\xAB\xC0");
}

// Broken files give no image, never a crash; the reader refuses them before inflating more
// than the image can use.
TEST(PngReader, BrokenFilesGiveNoImage) {
  const std::string rows = std::string("\0\x10\x20\x30", 4) + std::string("\x02\x01\x01\x01", 4);
  const std::string good = MakePng(Header(3, 2, 8, 0), rows);
  TPNGReader check;
  check.LoadFromBytes(good, 0);
  ASSERT_TRUE(check.Usable());

  std::string bad_signature = good;
  bad_signature[1] = 'Q';
  std::string huge_length = good;
  huge_length.replace(8 + 25, 4, Be32(0x7FFFFFF0));  // the IDAT's length
  const std::string idat_only = kSignature + Chunk("IDAT", DeflateString(rows)) + Chunk("IEND", "");
  // 2^28 + 1 pixels, and 2^16 x 2^16: both beyond the limit whatever the data.
  const std::string too_many = MakePng(Header(16385, 16384, 8, 0), rows);
  const std::string far_too_many = MakePng(Header(65536, 65536, 1, 0), rows);
  // Within the limit, but the data hold a fraction of the rows: refused after a capped inflate.
  const std::string short_data = MakePng(Header(16384, 16384, 8, 0), std::string(100000, '\0'));
  std::string garbage = good;
  for (size_t i = 8 + 25 + 8 + 2; i < good.size() - 16; ++i) garbage[i] = static_cast<char>(i * 37);

  struct Case {
    const char* what;
    std::string png;
  };
  const Case cases[] = {
      {"wrong signature", bad_signature},
      {"first chunk not IHDR", idat_only},
      {"short IHDR", kSignature + Chunk("IHDR", "\0\0\0\3") + Chunk("IDAT", DeflateString(rows))},
      {"chunk longer than the file", huge_length},
      {"truncated in the data", good.substr(0, good.size() - 20)},
      {"signature only", kSignature},
      {"no IDAT", kSignature + Chunk("IHDR", Header(3, 2, 8, 0)) + Chunk("IEND", "")},
      {"zero width", MakePng(Header(0, 2, 8, 0), rows)},
      {"too many pixels", too_many},
      {"far too many pixels", far_too_many},
      {"rows missing", short_data},
      {"fewer bytes than the rows", MakePng(Header(3, 3, 8, 0), rows)},
      {"zlib garbage", garbage},
      {"undefined colour type", MakePng(Header(3, 2, 8, 5), rows)},
      {"RGB of 4 bits", MakePng(Header(3, 2, 4, 2), rows)},
      {"palette of 16 bits", MakePng(Header(1, 1, 16, 3), rows, Chunk("PLTE", "abc"))},
      {"palette image without PLTE", MakePng(Header(3, 2, 8, 3), rows)},
      {"unknown interlace method", MakePng(Header(3, 2, 8, 0, 2), rows)},
  };
  TPDFStructure store;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPNGReader reader;
    reader.LoadFromBytes(c.png, 0);
    EXPECT_FALSE(reader.Usable());
    TPDFImage image(&store, "Im");
    EXPECT_FALSE(LoadPNG(image, reader));
    EXPECT_EQ(image.reference, nullptr);
  }
}

}  // namespace
}  // namespace kestrane
