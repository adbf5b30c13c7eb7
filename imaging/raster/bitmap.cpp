/*
 * Computes pixel sizes, allocates the pixel store and turns rows of any readable TBitmap format
 * into 24-bit blue, green, red triples. ConvertTo24Bits and both forms of RowAs24Bits share one
 * decoder: formats of up to 8 bits go through the palette, the others through channel masks read
 * by MaskedChannel.
 */
#include "imaging/raster/bitmap.h"

#include <bit>
#include <cstring>

namespace kestrane {

int TBitmap::BitsPerPixel() const {
  switch (format) {
    case TPixelFormat::Bits1: return 1;
    case TPixelFormat::Bits4: return 4;
    case TPixelFormat::Bits8: return 8;
    case TPixelFormat::Bits15:
    case TPixelFormat::Bits16: return 16;
    case TPixelFormat::Bits24: return 24;
    case TPixelFormat::Bits32: return 32;
    // Custom with any other bit count is unreadable and reports 0, like Device.
    case TPixelFormat::Custom: return custom_bits == 16 || custom_bits == 32 ? custom_bits : 0;
    case TPixelFormat::Device: return 0;
  }
  return 0;
}

bool TBitmap::Allocate() {
  bits.clear();
  // bits is cleared first, so a refused size leaves no pixels; the pixel count is multiplied in 64
  // bits. Example: width 3 at 24 bits needs 72 bits, padded to 96, so 12 bytes a row.
  if (width < 0 || height < 0) return false;
  if (static_cast<int64_t>(width) * height > kMaxBitmapPixels) return false;
  bits.assign(static_cast<size_t>(RowBytes() * height), '\0');
  return true;
}

uint8_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = 32 - std::countl_zero(mask) - shift;
  const uint32_t value = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t result = value << (8 - bits);
  // Example for mask 0x7C00: shift 10 and 5 bits; value 31 gives 248 | 7 = 255 and value 0 gives
  // 0, stretching the range to the full 0–255. A 10-bit channel keeps its top eight bits.
  for (int filled = bits; filled < 8; filled += bits) result |= (value << (8 - bits)) >> filled;
  return static_cast<uint8_t>(result);
}

bool TBitmap::ConvertTo24Bits() {
  if (format == TPixelFormat::Bits24) return true;
  const int pixel_bits = BitsPerPixel();
  if (pixel_bits == 0) return false;
  TBitmap out;
  out.width = width;
  out.height = height;
  out.format = TPixelFormat::Bits24;
  if (!out.Allocate()) return false;
  // Every row is decoded before format changes, because RowAs24Bits reads the source by the
  // current format; palette and masks are left as they were.
  for (int32_t y = 0; y < height; ++y) RowAs24Bits(y, out.ScanLine(y));
  format = TPixelFormat::Bits24;
  bits = std::move(out.bits);
  return true;
}

bool TBitmap::RowAs24Bits(int32_t y, uint8_t* target) const { return RowAs24Bits(ScanLine(y), target); }

bool TBitmap::RowAs24Bits(const uint8_t* source, uint8_t* target) const {
  const int pixel_bits = BitsPerPixel();
  if (pixel_bits == 0) return false;
  if (format == TPixelFormat::Bits24) {
    std::memcpy(target, source, static_cast<size_t>(width) * 3);
    return true;
  }
  uint32_t red = red_mask, green = green_mask, blue = blue_mask;
  // The fixed formats override the stored masks; only Custom uses red_mask, green_mask and
  // blue_mask.
  if (format == TPixelFormat::Bits15) red = 0x7C00, green = 0x03E0, blue = 0x001F;
  if (format == TPixelFormat::Bits16) red = 0xF800, green = 0x07E0, blue = 0x001F;
  if (format == TPixelFormat::Bits32) red = 0xFF0000, green = 0xFF00, blue = 0xFF;
  for (int32_t x = 0; x < width; ++x, target += 3) {
    TPaletteEntry colour;
    if (pixel_bits <= 8) {
      uint32_t index = 0;
      // Example: x 10 reads byte 1 at bit 5 counted from the least significant.
      if (pixel_bits == 1) index = source[x >> 3] >> (7 - (x & 7)) & 1;
      else if (pixel_bits == 4) index = source[x >> 1] >> ((x & 1) ? 0 : 4) & 0x0F;
      else index = source[x];
      colour = Colour(index);
    } else {
      const uint8_t* p = source + static_cast<int64_t>(x) * (pixel_bits / 8);
      // A pixel is read little-endian: two bytes for 16-bit formats, four for 32-bit.
      uint32_t pixel = p[0] | static_cast<uint32_t>(p[1]) << 8;
      if (pixel_bits == 32) pixel |= static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
      colour = {MaskedChannel(pixel, red), MaskedChannel(pixel, green), MaskedChannel(pixel, blue)};
    }
    target[0] = colour.blue;
    target[1] = colour.green;
    target[2] = colour.red;
  }
  return true;
}

}  // namespace kestrane
