// The TIFF directory reader on hand-built files, the page images it leads to, and its
// behaviour on mutated input.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/tiff_image.h"
#include "imaging/raster/tiff_reader.h"

namespace kestrane {
namespace {

// Builds a TIFF: directories of entries, extra data placed after them.
class TiffBuilder {
 public:
  // The header is eight bytes: the byte-order mark, the number 42 in that order, and the offset 8
  // of the first directory. The first Directory() call therefore lands exactly where the header
  // points.
  explicit TiffBuilder(bool big_endian = false) : big_(big_endian) {
    data_ = big_ ? "MM" : "II";
    Word(42);
    Long(8);
  }
  void Word(uint32_t v) { Put(v, 2); }
  void Long(uint32_t v) { Put(v, 4); }
  // Writes the low `size` bytes of v, least significant first for "II" and most significant first
  // for "MM". For example, Put(0x0102, 2) gives 02 01 and 01 02 respectively.
  void Put(uint32_t v, int size) {
    for (int i = 0; i < size; ++i) data_ += char(v >> (8 * (big_ ? size - 1 - i : i)));
  }
  // One 12-byte directory entry holds a tag, a field type, a value count, and either the value
  // itself or the offset of the values.
  struct Entry {
    uint32_t tag, type, count, value;
    bool short_value = false;  // value in the first two bytes
  };
  // One directory at the current end, followed by the next offset `next`.
  size_t Directory(const std::vector<Entry>& entries, uint32_t next = 0) {
    // A directory of n entries takes 2 + 12 * n + 4 bytes, which the tests use to work out where
    // data appended after it begins.
    const size_t at = data_.size();
    Word(uint32_t(entries.size()));
    for (const Entry& e : entries) {
      Word(e.tag);
      Word(e.type);
      Long(e.count);
      // A short value is written as a word followed by two filler bytes. In either byte order it
      // then fills the first two bytes of the four-byte field, and the reader must ignore the
      // other two.
      if (e.short_value) {
        Word(e.value);
        Word(0xABCD);  // padding that must not matter
      } else {
        Long(e.value);
      }
    }
    Long(next);
    return at;
  }
  // Returns the offset at which the appended bytes start.
  size_t Append(const std::string& bytes) {
    const size_t at = data_.size();
    data_ += bytes;
    return at;
  }
  std::string& Data() { return data_; }

 private:
  bool big_;
  std::string data_;
};

// Reads `data` into the caller's reader when `out` is given, so a test can also inspect valid and
// page_count. The result of GetPage is ignored, so a page that cannot be read comes back as a
// default-constructed record.
TTIFFPage Parse(const std::string& data, int page = 1, TTiffReader* out = nullptr) {
  TTiffReader local;
  TTiffReader& tiff = out ? *out : local;
  tiff.LoadFromString(data);
  TTIFFPage result;
  tiff.GetPage(page, result);
  return result;
}

// An empty directory still counts as a page, and its record keeps the values it starts with.
TEST(TiffReaderTest, DirectoryWithoutEntriesKeepsStartValues) {
  TiffBuilder b;
  b.Directory({});
  TTiffReader tiff;
  const TTIFFPage page = Parse(b.Data(), 1, &tiff);
  EXPECT_TRUE(tiff.valid);
  EXPECT_EQ(tiff.page_count, 1);
  EXPECT_EQ(page.bits_per_sample, 8);
  EXPECT_EQ(page.samples_per_pixel, 1);
  EXPECT_EQ(page.predictor, 1);
  EXPECT_EQ(page.width, 0);
  EXPECT_EQ(page.compression, kTiffUnsupported);
  EXPECT_TRUE(page.strips.empty());
}

TEST(TiffReaderTest, TagValues) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    TiffBuilder b(big);
    // 34 bytes: the directory of 12 entries is at 8 and takes 2 + 12 * 12 + 4 = 150 bytes.
    const uint32_t after = 8 + 150;
    // The values the entries point to follow the directory. Three BitsPerSample words sit at 158,
    // three StripOffsets words at 164, and three StripByteCounts longs at 170. The rationals 300/1
    // and 600/2 sit at 182 and 190, so both resolutions come out as 300.
    b.Directory({{256, 3, 1, 100, true},
                 {257, 4, 1, 50},
                 {258, 3, 3, after},
                 {259, 3, 1, 3, true},
                 {262, 3, 1, 1, true},
                 {266, 3, 1, 2, true},
                 {273, 3, 3, after + 6},
                 {277, 3, 1, 3, true},
                 {279, 4, 3, after + 12},
                 {282, 5, 1, after + 24},
                 {283, 5, 1, after + 32},
                 {292, 4, 1, 1}});
    TiffBuilder values(big);  // only for its byte order
    // The constructor writes a header, which is dropped so that only the value bytes are appended.
    values.Data().clear();
    for (uint32_t v : {8, 8, 8}) values.Word(v);
    for (uint32_t v : {190, 200, 210}) values.Word(v);
    for (uint32_t v : {10, 10, 1000}) values.Long(v);  // the last strip reaches past the end
    for (uint32_t v : {300, 1, 600, 2}) values.Long(v);
    b.Append(values.Data());
    // Twenty filler bytes make the data 218 bytes long, so the third strip at 210 has only 8 of
    // its claimed 1000 bytes.
    b.Append(std::string(20, 'x'));
    const TTIFFPage page = Parse(b.Data());
    EXPECT_EQ(page.width, 100);
    EXPECT_EQ(page.height, 50);
    EXPECT_EQ(page.bits_per_sample, 8);
    // Compression 3 with T4Options (tag 292) bit 0 set reads as two-dimensional Group 3.
    EXPECT_EQ(page.compression, kTiffGroup3TwoD);
    EXPECT_TRUE(page.black_is_zero);
    EXPECT_EQ(page.fill_order, 2);
    EXPECT_EQ(page.samples_per_pixel, 3);
    EXPECT_EQ(page.rows_per_strip, 50) << "absent RowsPerStrip is the height";
    EXPECT_EQ(page.x_resolution, 300);
    EXPECT_EQ(page.y_resolution, 300);
    ASSERT_EQ(page.strips.size(), 3u);
    EXPECT_EQ(page.strips[0].offset, 190u);
    EXPECT_EQ(page.strips[0].size, 10u);
    EXPECT_EQ(page.strips[2].offset, 210u);
    EXPECT_EQ(page.strips[2].size, b.Data().size() - 210) << "cut at the end of the data";
  }
}

TEST(TiffReaderTest, ResolutionsAndRowsPerStrip) {
  // Expected outcomes: a missing YResolution leaves both resolutions at 0, and a zero denominator
  // gives 0. Unit 3 converts per-centimetre values to per inch (11811/100 * 2.54 = 299.9994,
  // rounded to 300). A RowsPerStrip of 0, or above the height of 20, becomes 20.
  struct Case {
    uint32_t x_num, x_den, unit;
    bool with_y;
    uint32_t rows;
    int32_t expected_res, expected_rows;
  } cases[] = {
      {300, 1, 2, true, 1, 300, 1},
      {11811, 100, 3, true, 0xFFFFFFFF, 300, 20},
      {72, 0, 2, true, 0, 0, 20},
      {300, 1, 2, false, 7, 0, 7},
      {5, 2, 1, true, 20, 2, 20},  // 2.5 rounds to even
  };
  for (const Case& c : cases) {
    TiffBuilder b;
    // Six entries put the rational right after the directory, at 8 + 2 + 72 + 4 = 86. The unknown
    // tag 999 fills the sixth slot, and the YResolution slot when with_y is false, so that offset
    // stays the same in every case.
    const uint32_t after = 8 + 2 + 12 * 6 + 4;
    b.Directory({{257, 3, 1, 20, true},
                 {278, 4, 1, c.rows},
                 {282, 5, 1, after},
                 {c.with_y ? 283u : 999u, 5, 1, after},
                 {296, 3, 1, c.unit, true},
                 {999, 3, 1, 0, true}});
    b.Long(c.x_num);
    b.Long(c.x_den);
    const TTIFFPage page = Parse(b.Data());
    EXPECT_EQ(page.x_resolution, c.expected_res) << c.x_num << "/" << c.x_den;
    EXPECT_EQ(page.y_resolution, c.expected_res);
    EXPECT_EQ(page.rows_per_strip, c.expected_rows);
  }
}

TEST(TiffReaderTest, CompressionKinds) {
  const std::pair<uint32_t, uint8_t> kinds[] = {{1, kTiffUncompressed}, {2, kTiffUnsupported}, {3, kTiffGroup3},
                                                {4, kTiffGroup4},       {5, kTiffLzw},         {7, kTiffUnsupported},
                                                {32773, kTiffPackBits}};
  for (const auto& [value, kind] : kinds) {
    TiffBuilder b;
    b.Directory({{259, 3, 1, value, true}});
    EXPECT_EQ(Parse(b.Data()).compression, kind) << value;
  }
  TiffBuilder b;
  // The single width entry keeps the directory non-empty, unlike the start-values test, where no
  // entry at all leaves kTiffUnsupported.
  b.Directory({{256, 4, 1, 1}});
  EXPECT_EQ(Parse(b.Data()).compression, kTiffUncompressed) << "no tag: the format's default";
}

TEST(TiffReaderTest, ChainsEndOnEveryInput) {
  // Three directories; the last next offset is replaced.
  const std::pair<const char*, std::pair<uint32_t, int>> cases[] = {
      {"ends with 0", {0, 3}},
      {"back to the first", {8, 3}},
      {"to itself", {8 + 18 * 2, 3}},
      {"past the end", {0xFFFFFFF0u, 3}},
  };
  // Each one-entry directory takes 18 bytes, so the three sit at 8, 26 and 44. The third's next
  // offset is 0, the first directory, the third itself, or far outside the data. In every case the
  // chain yields exactly three pages without looping.
  for (const auto& [what, next_and_count] : cases) {
    SCOPED_TRACE(what);
    TiffBuilder b;
    b.Directory({{256, 3, 1, 1, true}}, 8 + 18);
    b.Directory({{256, 3, 1, 2, true}}, 8 + 36);
    b.Directory({{256, 3, 1, 3, true}}, next_and_count.first);
    TTiffReader tiff;
    tiff.LoadFromString(b.Data());
    EXPECT_EQ(tiff.page_count, next_and_count.second);
    TTIFFPage page;
    // Pages are numbered from 1, and the width 3 shows that page 3 is the third directory.
    EXPECT_TRUE(tiff.GetPage(3, page));
    EXPECT_EQ(page.width, 3);
    page.width = 77;
    EXPECT_FALSE(tiff.GetPage(0, page));
    EXPECT_FALSE(tiff.GetPage(4, page));
    EXPECT_EQ(page.width, 77) << "a page outside the count leaves the record";
  }
  TiffBuilder bad;
  // Byte 2 is the low byte of the magic number in "II" order, so 42 becomes 43 and the file is
  // refused even though a directory follows.
  bad.Data()[2] = 43;
  bad.Directory({});
  TTiffReader tiff;
  tiff.LoadFromString(bad.Data());
  EXPECT_FALSE(tiff.valid);
  EXPECT_EQ(tiff.page_count, 0);
}

// The image of a page built by hand, in a store that numbers registered objects.
class TiffPageImageTest : public ::testing::Test {
 protected:
  // Every registered object is recorded and numbered 1, 2, ... in registration order with
  // generation 0. So registered_.back() is the object registered last and registered_[i] is the
  // (i+1)th.
  void SetUp() override {
    store_.on_register_object = [this](TPDFObject*, TPDFObject* object, int& number, int& generation) {
      registered_.push_back(object);
      number = static_cast<int>(registered_.size());
      generation = 0;
    };
  }
  bool Load(const std::string& data, int page = 1) {
    tiff_.LoadFromString(data);
    return LoadTIFFPage(image_, tiff_, page);
  }
  std::string Text(const std::string& key) {
    // Yields "" both when no dictionary has been built and when the key is missing, so tests can
    // assert that an entry is absent by comparing with "".
    TPDFObject* value = image_.dictionary ? image_.dictionary->GetValue(key, false) : nullptr;
    return value ? value->ToText() : "";
  }
  // Treats the last registered object as the image stream; GetRawData gives its bytes as stored.
  std::string Data() { return static_cast<TPDFStream*>(registered_.back())->GetRawData(); }

  TPDFStructure store_;
  std::vector<TPDFObject*> registered_;
  TTiffReader tiff_;
  TPDFImage image_{&store_, "RiruvAZIImtest"};
};

// A page of the given layout whose single strip holds `strip`.
std::string OnePage(uint32_t width, uint32_t height, uint32_t compression, uint32_t photometric, uint32_t bits,
                    uint32_t samples, const std::string& strip, uint32_t rows = 0, uint32_t predictor = 1,
                    uint32_t fill_order = 1) {
  TiffBuilder b;
  // Eleven entries end at 8 + 2 + 132 + 4 = 146, where the strip is appended. A rows value of 0
  // stands for one strip covering the whole height.
  const uint32_t strip_at = 8 + 2 + 12 * 11 + 4;
  b.Directory({{256, 4, 1, width},
               {257, 4, 1, height},
               {258, 3, 1, bits, true},
               {259, 3, 1, compression, true},
               {262, 3, 1, photometric, true},
               {266, 3, 1, fill_order, true},
               {273, 4, 1, strip_at},
               {277, 3, 1, samples, true},
               {278, 4, 1, rows ? rows : height},
               {279, 4, 1, uint32_t(strip.size())},
               {317, 3, 1, predictor, true}});
  b.Append(strip);
  return b.Data();
}

TEST_F(TiffPageImageTest, UncompressedLayouts) {
  // Photometric 2 is RGB, 5 is CMYK, 1 is black-is-zero and 0 is white-is-zero. A fourth RGB
  // sample is dropped, white-is-zero grey gets Decode [1 0], and one-bit black-is-zero gets [0 1].
  // Eight-bit black-is-zero grey needs no Decode.
  struct Case {
    const char* what;
    uint32_t photometric, bits, samples;
    std::string strip, samples_out, colour_space, decode;
  } cases[] = {
      {"RGB", 2, 8, 3, "\x01\x02\x03\x04\x05\x06", "\x01\x02\x03\x04\x05\x06", "/DeviceRGB", ""},
      {"RGB with a fourth sample", 2, 8, 4, "\x01\x02\x03\xFF\x04\x05\x06\xFF", "\x01\x02\x03\x04\x05\x06",
       "/DeviceRGB", ""},
      {"CMYK", 5, 8, 4, "\x01\x02\x03\x04\x05\x06\x07\x08", "\x01\x02\x03\x04\x05\x06\x07\x08", "/DeviceCMYK", ""},
      {"grey, black is zero", 1, 8, 1, "\x10\x20", "\x10\x20", "/DeviceGray", ""},
      {"grey, white is zero", 0, 8, 1, "\x10\x20", "\x10\x20", "/DeviceGray", "[ 1 0 ]"},
      {"bilevel, black is zero", 1, 1, 1, "\x80", "\x80", "/DeviceGray", "[ 0 1 ]"},
      {"bilevel, white is zero", 0, 1, 1, "\x80", "\x80", "/DeviceGray", "[ 1 0 ]"},
      {"half a row: the rest is white", 2, 8, 3, "\x01\x02\x03", "\x01\x02\x03\xFF\xFF\xFF", "/DeviceRGB", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing per case keeps registered_ limited to this page's objects.
    registered_.clear();
    ASSERT_TRUE(Load(OnePage(c.bits == 1 ? 2 : 2, 1, 1, c.photometric, c.bits, c.samples, c.strip)));
    EXPECT_EQ(image_.image_type, TPDFImage::kTiffPage);
    EXPECT_EQ(Data(), c.samples_out);
    EXPECT_EQ(Text("ColorSpace"), c.colour_space);
    EXPECT_EQ(Text("Decode"), c.decode);
    EXPECT_EQ(Text("Filter"), "");
  }
}

TEST_F(TiffPageImageTest, UnsupportedLayoutsGiveNoImage) {
  // Sixty-four bytes cover every layout tried, so none of these pages lacks data except the last,
  // which passes an empty strip.
  const std::string strip(64, '\x11');
  EXPECT_FALSE(Load(OnePage(2, 1, 1, 2, 16, 3, strip))) << "16-bit RGB";
  EXPECT_FALSE(Load(OnePage(2, 1, 1, 1, 8, 2, strip))) << "grey with alpha";
  EXPECT_FALSE(Load(OnePage(2, 1, 8, 2, 8, 3, strip))) << "Deflate";
  EXPECT_FALSE(Load(OnePage(2, 1, 5, 1, 8, 1, strip, 0, 3))) << "floating-point predictor";
  EXPECT_FALSE(Load(OnePage(2, 1, 1, 3, 8, 1, strip))) << "palette without a colour map";
  // 65536 * 65536 = 2^32 pixels, which is above the 2^28 limit the message names.
  EXPECT_FALSE(Load(OnePage(0x10000, 0x10000, 1, 1, 8, 1, strip))) << "beyond 2^28 pixels";
  EXPECT_FALSE(Load(OnePage(2, 1, 1, 1, 8, 1, ""))) << "no strip data";
  // A refused page registers no object at all.
  EXPECT_TRUE(registered_.empty());
}

// LZW codes of literal bytes only (9 bits, most significant bit first): clear, bytes, end.
std::string LzwLiterals(const std::string& bytes) {
  // 256 is the clear code and 257 the end code. Literals alone keep the table far below the point
  // where the code width grows, so nine bits fit every code here.
  std::vector<int> codes{256};
  for (char c : bytes) codes.push_back(uint8_t(c));
  codes.push_back(257);
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (int code : codes) {
    // Fewer than 8 unwritten bits remain between codes, so at most 16 bits are pending here. Bits
    // shifted off the top were already written.
    buffer = buffer << 9 | uint32_t(code);
    bits += 9;
    while (bits >= 8) {
      out += char(buffer >> (bits - 8));
      bits -= 8;
    }
  }
  // The last partial byte is left-aligned and padded with zero bits. For the clear code alone, 256
  // gives 0x80 and leaves one pending bit.
  if (bits > 0) out += char(buffer << (8 - bits));
  return out;
}

TEST_F(TiffPageImageTest, LzwWithHorizontalDifferencing) {
  // With predictor 2, each byte adds the previous one modulo 256: 0x0A, then 0x0A + 0x05 = 0x0F,
  // then 0x0F + 0xFA = 0x109, kept as 0x09.
  ASSERT_TRUE(Load(OnePage(3, 1, 5, 1, 8, 1, LzwLiterals("\x0A\x05\xFA"), 0, 2)));
  EXPECT_EQ(Data(), "\x0A\x0F\x09");
  registered_.clear();
  // With three samples the sum runs per channel: 0x0A + 0x01 = 0x0B, 0x14 + 0x02 = 0x16, and 0x1E
  // + 0x03 = 0x21.
  ASSERT_TRUE(Load(OnePage(2, 1, 5, 2, 8, 3, LzwLiterals("\x0A\x14\x1E\x01\x02\x03"), 0, 2)));
  EXPECT_EQ(Data(), "\x0A\x14\x1E\x0B\x16\x21");
}

// A strip that holds only the first of two rows: the missing row is completed with samples
// that show white under the image's colour space and decode array.
TEST_F(TiffPageImageTest, ShortStripsShowWhite) {
  // White is 0xFF for RGB and black-is-zero grey. It is 0x00 for white-is-zero, whose Decode is [1
  // 0], and for CMYK, where no ink is white. One-bit rows of width 8 take one byte each.
  struct Case {
    const char* what;
    uint32_t width, photometric, bits, samples;
    std::string strip, samples_out;
  } cases[] = {
      {"RGB", 1, 2, 8, 3, "\x01\x02\x03", "\x01\x02\x03\xFF\xFF\xFF"},
      {"grey, black is zero", 2, 1, 8, 1, "\x10\x20", "\x10\x20\xFF\xFF"},
      {"grey, white is zero", 2, 0, 8, 1, "\x10\x20", std::string("\x10\x20\0\0", 4)},
      {"bilevel, black is zero", 8, 1, 1, 1, "\x5A", "\x5A\xFF"},
      {"bilevel, white is zero", 8, 0, 1, 1, "\x5A", std::string("\x5A\0", 2)},
      {"CMYK", 1, 5, 8, 4, "\x01\x02\x03\x04", std::string("\x01\x02\x03\x04\0\0\0\0", 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    registered_.clear();
    ASSERT_TRUE(Load(OnePage(c.width, 2, 1, c.photometric, c.bits, c.samples, c.strip)));
    EXPECT_EQ(Data(), c.samples_out);
  }
  // With horizontal differencing the missing row is white too, not a sum of padding.
  registered_.clear();
  // The strip decodes to one row of 0x0A 0x0F 0x09, and the second row is plain 0xFF rather than
  // running sums.
  ASSERT_TRUE(Load(OnePage(3, 2, 5, 1, 8, 1, LzwLiterals("\x0A\x05\xFA"), 0, 2)));
  EXPECT_EQ(Data(), "\x0A\x0F\x09\xFF\xFF\xFF");
  // A palette page is completed with its lightest colour (index 2 of four here).
  TiffBuilder b;
  // The colour map of 3 * 256 words starts right after the eleven-entry directory at 146, and the
  // strip follows the map's 1536 bytes.
  const uint32_t map_at = 8 + 2 + 12 * 11 + 4;
  b.Directory({{256, 4, 1, 2},
               {257, 4, 1, 2},
               {258, 3, 1, 8, true},
               {259, 3, 1, 1, true},
               {262, 3, 1, 3, true},
               {273, 4, 1, map_at + 3 * 256 * 2},
               {277, 3, 1, 1, true},
               {278, 4, 1, 2},
               {279, 4, 1, 2},
               {317, 3, 1, 1, true},
               {320, 3, 3 * 256, map_at}});
  // The map holds all reds, then all greens, then all blues. Only index 2 is 0xFFFF in every
  // channel, index 1 is pure red, and the rest are black.
  for (int colour = 0; colour < 3; ++colour)
    for (int i = 0; i < 256; ++i) b.Word(i == 2 ? 0xFFFF : i == 1 && colour == 0 ? 0xFFFF : 0);
  // One row of indices 1 and 3 for the width of 2; the second row is missing.
  b.Append("\x01\x03");
  registered_.clear();
  ASSERT_TRUE(Load(b.Data()));
  EXPECT_EQ(Data(), "\x01\x03\x02\x02");
}

TEST_F(TiffPageImageTest, FaxPages) {
  // One strip: the image itself, with the strip bytes (bit-reversed for FillOrder 2).
  ASSERT_TRUE(Load(OnePage(1728, 2200, 4, 0, 1, 1, "\x01\x80\x0F", 0, 1, 2)));
  EXPECT_EQ(Text("Type"), "");
  EXPECT_EQ(Text("Width"), "1728");
  EXPECT_EQ(Text("Height"), "2200");
  EXPECT_EQ(Text("Filter"), "/CCITTFaxDecode");
  EXPECT_EQ(Text("DecodeParms"), "<<\n/K -1\n/Columns 1728\n/Rows 2200\n>>\n");
  EXPECT_EQ(Data(), "\x80\x01\xF0");

  // Group 3, two-dimensional, black is zero, three strips of 1000 rows: a form of three bands.
  TiffBuilder b;
  // Ten entries end at 134, where three StripOffsets longs start. The three StripByteCounts follow
  // at 146, and the strip bytes at 158, two bytes per strip: "ab", "cd", "ef".
  const uint32_t arrays = 8 + 2 + 12 * 10 + 4;
  b.Directory({{256, 4, 1, 1728},
               {257, 4, 1, 2200},
               {258, 3, 1, 1, true},
               {259, 3, 1, 3, true},
               {262, 3, 1, 1, true},
               {273, 4, 3, arrays},
               {277, 3, 1, 1, true},
               {278, 4, 1, 1000},
               {279, 4, 3, arrays + 12},
               {292, 4, 1, 1}});
  for (uint32_t v : {arrays + 24, arrays + 26, arrays + 28, 2u, 2u, 2u}) b.Long(v);
  b.Append("abcdef");
  registered_.clear();
  image_.reference = nullptr;
  ASSERT_TRUE(Load(b.Data()));
  // Three band images come first, then the form's content stream, which is registered last.
  ASSERT_EQ(registered_.size(), 4u);
  EXPECT_EQ(Text("Subtype"), "/Form");
  EXPECT_EQ(Text("BBox"), "[ 0 0 1 1 ]");
  // The form counts in rows: one scale of 1/2200, then every band placed with whole numbers,
  // so the bands of 1000, 1000 and 200 rows tile the unit square without gaps or overlaps.
  const std::string content = static_cast<TPDFStream*>(registered_.back())->GetDecodedData();
  // The form's first operator scales y by 1/2200, with enough digits for the double to read back
  // unchanged.
  ASSERT_EQ(content.rfind("1 0 0 0.00045454545454545", 0), 0u) << content;
  double scale = 0;
  ASSERT_EQ(std::sscanf(content.c_str(), "1 0 0 %lf 0 0 cm", &scale), 1);
  EXPECT_EQ(scale, 1.0 / 2200) << "the scale reads back exactly";
  // PDF's y axis points up, so the first strip is the top band from 1200 to 2200, and the last
  // 200-row strip sits at 0.
  const std::vector<std::string> matrices = {"q 1 0 0 1000 0 1200 cm", "q 1 0 0 1000 0 200 cm", "q 1 0 0 200 0 0 cm"};
  size_t at = 0;
  for (const std::string& m : matrices) {
    at = content.find(m, at);
    EXPECT_NE(at, std::string::npos) << m << " in order in\n" << content;
  }
  // The third band is the last strip. Its 200 rows get their own Rows entry, K 1 reflects
  // two-dimensional Group 3, and BlackIs1 follows from photometric 1.
  const auto* last = static_cast<TPDFStream*>(registered_[2]);
  EXPECT_EQ(last->GetRawData(), "ef");
  EXPECT_EQ(last->Dictionary()->GetValue("DecodeParms", false)->ToText(),
            "<<\n/K 1\n/Columns 1728\n/Rows 200\n/BlackIs1 true\n>>\n");
}

TEST_F(TiffPageImageTest, PackBitsPassesThroughUnderFlate) {
  // Two rows of 16 one-bit pixels; a no-operation header (128) is dropped on the way.
  const std::string strip = std::string("\x80\x01\xAA\x55\xFF\x00", 6);
  ASSERT_TRUE(Load(OnePage(16, 2, 32773, 0, 1, 1, strip)));
  EXPECT_EQ(Text("Filter"), "[ /FlateDecode /RunLengthDecode ]");
  EXPECT_EQ(Text("BitsPerComponent"), "1");
  EXPECT_EQ(Text("ColorSpace"), "/DeviceGray");
  EXPECT_EQ(Text("Decode"), "[ 1 0 ]") << "white is zero";
  // GetDecodedData here returns the run-length bytes behind the Flate layer, which are the strip
  // without its 0x80.
  EXPECT_EQ(static_cast<TPDFStream*>(registered_.back())->GetDecodedData(), std::string("\x01\xAA\x55\xFF\x00", 5));
}

// Random mutations of small valid files never crash, hang or read outside the data.
TEST(TiffReaderTest, MutatedFilesAreHandled) {
  // The seeds cover uncompressed RGB, LZW with differencing in 2-row strips, PackBits, and Group 4
  // in 2-row strips.
  std::vector<std::string> seeds = {OnePage(5, 3, 1, 2, 8, 3, std::string(45, '\x42')),
                                    OnePage(5, 3, 5, 1, 8, 1, LzwLiterals("abcdefghijklmno"), 2, 2),
                                    OnePage(16, 2, 32773, 1, 1, 1, "\x01\xAA\x55\xFF\x00"),
                                    OnePage(16, 4, 4, 0, 1, 1, "\x12\x34\x56", 2)};
  // A fixed seed makes every run mutate the same bytes, so a failure can be reproduced.
  std::mt19937 random(1234);
  for (int round = 0; round < 2000; ++round) {
    std::string data = seeds[size_t(round) % seeds.size()];
    const int flips = 1 + int(random() % 4);
    for (int i = 0; i < flips; ++i) {
      const size_t at = random() % data.size();
      // A third of the changes write 0xFF, pushing counts, offsets and sizes toward large values.
      data[at] = (random() % 3 == 0) ? char(0xFF) : char(random());
    }
    TPDFStructure store;
    // Every object gets number 1, since the numbering only has to be filled in.
    store.on_register_object = [](TPDFObject*, TPDFObject*, int& number, int& generation) {
      number = 1;
      generation = 0;
    };
    TTiffReader tiff;
    tiff.LoadFromString(data);
    // Only the first three pages are read, to keep the run short.
    for (int page = 1; page <= std::min<int>(tiff.page_count, 3); ++page) {
      TTIFFPage record;
      tiff.GetPage(page, record);
      // Large (valid) sizes only cost time here; the bound itself is tested above.
      if (int64_t{record.width} * record.height > (int64_t{1} << 16)) continue;
      TPDFImage image(&store, "x");
      // The result is ignored, because only a crash, hang or out-of-range read fails this test.
      LoadTIFFPage(image, tiff, page);
    }
  }
}

}  // namespace
}  // namespace kestrane
