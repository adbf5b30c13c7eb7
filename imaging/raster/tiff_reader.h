// Reading a TIFF file held in memory: the header, the chain of image file directories (one
// page each), the tags that matter of every directory, and where the bytes of every strip lie.
// The decoders of uncompressed and LZW pages fill the reader's bitmap (tiff_page_decoders.cpp).
//
// The input is hostile: the directory chain is walked with a visited set and at most
// kMaxPages directories, every offset and count is checked against the data in 64 bits, and a
// value that lies outside the data reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "engine/stream.h"
#include "imaging/raster/bitmap.h"

namespace kestrane {

// Compression kinds of a page (TTIFFPage::compression).
enum TTiffCompressionKind : uint8_t {
  kTiffUnsupported = 0,
  kTiffGroup4 = 1,       // CCITT T.6
  kTiffUncompressed = 2,
  kTiffLzw = 3,
  kTiffGroup3 = 4,       // CCITT T.4, one-dimensional coding
  kTiffGroup3TwoD = 5,   // CCITT T.4 with two-dimensional coding (T4Options bit 0)
  kTiffPackBits = 6,
};

// Where one strip's bytes lie in the reader's data (already cut at the end of the data).
struct TTIFFStrip {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// The tags of one image file directory.
struct TTIFFPage {
  int32_t width = 0;
  int32_t height = 0;
  uint8_t compression = kTiffUnsupported;
  uint32_t compression_code = 0;  // the Compression tag's value (1 when the tag is absent)
  uint8_t photometric = 0;        // low 8 bits of PhotometricInterpretation
  int32_t x_resolution = 0;       // dots per inch, 0 when unknown
  int32_t y_resolution = 0;
  int32_t rows_per_strip = 0;
  bool black_is_zero = false;  // PhotometricInterpretation is 1
  int32_t bits_per_sample = 0;
  int32_t samples_per_pixel = 0;
  int32_t predictor = 0;
  int32_t fill_order = 0;
  int32_t planar_configuration = 1;  // 2: each sample in planes of its own
  // color_map (320): the red, then the green, then the blue values (16 bits each); empty when
  // absent or outside the data.
  std::vector<uint16_t> color_map;
  std::vector<TTIFFStrip> strips;
};

// Samples decoded from one page: rows from the top, each row packed to whole bytes.
struct TTiffBitmap {
  int32_t width = 0;
  int32_t height = 0;
  int components = 0;  // 0: nothing decoded
  int bits_per_component = 0;
  std::string samples;

  uint64_t RowBytes() const {
    return (uint64_t(width) * uint64_t(components) * uint64_t(bits_per_component) + 7) / 8;
  }
};

// Why a page's size is refused: not positive, or more than TTiffReader::kMaxPixels pixels; no
// failure when the size is allowed.
Failure CheckTiffPageSize(const TTIFFPage& page);
// Why the samples of a page are not read: samples in separate planes, a palette page without a
// colour map, or else "unsupported TIFF sample layout" with the samples, bits and photometric.
Failure TiffSampleLayoutRefusal(const TTIFFPage& page);

class TTiffReader {
 public:
  // Directories beyond this many are not read (the page count is 16 bits).
  static constexpr int kMaxPages = 65535;
  // One decoded bitmap holds at most this many pixels.
  static constexpr int64_t kMaxPixels = kMaxBitmapPixels;

  TTiffReader() = default;
  TTiffReader(const TTiffReader&) = delete;
  TTiffReader& operator=(const TTiffReader&) = delete;

  // Reads the whole stream (at most kMaxImageFileBytes) and parses it; false when it cannot be
  // read (the reader then stays not valid and without pages).
  bool LoadFromStream(TStream& stream);
  // Parses the whole file; called once per reader.
  void LoadFromString(std::string data);

  // Copies the record of a 1-based page; false (and page unchanged) outside 1 to page_count.
  bool GetPage(int page_number, TTIFFPage& page) const;
  // The record of a 1-based page, valid while the reader lives; nullptr outside 1 to page_count.
  const TTIFFPage* FindPage(int page_number) const;
  // The bytes of one strip of a page of this reader.
  std::string_view StripBytes(const TTIFFStrip& strip) const;

  // Decode an uncompressed or LZW page into bitmap; false (bitmap without components, and the
  // reason in `why` when given) when the page's sample layout is not one of 1-bit grey, 8-bit
  // grey or palette, 8-bit RGB (a fourth sample is dropped) or 8-bit CMYK, or its size is not
  // positive or above kMaxPixels.
  bool DecodeUncompressedPage(int page_number, Failure* why = nullptr);
  bool DecodeLZWPage(int page_number, Failure* why = nullptr);

  bool valid = false;
  uint16_t page_count = 0;
  std::vector<TTIFFPage> pages;
  TTiffBitmap bitmap;

 private:
  uint32_t Word(uint64_t offset) const;
  uint32_t Long(uint64_t offset) const;
  bool Has(uint64_t offset, uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::vector<uint64_t> DirectoryChain() const;
  // Reads one directory into page; false when it has no entries.
  bool ReadDirectory(uint64_t offset, TTIFFPage& page) const;
  int32_t ReadResolution(uint64_t offset, uint32_t unit) const;
  // Elements of an array entry: from the value field when they fit in four bytes, else from
  // the offset it holds. Empty when the array does not lie in the data.
  std::vector<uint32_t> ReadArray(uint64_t entry, uint32_t type, uint32_t count) const;
  bool DecodePage(int page_number, bool lzw, Failure* why);

  std::string data_;
  bool big_endian_ = false;
};

}  // namespace kestrane
