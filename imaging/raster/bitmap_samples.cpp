/*
 * Turns a bitmap's rows into the samples and dictionary of a PDF image. LoadFromRows decides
 * whether the pixels keep their format (8-bit grey, 1-bit, 32-bit separated as CMYK) or become
 * 24-bit RGB. RowSamples then gathers the rows, reordering each pixel's bytes and deflating row by
 * row when asked. StoreImageSamples wraps the result in a new stream registered with the image.
 * Rows come through a TRowReader, so a caller can supply rows held elsewhere as long as they have
 * the bitmap's layout.
 */
#include "imaging/raster/bitmap_samples.h"

#include <algorithm>
#include <memory>

#include "codecs/flate.h"
#include "engine/errors.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "imaging/raster/image_dictionary.h"

namespace kestrane {

namespace {

constexpr int kPhotometricRgb = 2;
constexpr int kPhotometricSeparated = 5;

bool IsIdentityGreyPalette(const TBitmap& bitmap) {
  // Exactly 256 entries where entry i is (i, i, i), so an 8-bit index already equals its grey
  // level.
  if (bitmap.palette.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (bitmap.palette[i] != TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i)}) return false;
  return true;
}

bool IsBlackAndWhite(const TBitmap& bitmap) {
  const TPaletteEntry black{0, 0, 0}, white{255, 255, 255};
  // Two entries, black and white in either order.
  return bitmap.palette.size() == 2 && ((bitmap.palette[0] == black && bitmap.palette[1] == white) ||
                                        (bitmap.palette[0] == white && bitmap.palette[1] == black));
}

// The first `bytes` bytes of every row, rows from the top, in 24 bits when `to_24_bits`;
// with `pixel` > 1 the bytes of each pixel are written in reverse order. Row by row into the
// compressor when `compress`, so that the samples are never held whole beside the bitmap.
std::string RowSamples(const TBitmap& bitmap, const TRowReader& rows, int64_t bytes, int pixel, bool to_24_bits,
                       bool compress) {
  std::string samples;
  std::unique_ptr<TDeflater> deflater;
  if (compress) deflater = std::make_unique<TDeflater>();
  else samples.reserve(static_cast<size_t>(bytes * bitmap.height));
  std::string converted(to_24_bits ? static_cast<size_t>(bitmap.width) * 3 : 0, '\0');
  // Only the first bytes of each row are taken, which drops the padding to four bytes.
  std::string row_samples(static_cast<size_t>(bytes), '\0');
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* stored = rows(y);
    const char* row = reinterpret_cast<const char*>(stored);
    if (to_24_bits) {
      bitmap.RowAs24Bits(stored, reinterpret_cast<uint8_t*>(converted.data()));
      row = converted.data();
    }
    if (pixel == 1) {
      std::copy_n(row, bytes, row_samples.data());
    } else {
      char* out = row_samples.data();
      for (int64_t x = 0; x < bytes; x += pixel)
        for (int i = pixel - 1; i >= 0; --i) *out++ = row[x + i];
    }
    if (deflater) deflater->Add(row_samples);
    else samples += row_samples;
  }
  // With compression on, the compressed output is returned only at Finish; samples stays empty.
  if (deflater) return deflater->Finish();
  return samples;
}

}  // namespace

bool LoadFromBitmap(TPDFImage& image, TBitmap& bitmap, const TBitmapPageKind* page, bool grey) {
  return LoadFromRows(image, bitmap, [&bitmap](int32_t y) { return bitmap.ScanLine(y); }, page, grey);
}

bool LoadFromRows(TPDFImage& image, const TBitmap& bitmap, const TRowReader& rows, const TBitmapPageKind* page,
                  bool grey, Failure* why) {
  if (!image.structure || bitmap.BitsPerPixel() == 0) return false;
  // A caller's grey flag keeps 8-bit pixels as grey levels whatever the palette; without it, only
  // an identity grey palette does.
  if (bitmap.format == TPixelFormat::Bits8 && !grey) grey = IsIdentityGreyPalette(bitmap);

  bool keep = false;
  switch (bitmap.format) {
    case TPixelFormat::Bits8: keep = grey; break;
    // With a page the decode comes from the page, so any 1-bit bitmap is kept; without one, only a
    // black-and-white palette is.
    case TPixelFormat::Bits1: keep = page != nullptr || IsBlackAndWhite(bitmap); break;
    case TPixelFormat::Bits32:
      // With a page, photometric 5 keeps the four bytes as CMYK and photometric 2 falls through to
      // 24-bit conversion, dropping the fourth byte; any other refuses the image. Without a page
      // the bitmap is converted.
      if (page && page->photometric == kPhotometricSeparated) keep = true;
      else if (page && page->photometric != kPhotometricRgb) return false;
      break;
    default: break;
  }
  // Pixels of another format are converted to 24 bits row by row, as they are stored.
  const bool to_24_bits = !keep && bitmap.format != TPixelFormat::Bits24;
  const TPixelFormat format = keep ? bitmap.format : TPixelFormat::Bits24;
  // Only the value 1 turns compression on.
  const bool compress = image.compress_images == 1;

  const int64_t width = bitmap.width;
  std::string samples;
  const char* colour_space = "DeviceRGB";
  int bits_per_component = 8;
  std::vector<int> decode;
  const Failure failure = CatchInputFailure([&] {
    switch (format) {
      case TPixelFormat::Bits24: samples = RowSamples(bitmap, rows, width * 3, 3, to_24_bits, compress); break;
      case TPixelFormat::Bits32:
        samples = RowSamples(bitmap, rows, width * 4, 4, false, compress);
        colour_space = "DeviceCMYK";
        break;
      case TPixelFormat::Bits8:
        samples = RowSamples(bitmap, rows, width, 1, false, compress);
        colour_space = "DeviceGray";
        break;
      case TPixelFormat::Bits1: {
        // Example: width 10 needs (10 + 7) / 8 = 2 bytes a row.
        samples = RowSamples(bitmap, rows, (width + 7) / 8, 1, false, compress);
        colour_space = "DeviceGray";
        bits_per_component = 1;
        // Without a page, keeping implies the two-entry black-and-white palette, so palette[0]
        // exists. Black first gives Decode [0 1], drawing sample 0 black; white first gives [1 0].
        const bool zero_is_black = page ? page->black_is_zero : bitmap.palette[0].red == 0;
        decode = zero_is_black ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
        break;
      }
      default: break;  // never: format is Bits24 or a kept format above
    }
  });
  // Samples that could not be made (no memory for the compressor) give no image rather than an
  // image without samples.
  if (failure) return Refuse(why, failure);

  TSampleLayout layout;
  layout.width = bitmap.width;
  layout.height = bitmap.height;
  layout.colour_space = colour_space;
  layout.bits_per_component = bits_per_component;
  layout.compressed = compress;
  layout.decode = std::move(decode);
  layout.from_page = page != nullptr;
  StoreImageSamples(image, layout, std::move(samples));
  return true;
}

void StoreImageSamples(TPDFImage& image, const TSampleLayout& layout, std::string samples) {
  // from_page chooses the page type; any other source is stored as bitmap samples.
  image.image_type = layout.from_page ? TPDFImage::kTiffPage : TPDFImage::kBitmapSamples;
  image.width = layout.width;
  image.height = layout.height;
  TPDFStructure& store = *image.structure;
  TPDFStream* stream = store.NewStream(std::move(samples));
  TPDFDictionary* dictionary = stream->Dictionary();
  StartImageDictionary(store, dictionary, layout.width, layout.height, store.NewName(layout.colour_space),
                       layout.bits_per_component);
  // Filter is added only for deflated samples, and Decode only when a decode array was built
  // (1-bit images).
  if (layout.compressed) dictionary->SetValue("Filter", store.NewName("FlateDecode"));
  if (!layout.decode.empty()) dictionary->SetValue("Decode", store.NewIntegerArray(layout.decode));
  image.RegisterStream(stream);
}

}  // namespace kestrane
