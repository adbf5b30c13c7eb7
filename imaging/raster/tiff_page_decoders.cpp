// Decoding the strips of an uncompressed or LZW TIFF page into the reader's bitmap.
#include <algorithm>

#include "codecs/lzw.h"
#include "imaging/raster/tiff_reader.h"

namespace kestrane {

namespace {

// The components a page's samples become: 1 for one-sample grey (1 or 8 bits) or palette
// pages, 3 for RGB (a fourth sample, such as alpha, is dropped), 4 for separated (CMYK)
// pages; 0 for every layout that is not decoded.
int OutputComponents(const TTIFFPage& page) {
  const int samples = page.samples_per_pixel;
  const int bits = page.bits_per_sample;
  if (samples > 1 && page.planar_configuration == 2) return 0;
  if (samples == 1 && (bits == 1 || bits == 8)) {
    if (page.photometric <= 1) return 1;
    if (page.photometric == 3 && !page.color_map.empty()) return 1;
    return 0;
  }
  if (bits != 8) return 0;
  if (samples == 3 && page.photometric == 2) return 3;
  if (samples == 4 && page.photometric == 2) return 3;
  if (samples == 4 && page.photometric == 5) return 4;
  return 0;
}

// The byte that completes a strip shorter than its rows, so that the missing rows show white:
// 0 where samples count ink (WhiteIsZero, CMYK), the lightest colour map entry of a palette
// page (each pixel of a 1-bit palette page a bit of it), 255 elsewhere.
char PaddingByte(const TTIFFPage& page) {
  if (page.photometric == 0 || page.photometric == 5) return '\0';
  if (page.photometric != 3 || page.color_map.empty()) return '\xFF';
  const size_t entries = page.color_map.size() / 3;
  size_t lightest = 0;
  uint32_t best = 0;
  for (size_t i = 0; i < entries; ++i) {
    const uint32_t sum = uint32_t{page.color_map[i]} + page.color_map[entries + i] + page.color_map[2 * entries + i];
    if (sum > best) best = sum, lightest = i;
  }
  if (page.bits_per_sample == 1) return lightest ? '\xFF' : '\0';
  return static_cast<char>(lightest);
}

}  // namespace

bool TTiffReader::DecodeUncompressedPage(int page_number, Failure* why) { return DecodePage(page_number, false, why); }

bool TTiffReader::DecodeLZWPage(int page_number, Failure* why) { return DecodePage(page_number, true, why); }

bool TTiffReader::DecodePage(int page_number, bool lzw, Failure* why) {
  bitmap = TTiffBitmap();
  if (page_number < 1 || size_t(page_number) > pages.size())
    return Refuse(why, FailureKind::Malformed, "TIFF page " + std::to_string(page_number) + " does not exist");
  const TTIFFPage& page = pages[size_t(page_number) - 1];
  const int64_t width = page.width, height = page.height;
  if (Failure size = CheckTiffPageSize(page)) return Refuse(why, std::move(size));
  const int components = OutputComponents(page);
  if (components == 0) return Refuse(why, TiffSampleLayoutRefusal(page));
  const bool difference = lzw && page.predictor == 2;
  if (lzw && page.predictor != 1 && !(difference && page.bits_per_sample == 8))
    return Refuse(why, FailureKind::Unsupported,
                  "unsupported TIFF predictor " + std::to_string(page.predictor) + " with " +
                      std::to_string(page.bits_per_sample) + "-bit samples");

  const int samples = page.samples_per_pixel;
  const uint64_t file_row = page.bits_per_sample == 1 ? uint64_t(width + 7) / 8 : uint64_t(width) * uint64_t(samples);
  const int64_t rows_per_strip = page.rows_per_strip > 0 ? page.rows_per_strip : height;

  bitmap.width = page.width;
  bitmap.height = page.height;
  bitmap.components = components;
  bitmap.bits_per_component = page.bits_per_sample;
  const uint64_t out_row = bitmap.RowBytes();
  bitmap.samples.assign(out_row * uint64_t(height), '\0');

  TPDFLZWDecompressor decoder;
  decoder.most_significant_first = true;
  decoder.early_change = true;
  decoder.first_width = 9;

  const char padding = PaddingByte(page);
  std::string row(file_row, '\0');
  const int64_t strips_needed = (height + rows_per_strip - 1) / rows_per_strip;
  for (int64_t j = 0; j < strips_needed; ++j) {
    const int64_t first_row = j * rows_per_strip;
    const int64_t rows = std::min(rows_per_strip, height - first_row);
    std::string_view bytes = size_t(j) < page.strips.size() ? StripBytes(page.strips[size_t(j)]) : std::string_view();
    std::string decoded;
    if (lzw && !bytes.empty()) {
      decoded = decoder.Decompress(bytes, int64_t(file_row) * rows);
      bytes = decoded;
    }
    for (int64_t r = 0; r < rows; ++r) {
      // The row's bytes from the strip; missing bytes show white.
      const uint64_t at = uint64_t(r) * file_row;
      const uint64_t available = at < bytes.size() ? std::min<uint64_t>(file_row, bytes.size() - at) : 0;
      std::copy_n(bytes.data() + (available ? at : 0), available, row.begin());
      if (difference)
        for (uint64_t k = uint64_t(samples); k < available; ++k)
          row[k] = static_cast<char>(static_cast<uint8_t>(row[k]) + static_cast<uint8_t>(row[k - samples]));
      std::fill(row.begin() + std::ptrdiff_t(available), row.end(), padding);
      char* out = bitmap.samples.data() + uint64_t(first_row + r) * out_row;
      if (components == samples) {
        std::copy_n(row.data(), file_row, out);
      } else {  // four samples, the fourth dropped
        for (int64_t x = 0; x < width; ++x) std::copy_n(row.data() + x * 4, 3, out + x * 3);
      }
    }
  }
  return true;
}

}  // namespace kestrane
