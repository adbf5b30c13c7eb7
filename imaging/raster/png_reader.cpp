/*
 * Turns PNG bytes into a Flate-compressed image XObject. ReadChunks collects the header fields,
 * the palette, the pHYs resolution and the concatenated IDAT bytes into the reader's members.
 * DecodeImageData checks the header, then DecodeRows inflates, unfilters, de-interlaces and
 * reduces the samples row by row and deflates them again, replacing `data` with the result.
 * LoadPNG then turns a reader whose `data` holds that result into the stream and dictionary.
 */
#include "imaging/raster/png_reader.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>

#include "codecs/decode_limits.h"
#include "codecs/flate.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/bitmap.h"
#include "imaging/raster/image_dictionary.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1A\n";

// Big-endian 32-bit value at `at`; callers make sure four bytes are there.
uint32_t BigLong(const std::string& bytes, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 | static_cast<uint8_t>(bytes[at + 3]);
}

// Samples per pixel of a colour type, 0 for a type PNG does not define.
int ChannelsOf(uint8_t colour_type) {
  switch (colour_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
  }
}

// The bit depths PNG defines for each colour type; sub-byte depths occur only with one sample a
// pixel, which DecodeRows relies on.
bool DepthAllowed(uint8_t colour_type, uint32_t depth) {
  switch (colour_type) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

// One sub-image of the data: every pixel (x0 + i dx, y0 + j dy) of the image.
struct TPass {
  uint32_t x0, y0, dx, dy;
};
constexpr TPass kWhole[] = {{0, 0, 1, 1}};
// The seven Adam7 passes in file order, each a lattice of (x0, y0, dx, dy).
constexpr TPass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// How many of start, start + step, ... lie below size: for size 13, start 4, step 8 it is (13 - 4
// + 7) / 8 = 2, the columns 4 and 12.
uint64_t PassExtent(uint32_t size, uint32_t start, uint32_t step) {
  return size > start ? (uint64_t{size} - start + step - 1) / step : 0;
}

// Undoes the filter of one row in place; `previous` is the unfiltered row above (zeros for
// the first row of a pass). Unknown filter types leave the row as it is.
void Unfilter(uint8_t filter, uint8_t* row, const uint8_t* previous, size_t length, size_t bpp) {
  switch (filter) {
    case 1:
      // Sub: the first bpp bytes have no left neighbour, so they stay as they are.
      for (size_t i = bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
      break;
    case 2:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + previous[i]);
      break;
    case 3:
      for (size_t i = 0; i < length; ++i) {
        // Average sums in unsigned so that 200 + 100 gives 150 rather than wrapping at 8 bits.
        const unsigned left = i >= bpp ? row[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + previous[i]) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < length; ++i) {
        const uint8_t left = i >= bpp ? row[i - bpp] : 0;
        const uint8_t upper_left = i >= bpp ? previous[i - bpp] : 0;
        row[i] = static_cast<uint8_t>(row[i] + PaethPredictor(left, previous[i], upper_left));
      }
      break;
    default:
      break;
  }
}

}  // namespace

// A stream that cannot be read is parsed as empty, so ReadChunks answers "no PNG signature" and
// the later decoding fails.
Failure TPNGReader::LoadFromStream(TStream& stream, int mode) {
  std::string bytes;
  const bool read = ReadImageStream(stream, bytes);
  if (!read) bytes.clear();
  Failure chunks = ReadChunks(bytes);
  std::string().swap(bytes);  // the image data bytes are all that is needed from here on
  std::string result;
  Failure decoding;
  DecodeImageData(data, mode, result, &decoding);
  data.swap(result);
  // A successful decoding wins over any chunk failure, such as a damaged chunk after the IDAT
  // data; otherwise a read failure comes first, then the chunk failure, then the decoding failure.
  if (!decoding) return {};
  if (!read) return UnreadableFile();
  return chunks ? chunks : decoding;
}

Failure TPNGReader::LoadFromBytes(const std::string& bytes, int mode) {
  Failure chunks = ReadChunks(bytes);
  std::string result;
  Failure decoding;
  DecodeImageData(data, mode, result, &decoding);
  data.swap(result);
  if (!decoding) return {};
  return chunks ? chunks : decoding;
}

Failure TPNGReader::ReadChunks(const std::string& bytes) {
  data.clear();
  if (bytes.size() < 8 || bytes.compare(0, 8, kSignature, 8) != 0)
    return {FailureKind::UnknownFormat, "no PNG signature"};
  Failure refused;
  size_t at = 8;
  bool first = true;
  bool have_header = false;
  // Each turn needs the 8 bytes of length and type; a shorter tail ends the walk.
  while (bytes.size() - at >= 8) {
    const uint64_t length = BigLong(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    at += 8;
    // Only the first chunk is checked, and an IEND first is refused too.
    if (first && type != "IHDR") {
      refused = {FailureKind::Malformed, "PNG does not start with an IHDR chunk"};
      break;
    }
    first = false;
    if (type == "IEND") break;
    // Compared against what is left, so `at + length` cannot run past the end.
    if (length > bytes.size() - at) {  // the chunk's bytes are not all there
      refused = {FailureKind::Truncated, "PNG " + type + " chunk cut short by the end of the file"};
      break;
    }
    const size_t body = at;
    at += static_cast<size_t>(length);
    if (type == "IHDR" && !have_header) {  // only the first header counts
      if (length < 13) {
        refused = {FailureKind::Malformed, "PNG IHDR chunk too short (" + std::to_string(length) + " bytes)"};
        break;
      }
      have_header = true;
      width = BigLong(bytes, body);
      height = BigLong(bytes, body + 4);
      bit_depth = static_cast<uint8_t>(bytes[body + 8]);
      color_type = static_cast<uint8_t>(bytes[body + 9]);
      compression_method = static_cast<uint8_t>(bytes[body + 10]);
      filter_method = static_cast<uint8_t>(bytes[body + 11]);
      interlace_method = static_cast<uint8_t>(bytes[body + 12]);
    } else if (type == "PLTE") {
      // An 8-bit index reaches 256 entries; a partial entry at the end is no colour.
      palette_count = static_cast<uint32_t>(std::min<uint64_t>(length / 3, 256));
      // Each PLTE chunk replaces the earlier palette; a 770-byte chunk gives 256 entries, 768
      // bytes.
      palette = bytes.substr(body, palette_count * size_t{3});
    } else if (type == "IDAT") {
      // IDAT chunks are joined in file order into one zlib stream.
      data.append(bytes, body, static_cast<size_t>(length));
    } else if (type == "pHYs") {
      if (length >= 9) ReadPhys(bytes, body);
    }
    if (bytes.size() - at < 4) break;  // no CRC; it is not verified
    at += 4;
  }
  // Width and height 0 make DecodeImageData refuse before it looks at the data.
  if (!have_header) {
    width = height = 0;
    if (!refused) refused = {FailureKind::Truncated, "PNG ends before its IHDR chunk"};
  }
  return refused;
}

void TPNGReader::ReadPhys(const std::string& bytes, size_t at) {
  const uint64_t x = BigLong(bytes, at);
  const uint64_t y = BigLong(bytes, at + 4);
  const uint8_t unit = static_cast<uint8_t>(bytes[at + 8]);
  constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
  // Pixels per metre to dots per inch: 2835 * 254 / 10000 gives 72.
  if (unit == 1) {
    x_dpi = static_cast<uint32_t>(x * 254 / 10000);
    y_dpi = static_cast<uint32_t>(y * 254 / 10000);
  } else if (x != 0) {  // an aspect ratio without a horizontal value says nothing
    x_dpi = 96;
    y_dpi = static_cast<uint32_t>(std::min(y * 96 / x, kMax));
  }
}

// The checks run on the header fields alone and in this order, so the reason given is the first
// that applies; only then are the data inflated.
bool TPNGReader::DecodeImageData(const std::string& compressed, int mode, std::string& result, Failure* why) {
  result.clear();
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0)
    return Refuse(why, FailureKind::Malformed, "PNG image size " + size + " has no pixels");
  if (compressed.empty()) return Refuse(why, FailureKind::Malformed, "PNG has no image data (IDAT)");
  if (uint64_t{width} * height > uint64_t{kMaxBitmapPixels})
    return Refuse(why, FailureKind::TooLarge, "PNG image too large (" + size + ")");
  if (!DepthAllowed(color_type, bit_depth))
    return Refuse(why, FailureKind::Malformed,
                  "PNG colour type " + std::to_string(color_type) + " with bit depth " + std::to_string(bit_depth) +
                      " is not defined");
  if (color_type == 3 && palette_count == 0)
    return Refuse(why, FailureKind::Malformed, "PNG palette image without a palette");
  if (compression_method != 0)
    return Refuse(why, FailureKind::Unsupported,
                  "unknown PNG compression method " + std::to_string(compression_method));
  if (filter_method != 0)
    return Refuse(why, FailureKind::Unsupported, "unknown PNG filter method " + std::to_string(filter_method));
  if (interlace_method > 1)
    return Refuse(why, FailureKind::Unsupported, "unknown PNG interlace method " + std::to_string(interlace_method));

  const uint64_t depth = bit_depth;
  const uint64_t channels = static_cast<uint64_t>(ChannelsOf(color_type));
  // Colour samples are kept, or alpha alone for type 6 in kAlphaOnly mode; grey with alpha keeps
  // grey in every mode.
  const uint64_t kept = color_type == 6 ? (mode == kAlphaOnly ? 1 : 3) : color_type == 4 ? 1 : channels;
  const uint64_t pixel_bits = channels * depth;
  const bool interlaced = interlace_method == 1;
  const TPass* passes = interlaced ? kAdam7 : kWhole;
  const size_t pass_count = interlaced ? std::size(kAdam7) : std::size(kWhole);

  // The bytes the rows need, filter bytes included.
  uint64_t needed = 0;
  // Stored bytes per pass: a 10 x 10 RGBA image of 8 bits, not interlaced, needs 10 * (1 + 40) =
  // 410 bytes.
  for (size_t p = 0; p < pass_count; ++p) {
    const uint64_t w = PassExtent(width, passes[p].x0, passes[p].dx);
    const uint64_t h = PassExtent(height, passes[p].y0, passes[p].dy);
    if (w == 0 || h == 0) continue;
    needed += h * (1 + (w * pixel_bits + 7) / 8);
  }
  const uint64_t kept_row = (uint64_t{width} * kept * depth + 7) / 8;
  // Both the filtered input and the reduced output must stay within kMaxDecodedSize; for that same
  // image the output is 10 rows of 30 bytes.
  if (needed > static_cast<uint64_t>(kMaxDecodedSize) || kept_row * height > static_cast<uint64_t>(kMaxDecodedSize))
    return Refuse(why, FailureKind::TooLarge, "PNG image data larger than the decoding limit");

  bool decoded = false;
  // Failures raised while inflating or deflating come back as `failure` instead of leaving the
  // function.
  Failure failure = CatchInputFailure([&] { decoded = DecodeRows(compressed, mode, result); });
  if (!decoded) result.clear();
  if (failure) return Refuse(why, std::move(failure));
  // A false answer without a raised failure is reported as data ending before the last row.
  return decoded || Refuse(why, FailureKind::Truncated, "PNG image data end before the last row");
}

// Returns false when the inflater cannot deliver a whole row or the compressor gives nothing; the
// fields were checked by DecodeImageData.
bool TPNGReader::DecodeRows(const std::string& compressed, int mode, std::string& result) {
  const uint64_t depth = bit_depth;
  const uint64_t channels = static_cast<uint64_t>(ChannelsOf(color_type));
  const bool alpha_only = color_type == 6 && mode == kAlphaOnly;
  const uint64_t kept = color_type == 6 ? (alpha_only ? 1 : 3) : color_type == 4 ? 1 : channels;
  const uint64_t first_kept = alpha_only ? 3 : 0;
  const uint64_t pixel_bits = channels * depth;
  // The filter distance is whole bytes, at least one: RGB of 16 bits gives 6, grey of 2 bits gives
  // 1.
  const size_t bpp = static_cast<size_t>(std::max<uint64_t>(1, pixel_bits / 8));
  const uint64_t sample_bytes = depth / 8;  // 0 below 8 bits: then one sample a pixel, kept whole
  const bool interlaced = interlace_method == 1;
  const TPass* passes = interlaced ? kAdam7 : kWhole;
  const size_t pass_count = interlaced ? std::size(kAdam7) : std::size(kWhole);
  const uint64_t kept_row = (uint64_t{width} * kept * depth + 7) / 8;

  // Rows are inflated, unfiltered and reduced one at a time. Without interlacing each goes
  // straight to the compressor; interlaced passes fill the whole picture first.
  TInflater inflater(compressed.data(), compressed.size());
  TDeflater deflater;
  // Interlaced images need the whole zero-filled picture, since passes write scattered pixels;
  // otherwise one row buffer is reused for every row.
  std::string plain(static_cast<size_t>(interlaced ? kept_row * height : kept_row), '\0');
  auto* out = reinterpret_cast<uint8_t*>(plain.data());
  for (size_t p = 0; p < pass_count; ++p) {
    const TPass& pass = passes[p];
    const uint64_t w = PassExtent(width, pass.x0, pass.dx);
    const uint64_t h = PassExtent(height, pass.y0, pass.dy);
    if (w == 0 || h == 0) continue;
    const size_t stored = static_cast<size_t>((w * pixel_bits + 7) / 8);
    std::string row(stored + 1, '\0');
    std::string previous(stored + 1, '\0');
    for (uint64_t j = 0; j < h; ++j) {
      // Each stored row is one filter byte followed by its samples.
      if (!inflater.Read(row.data(), stored + 1)) return false;
      auto* r = reinterpret_cast<uint8_t*>(row.data()) + 1;
      // `previous` is zero at the start of each pass because both buffers are made anew per pass.
      Unfilter(r[-1], r, reinterpret_cast<const uint8_t*>(previous.data()) + 1, stored, bpp);
      const uint64_t y = pass.y0 + j * pass.dy;
      uint8_t* target = interlaced ? out + y * kept_row : out;
      // Without interlacing and with nothing dropped, the row is copied whole; sub-byte depths
      // reach the next branch only when interlaced, as they always keep their single sample.
      if (!interlaced && kept == channels) {
        std::memcpy(target, r, stored);  // nothing to drop: the row as it stands
      } else if (sample_bytes == 0) {
        // One sample of fewer than 8 bits a pixel: move each to its place in the full row.
        const unsigned mask = (1u << depth) - 1;
        for (uint64_t i = 0; i < w; ++i) {
          const uint64_t from = i * depth;
          // With depth 2, pixel 5 sits in byte 1 at shift 8 - 2 - 2 = 4; OR-ing into the zeroed
          // picture works because each pixel is written once.
          const unsigned sample = (r[from / 8] >> (8 - depth - from % 8)) & mask;
          const uint64_t to = (pass.x0 + i * pass.dx) * depth;
          target[to / 8] = static_cast<uint8_t>(target[to / 8] | sample << (8 - depth - to % 8));
        }
      } else {
        // Whole-byte samples: copy the kept samples of each pixel to its column, starting at alpha
        // in alpha-only mode.
        const uint64_t size = kept * sample_bytes;
        for (uint64_t i = 0; i < w; ++i) {
          const uint64_t x = pass.x0 + i * pass.dx;
          std::memcpy(target + x * size, r + (i * channels + first_kept) * sample_bytes, static_cast<size_t>(size));
        }
      }
      if (!interlaced) deflater.Add(target, static_cast<size_t>(kept_row));
      // The unfiltered row becomes the next row's `previous`; the old buffer is overwritten by the
      // next read.
      row.swap(previous);
    }
  }
  // The alpha samples are then written as grey, which BuildPNG maps to DeviceGray.
  if (alpha_only) color_type = 0;
  if (interlaced) deflater.Add(plain);
  result = deflater.Finish();
  return !result.empty();
}

// Two entries FF 00 00 and 00 00 FF give "/DeviceRGB 1<FF00000000FF>".
std::string TPNGReader::GetPaletteText() const {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "/DeviceRGB " + std::to_string(static_cast<int64_t>(palette_count) - 1) + "<";
  for (const char c : palette) {
    const auto byte = static_cast<uint8_t>(c);
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text + ">";
}

namespace {

bool BuildPNG(TPDFImage& image, const TPNGReader& reader, std::string data) {
  TPDFStructure& store = *image.structure;
  TPDFObject* colour_space = nullptr;
  switch (reader.color_type) {
    case 0: case 4: colour_space = store.NewName("DeviceGray"); break;
    case 2: case 6: colour_space = store.NewName("DeviceRGB"); break;
    // The palette text is parsed as an array, so each colour type gets a name or an Indexed array.
    case 3: colour_space = store.ParseObject("[ /Indexed " + reader.GetPaletteText() + " ]"); break;
    default: break;
  }
  if (!colour_space) return false;

  image.image_type = TPDFImage::kPng;
  image.width = static_cast<int>(reader.width);
  image.height = static_cast<int>(reader.height);
  image.horizontal_resolution = reader.x_dpi;
  image.vertical_resolution = reader.y_dpi;
  image.resolution_units = 2;

  // The compressed rows become the stream's data with no predictor, since the rows are already
  // unfiltered.
  TPDFStream* stream = store.NewStream(std::move(data));
  TPDFDictionary* dictionary = stream->Dictionary();
  StartImageDictionary(store, dictionary, reader.width, reader.height, colour_space,
                       static_cast<int>(reader.bit_depth));
  dictionary->SetValue("Filter", store.NewName("FlateDecode"));
  image.RegisterStream(stream);
  return true;
}

}  // namespace

bool LoadPNG(TPDFImage& image, const TPNGReader& reader) {
  if (!image.structure || !reader.Usable()) return false;
  // `data` is taken by value here, so the reader keeps its own copy.
  return BuildPNG(image, reader, reader.data);
}

bool LoadPNG(TPDFImage& image, TPNGReader&& reader) {
  if (!image.structure || !reader.Usable()) return false;
  // Moved out after Usable was checked; BuildPNG reads only the other fields of the reader.
  std::string data = std::move(reader.data);
  return BuildPNG(image, reader, std::move(data));
}

}  // namespace kestrane
