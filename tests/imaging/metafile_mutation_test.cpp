// Mutated metafiles through the reader and the player: every byte change, cut and size field
// of a valid EMF and WMF plays without a crash, a hang or a read outside the data, and the
// content it plays is a valid content stream.
#include <gtest/gtest.h>

#include <random>
#include <tuple>

#include "engine/pdf_image.h"
#include "imaging/metafile_test_helpers.h"
#include "support/bmp_builder.h"

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::BuildWmf;
using kestrane::test::EmfFontRec;
using kestrane::test::DibParts;
using kestrane::test::EmfBitmapRec;
using kestrane::test::EmfRec;
using kestrane::test::EmfTextRec;
using kestrane::test::FloatBits;
using kestrane::test::WmfRec;
using kestrane::test::WmfRecWithData;

// Builds one valid EMF that reaches most drawing paths of the player: mapping mode 8 with window
// and viewport extents, a saved and later restored state, a world transform, a brush and a pen
// created and selected, shapes, polygons, gradients, a clip region, paths that are ended, stroked,
// aborted and used for clipping, arcs in both directions, and text in several record forms.
std::string SampleEmf() {
  // Zero bounds, a count of 3, then three 32-bit points: the triangle (0, 0), (10, 0), (10, 10).
  std::string poly = EmfRec(3, {0, 0, 0, 0, 3, 0, 0, 10, 0, 10, 10});
  // One polygon of 3 points; 16-bit points are packed two coordinates per word, x in the low half,
  // so 0xA000A is (10, 10) and 0x000A is (10, 0).
  std::string poly16 = EmfRec(91, {0, 0, 0, 0, 1, 3, 3, 0x0, 0xA000A, 0x000A});
  // Two vertices, one rectangle, mode 0; each vertex is x, y and four 16-bit colour channels
  // packed two per word, so the first is red 0xFF00 and the second black, and the final pair joins
  // vertices 0 and 1.
  std::string gradient = EmfRec(118, {0, 0, 0, 0, 2, 1, 0, 0, 0, 0xFF00, 0, 10, 10, 0, 0, 0, 1});
  // Region-data size 48 and mode 1, then a region header for one rectangle and that rectangle, (1,
  // 1)-(5, 5).
  std::string region = EmfRec(75, {48, 1, 32, 1, 1, 16, 0, 0, 0, 0, 1, 1, 5, 5});
  // Three packed 16-bit points: (0, 0), (10, 5) and (3, 20).
  std::string polyline16 = EmfRec(87, {0, 0, 0, 0, 3, 0, 0x0005000A, 0x00140003});
  // Three 32-bit points, then their three type bytes 2, 4, 6 packed little-endian into one word,
  // with a zero byte padding it to four bytes.
  std::string polydraw = EmfRec(56, {0, 0, 0, 0, 3, 1, 1, 9, 9, 20, 4, 0x00060402});
  // Two polylines of 2 points each, 4 points in all: (0, 0)-(5, 5) and (1, 1)-(2, 9).
  std::string polypolyline = EmfRec(90, {0, 0, 0, 0, 2, 4, 2, 2, 0, 0x00050005, 0x00010001, 0x00090002});
  // Mode 1 runs the gradient the other way: from red 0xFF00 at (0, 0) to blue 0xFF00 at (30, 40).
  std::string gradient_v = EmfRec(118, {0, 0, 0, 0, 2, 1, 1, 0, 0, 0xFF00, 0, 30, 40, 0, 0xFF00, 0, 1});
  // The window of 100 by 100 is mapped onto a viewport of 64 by 64, matching the 64 by 64 picture
  // size given first.
  return BuildEmf(64, 64,
                  {EmfRec(17, {8}), EmfRec(9, {100, 100}), EmfRec(11, {64, 64}), EmfRec(33, {}),
                   EmfRec(35, {FloatBits(1), 0, 0, FloatBits(1), FloatBits(3), 0}), EmfRec(39, {1, 0, 0xFF, 0}),
                   EmfRec(37, {1}), EmfRec(38, {2, 0, 2, 0, 0xFF00}), EmfRec(37, {2}), EmfRec(43, {1, 1, 50, 50}),
                   EmfRec(42, {5, 5, 60, 40}), poly, poly16, gradient, region, EmfRec(59, {}),
                   EmfRec(54, {9, 9}), EmfRec(60, {}), EmfRec(67, {5}), EmfRec(45, {0, 0, 10, 10, 10, 5, 5, 10}),
                   EmfRec(57, {2}), EmfRec(46, {40, 40, 0, 0, 10, 5, 10, 5}), EmfRec(47, {0, 0, 30, 20, 0, 0, 30, 20}),
                   EmfRec(55, {0, 0, 20, 20, 20, 10, 10, 20}), EmfRec(41, {20, 20, 10, FloatBits(30), FloatBits(-400)}),
                   EmfRec(44, {50, 50, 10, 10, 8, 8}), polyline16, polydraw, polypolyline, gradient_v, EmfRec(59, {}),
                   EmfRec(54, {3, 3}), EmfRec(64, {}), EmfRec(54, {4, 4}), EmfRec(68, {}), EmfRec(63, {}),
                   EmfRec(34, {-1}), EmfRec(40, {1}), EmfFontRec(3, -20, 900, 700, 204, u"Arial"), EmfRec(37, {3}),
                   EmfRec(22, {1 + 24}), EmfRec(18, {2}), EmfTextRec(5, 5, u"Hi Да", 0x6, {3, 4, 5, 6, 7}, {0, 0, 20, 20}),
                   EmfTextRec(5, 5, {43, 72}, 0x10), EmfTextRec(5, 5, u"ab", 0, {}, {0, 0, 0, 0}, false),
                   EmfRec(97, {0, 0, 0, 0, 1, 0, 0, 1, 5, 5, 1, 80, 0, 0, 0, 0, 0, 0, 0x41}),
                   EmfRec(108, {5, 5, 2, 0x300, 1, 0, 0, 0x6968})});
}

// Builds one valid WMF with shapes, polygons, arcs, a font and two text records, so that the
// played content contains text as well as paths.
std::string SampleWmf() {
  return BuildWmf(0, 0, 1000, 800, 1440,
                  {WmfRec(0x02FC, {0, 0xFF, 0, 0}), WmfRec(0x012D, {0}), WmfRec(0x020C, {100, 100}),
                   WmfRec(0x041B, {50, 50, 0, 0}), WmfRec(0x0324, {3, 0, 0, 9, 0, 9, 9}),
                   WmfRec(0x0538, {2, 3, 3, 0, 0, 5, 0, 5, 5, 1, 1, 2, 1, 2, 2}), WmfRec(0x001E, {}),
                   WmfRec(0x020F, {3, 4}), WmfRec(0x0211, {1, 2}), WmfRec(0x0410, {1, 2, 1, 2}),
                   WmfRec(0x0412, {2, 1, 2, 1}), WmfRec(0x0416, {40, 40, 2, 2}), WmfRec(0x0415, {5, 5, 1, 1}),
                   WmfRec(0x0220, {1, 1}),
                   WmfRec(0x06FF, {0, 6, 0, 0, 0, 2, 0, 10, 10, 30, 40, 2, 10, 20, 10, 30, 2, 2, 20, 40, 10, 20, 2}),
                   WmfRec(0x0228, {1, 0}), WmfRec(0x012B, {1}), WmfRec(0x0429, {1, 0, 2, 2}), WmfRec(0x012A, {1}),
                   WmfRec(0x012C, {1}), WmfRec(0x0817, {90, 50, 50, 90, 90, 90, 10, 10}),
                   WmfRec(0x081A, {9, 5, 5, 9, 9, 9, 1, 1}), WmfRec(0x0830, {9, 5, 5, 9, 9, 9, 1, 1}),
                   WmfRec(0x0325, {3, 0, 0, 9, 0, 9, 9}), WmfRec(0x061C, {4, 4, 0, 0, 20, 20}), WmfRec(0x0127, {-1}),
                   WmfRec(0x01F0, {1}), WmfRec(0x01F0, {0}),
                   WmfRec(0x02FB, {-20, 0, 0, 0, 700, 0, 204 << 8, 0, 0, 0x7241, 0x6169, 0x6C}), WmfRec(0x012D, {0}),
                   WmfRec(0x0521, {2, 0x6948, 10, 10}), WmfRec(0x0A32, {20, 20, 3, 6, 0, 0, 50, 50, 0x6261, 0x63, 4, 5, 6})});
}

// Small bitmaps of 4 x 3 pixels: 24 bits, 8 bits with two palette entries, 1 bit, RLE8.
std::vector<DibParts> SampleBitmaps() {
  // Each spec differs only in bit depth, compression and pixel bytes; the 24-bit rows take 12
  // bytes each, padded to 16, hence 48 bytes for 3 rows.
  std::vector<DibParts> out;
  for (const auto& [bits, compression, pixels] :
       {std::tuple<uint16_t, uint32_t, std::string>{24, 0, std::string(48, '\x7F')},
        {8, 0, std::string("\x00\x01\x00\x01\x01\x00\x01\x00\x00\x00\x01\x01", 12)},
        {1, 0, std::string("\xA0\0\0\0\x50\0\0\0\xF0\0\0\0", 12)},
        {8, 1, std::string("\x04\x01\x00\x00\x02\x01\x00\x00\x00\x01", 10)}}) {
    kestrane::test::BmpSpec spec;
    spec.width = 4;
    spec.height = 3;
    spec.bit_count = bits;
    spec.compression = compression;
    // colours_used of 2 makes the two-entry palette the whole colour table; at 1 bit per pixel, 2
    // entries are already the full table.
    if (bits <= 8) spec.palette = {0x000000, 0xFF8000};
    if (bits == 8) spec.colours_used = 2;
    spec.pixels = pixels;
    // Splitting each BMP into its header and pixel parts lets callers place them separately in
    // records or join them into a packed DIB.
    out.push_back(kestrane::test::SplitBmp(kestrane::test::BuildBmp(spec)));
  }
  return out;
}

// Builds one EMF with one record of each bitmap kind the player handles, with the stock-free red
// brush selected first for any pattern fills.
std::string SampleBitmapEmf() {
  const std::vector<DibParts> b = SampleBitmaps();
  // The blit records carry a float transform; 1.0 in its two diagonal places leaves the source
  // unscaled.
  const int64_t one = FloatBits(1);
  std::vector<std::string> records = {EmfRec(39, {1, 0, 0xFF, 0}), EmfRec(37, {1})};
  for (const DibParts& dib : b) {
    // Each of the four bitmaps is stretched from its 4 x 3 source into an 8 x 6 destination at (1,
    // 1).
    records.push_back(EmfBitmapRec(81, {0, 0, 0, 0, 1, 1, 0, 0, 4, 3, 0, 0, 0, 0, 0, 0xCC0020, 8, 6}, {{&dib, 48}}));
  }
  records.push_back(EmfBitmapRec(76, {0, 0, 0, 0, 2, 2, 4, 3, 0x8800C6, 1, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0},
                                 {{&b[2], 84}}));
  // This blit carries no bitmap at all, so it only exercises a raster operation without a source.
  records.push_back(EmfBitmapRec(76, {0, 0, 0, 0, 2, 2, 4, 3, 0x550009, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0}, {}));
  records.push_back(EmfBitmapRec(77, {0, 0, 0, 0, 2, 2, 9, 9, 0xEE0086, 1, 1, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2},
                                 {{&b[1], 84}}));
  records.push_back(EmfBitmapRec(78, {0, 0, 0, 0, 0, 0, 4, 3, 0xAACC0020, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0},
                                 {{&b[0], 84}, {&b[2], 112}}));
  records.push_back(EmfBitmapRec(79, {0, 0, 0, 0, 0, 0, 9, 2, 1, 7, 0, 0, 4, 3, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0},
                                 {{&b[3], 96}, {&b[2], 124}}));
  records.push_back(EmfBitmapRec(80, {0, 0, 0, 0, 3, 3, 0, 0, 4, 2, 0, 0, 0, 0, 0, 1, 2}, {{&b[0], 48}}));
  records.push_back(EmfBitmapRec(114, {0, 0, 0, 0, 0, 0, 4, 3, 0x800000, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3},
                                 {{&b[1], 84}}));
  records.push_back(EmfBitmapRec(116, {0, 0, 0, 0, 0, 0, 4, 3, 0xFF8000, 0, 0, one, 0, 0, one, 0, 0, 0, 0, 0, 0, 0, 0, 4, 3},
                                 {{&b[3], 84}}));
  // Three vertices, one triangle, mode 2: a red corner at (0, 0), a blue one at (40, 0) and a
  // green one at (5, 30).
  records.push_back(
      EmfRec(118, {0, 0, 0, 0, 3, 1, 2, 0, 0, 0xFF00, 0, 40, 0, 0, 0xFF00, 5, 30, 0xFF000000, 0, 0, 1, 2}));
  return BuildEmf(64, 64, records);
}

// Builds one WMF with bitmap records: four carry the 8-bit bitmap as a packed DIB, one the device
// bitmap, and the last two carry no bitmap data.
std::string SampleBitmapWmf() {
  const std::vector<DibParts> b = SampleBitmaps();
  const std::string packed = b[1].info + b[1].bits;
  std::string device_bitmap;
  // A device bitmap of type 0, 4 by 3 pixels, 2 bytes per row, then one plane and one bit per
  // pixel, followed by three rows of two bytes.
  for (int v : {0, 4, 3, 2}) kestrane::test::Put16(device_bitmap, static_cast<uint16_t>(v));
  device_bitmap += std::string("\x01\x01\xA0\x00\x50\x00\xF0\x00", 8);
  return BuildWmf(0, 0, 100, 100, 96,
                  {WmfRec(0x02FC, {0, 0xFF, 0, 0}), WmfRec(0x012D, {0}),
                   WmfRecWithData(0x0F43, {0x20, 0xCC, 0, 3, 4, 0, 0, 6, 8, 1, 1}, packed),
                   WmfRecWithData(0x0940, {0x20, 0xCC, 0, 0, 3, 4, 2, 2}, packed),
                   WmfRecWithData(0x0B41, {0x20, 0xCC, 3, 4, 0, 0, 9, 9, 2, 2}, packed),
                   WmfRecWithData(0x0D33, {0, 3, 0, 0, 0, 3, 4, 5, 5}, packed),
                   WmfRecWithData(0x0922, {0x20, 0xCC, 0, 0, 3, 4, 7, 7}, device_bitmap),
                   WmfRec(0x0922, {0x09, 0x55, 0, 0, 0, 3, 4, 7, 7}), WmfRec(0x061D, {0x21, 0xF0, 5, 5, 1, 1})});
}

// The content the file plays into.
std::string PlayAsFile(const std::string& data) {
  std::string emf;
  int width = 0, height = 0;
  bool enhanced = true;
  // Data the reader rejects plays nothing and yields an empty string; for both formats, the emf
  // text it fills is what the player plays.
  if (!kestrane::ReadMetafileData(data, emf, width, height, enhanced)) return {};
  kestrane::test::PlayerFixture f;
  f.player.PlayRecords(emf);
  // Checking here means every cut and mutated file, not just the valid samples, must leave a
  // content stream that the check finds no fault in.
  EXPECT_EQ(kestrane::test::ContentStreamFault(f.player.Painter().Buffer()), "");
  return f.player.Painter().Buffer();
}

TEST(MetafileMutation, MutatedFilesPlaySafely) {
  // A fixed seed makes every failing mutation repeat on the next run.
  std::mt19937 random(20261214);
  for (const std::string& sample : {SampleEmf(), SampleWmf()}) {
    // The samples' text records draw text.
    EXPECT_NE(PlayAsFile(sample).find("Tj"), std::string::npos);
  }
  // The bitmap samples are mostly pixel data: fewer rounds reach their record fields as often.
  for (const auto& [sample, rounds] : {std::pair{SampleEmf(), 1000}, std::pair{SampleWmf(), 1000},
                                       std::pair{SampleBitmapEmf(), 300}, std::pair{SampleBitmapWmf(), 300}}) {
    // Truncations every 7 bytes, from empty up to just short of the whole file, cut records and
    // headers at many different places.
    for (size_t cut = 0; cut < sample.size(); cut += 7) PlayAsFile(sample.substr(0, cut));
    for (int round = 0; round < rounds; ++round) {
      std::string data = sample;
      // One to four changed bytes per round, each at a random position.
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < changes; ++i) {
        const size_t at = random() % data.size();
        // Besides random bytes, writing 0xFF or 0x00 drives any size or count field it lands on to
        // its largest or smallest value.
        switch (random() % 3) {
          case 0: data[at] = static_cast<char>(random()); break;
          case 1: data[at] = '\xFF'; break;
          default: data[at] = '\x00'; break;
        }
      }
      PlayAsFile(data);
    }
  }
}

}  // namespace

namespace {

// The bitmap samples are whole: every bitmap record of them draws an image before mutation, and
// none is a damaged record.
TEST(MetafileMutation, BitmapSamplesDrawTheirImages) {
  // The expected counts are the images these samples draw when played whole: 13 for the EMF and 5
  // for the WMF.
  for (const auto& [sample, images] : {std::pair{SampleBitmapEmf(), size_t{13}}, std::pair{SampleBitmapWmf(), size_t{5}}}) {
    std::string emf;
    int width = 0, height = 0;
    bool enhanced = true;
    int64_t damaged = 0;
    // The reader reports the records it found damaged through the last argument; added to the
    // player's own count, the total must be zero for these samples.
    ASSERT_TRUE(kestrane::ReadMetafileData(sample, emf, width, height, enhanced, &damaged));
    kestrane::test::PlayerFixture f;
    f.player.PlayRecords(emf);
    EXPECT_EQ(f.images.size(), images);
    EXPECT_EQ(damaged + f.player.damaged_records, 0);
  }
}

}  // namespace
