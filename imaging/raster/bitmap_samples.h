// Stores the pixels of a decoded bitmap as the raw samples of an image XObject: grey, RGB or
// CMYK samples of 8 bits, or 1-bit grey samples, Flate-compressed only when the image's
// CompressImages switch is 1.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "codecs/failure.h"

#include "imaging/raster/bitmap.h"

namespace kestrane {

class TPDFImage;

// What the samples of a TIFF page mean, for a bitmap decoded from one.
struct TBitmapPageKind {
  int photometric = 2;         // TIFF photometric interpretation (2 RGB, 5 separated, ...)
  bool black_is_zero = false;  // a 1-bit page whose 0 bits are black
};

// Builds the image's XObject from the bitmap, row by row (the bitmap is left as it is).
// `page` is given for a bitmap decoded from a TIFF page, nullptr otherwise; `grey` takes an
// 8-bit bitmap as grey samples without looking at its palette.
//
// - 8 bits with grey, or with the palette 0..255 of equal red, green and blue: DeviceGray 8.
// - 1 bit: DeviceGray 1 with /Decode [0 1] or [1 0]. With a page, black_is_zero decides; without
//   one the palette must be black and white (in either order), any other 1-bit palette is
//   converted to RGB so that its colours show.
// - 32 bits with a page whose photometric is 5: DeviceCMYK 8 (the four bytes reversed).
// - 32 bits without a page or with photometric 2, and every other format: DeviceRGB 8.
// image_type becomes 3 with a page, else 2. False (nothing built) for a bitmap without a known
// pixel layout, or 32 bits from a page of another photometric interpretation.
bool LoadFromBitmap(TPDFImage& image, TBitmap& bitmap, const TBitmapPageKind* page, bool grey);

// Hands out row y of a picture (0 at the top; asked for once each, from the top down), laid out
// as the rows of the bitmap it goes with. May raise what CatchInputFailure catches.
using TRowReader = std::function<const uint8_t*(int32_t y)>;

// LoadFromBitmap for a picture whose rows come from `rows` rather than from the bitmap's bits:
// `bitmap` gives the size, pixel format, palette and masks, and its bits are not read. What
// the row reader raises gives false (the reason into `why` when it is given) and no image.
bool LoadFromRows(TPDFImage& image, const TBitmap& bitmap, const TRowReader& rows, const TBitmapPageKind* page,
                  bool grey, Failure* why = nullptr);

// What the samples of an image XObject are.
struct TSampleLayout {
  int32_t width = 0;
  int32_t height = 0;
  const char* colour_space = "DeviceRGB";
  int bits_per_component = 8;
  bool compressed = false;  // Flate-compressed
  std::vector<int> decode;  // empty: none
  bool from_page = false;   // decoded from a TIFF page
};

// Builds the image's XObject holding the samples (taken without a copy) as LoadFromBitmap
// does; the image's structure must be set.
void StoreImageSamples(TPDFImage& image, const TSampleLayout& layout, std::string samples);

}  // namespace kestrane
