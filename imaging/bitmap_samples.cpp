/*
 * Turns a decoded bitmap into an image stream registered on a PDF image. It first decides whether
 * the pixel format can be written as it is or must become 24-bit, then copies the rows into one
 * sample string, optionally deflates it, and fills the stream's dictionary with size, colour
 * space, bit depth, filter and decode array. The palette tests decide which 8-bit and 1-bit
 * bitmaps keep their format.
 */
#include "imaging/bitmap_samples.h"

#include "engine/flate.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"

namespace kestrane {

namespace {

constexpr int kPhotometricRgb = 2;
constexpr int kPhotometricSeparated = 5;

// True only for 256 entries where entry i is (i, i, i), so every index already equals its grey
// level.
bool IsIdentityGreyPalette(const TBitmap& bitmap) {
  if (bitmap.Palette.size() != 256) return false;
  for (size_t i = 0; i < 256; ++i)
    if (bitmap.Palette[i] != TPaletteEntry{uint8_t(i), uint8_t(i), uint8_t(i)}) return false;
  return true;
}

// Black and white in either order; the order is kept later through the Decode array.
bool IsBlackAndWhite(const TBitmap& bitmap) {
  const TPaletteEntry black{0, 0, 0}, white{255, 255, 255};
  return bitmap.Palette.size() == 2 && ((bitmap.Palette[0] == black && bitmap.Palette[1] == white) ||
                                        (bitmap.Palette[0] == white && bitmap.Palette[1] == black));
}

// The first `bytes` bytes of every row, rows from the top; with `pixel` > 1 the bytes of each
// pixel are written in reverse order.
std::string RowSamples(const TBitmap& bitmap, int64_t bytes, int pixel) {
  std::string samples;
  samples.reserve(static_cast<size_t>(bytes * bitmap.Height));
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    const char* row = reinterpret_cast<const char*>(bitmap.ScanLine(y));
    if (pixel == 1) {
      samples.append(row, static_cast<size_t>(bytes));
      continue;
    }
    // For a row a b c d e f with pixel 3 this appends c b a f e d; callers pass a byte count that
    // is a whole number of pixels.
    for (int64_t x = 0; x < bytes; x += pixel)
      for (int i = pixel - 1; i >= 0; --i) samples.push_back(row[x + i]);
  }
  return samples;
}

}  // namespace

bool LoadFromBitmap(TPDFImage& image, TBitmap& bitmap, const TBitmapPageKind* page, bool grey) {
  if (!image.Structure || bitmap.BitsPerPixel() == 0) return false;
  if (bitmap.Format == TPixelFormat::Bits8 && !grey) grey = IsIdentityGreyPalette(bitmap);

  bool keep = false;
  switch (bitmap.Format) {
    case TPixelFormat::Bits8: keep = grey; break;
    // A 1-bit page bitmap keeps its format whatever its palette, since BlackIsZero then gives the
    // sense of the bits.
    case TPixelFormat::Bits1: keep = page != nullptr || IsBlackAndWhite(bitmap); break;
    case TPixelFormat::Bits32:
      // 32-bit data stays CMYK only for a separated page; an RGB page or no page is converted to
      // 24 bits, and any other photometric value fails.
      if (page && page->Photometric == kPhotometricSeparated) keep = true;
      else if (page && page->Photometric != kPhotometricRgb) return false;
      break;
    default: break;
  }
  if (!keep && !bitmap.ConvertTo24Bits()) return false;

  const int64_t width = bitmap.Width;
  std::string samples;
  const char* colour_space = "DeviceRGB";
  int bits_per_component = 8;
  std::vector<int> decode;
  switch (bitmap.Format) {
    case TPixelFormat::Bits24: samples = RowSamples(bitmap, width * 3, 3); break;
    case TPixelFormat::Bits32:
      samples = RowSamples(bitmap, width * 4, 4);
      colour_space = "DeviceCMYK";
      break;
    case TPixelFormat::Bits8:
      samples = RowSamples(bitmap, width, 1);
      colour_space = "DeviceGray";
      break;
    case TPixelFormat::Bits1: {
      samples = RowSamples(bitmap, (width + 7) / 8, 1);
      colour_space = "DeviceGray";
      bits_per_component = 1;
      // This case is only reached with a page or a two-entry palette, so Palette[0] exists; [1 0]
      // inverts the bits so a 0 shows white.
      const bool zero_is_black = page ? page->BlackIsZero : bitmap.Palette[0].Red == 0;
      decode = zero_is_black ? std::vector<int>{0, 1} : std::vector<int>{1, 0};
      break;
    }
    default: return false;
  }
  const bool compress = image.CompressImages == 1;
  if (compress) samples = DeflateString(samples);

  image.ImageType = page ? TPDFImage::kTiffPage : TPDFImage::kBitmapSamples;
  image.Width = bitmap.Width;
  image.Height = bitmap.Height;
  TPDFStructure& store = *image.Structure;
  TPDFStream* stream = store.NewStream(std::move(samples));
  TPDFDictionary* dictionary = stream->Dictionary();
  dictionary->SetValue("Type", store.NewName("XObject"));
  dictionary->SetValue("Subtype", store.NewName("Image"));
  dictionary->SetValue("Width", store.NewNumeric(bitmap.Width));
  dictionary->SetValue("Height", store.NewNumeric(bitmap.Height));
  dictionary->SetValue("ColorSpace", store.NewName(colour_space));
  dictionary->SetValue("BitsPerComponent", store.NewNumeric(bits_per_component));
  if (compress) dictionary->SetValue("Filter", store.NewName("FlateDecode"));
  if (!decode.empty()) dictionary->SetValue("Decode", store.NewIntegerArray(decode));
  image.RegisterStream(stream);
  return true;
}

}  // namespace kestrane
