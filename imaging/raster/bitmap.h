// An in-memory bitmap as the image readers hand it around: a pixel format, a palette, channel
// masks for the direct-colour formats, and scan lines stored from the top row downwards, each
// padded to a multiple of four bytes as in a device-independent bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

enum class TPixelFormat {
  Device,  // no pixels of a known layout (nothing can be read from it)
  Bits1,   // palette indices, leftmost pixel in the most significant bit
  Bits4,   // palette indices, leftmost pixel in the high nibble
  Bits8,   // palette indices
  Bits15,  // 16-bit little-endian words with the masks 7C00, 03E0, 001F
  Bits16,  // 16-bit little-endian words with the masks F800, 07E0, 001F
  Bits24,  // bytes blue, green, red
  Bits32,  // bytes blue, green, red and a fourth byte
  Custom,  // 16 or 32 bits a pixel with other masks (CustomBits, RedMask, GreenMask, BlueMask)
};

struct TPaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const TPaletteEntry&) const = default;
};

// One decoded bitmap is never larger than this many pixels.
inline constexpr int64_t kMaxBitmapPixels = int64_t{1} << 28;

class TBitmap {
 public:
  // Bits a pixel of the format (0 for Device).
  int BitsPerPixel() const;
  // Bytes of one stored row: the row's bits rounded up to a multiple of 32.
  int64_t RowBytes() const { return (static_cast<int64_t>(width) * BitsPerPixel() + 31) / 32 * 4; }
  // Makes Bits the right size for Width, Height and Format, every byte zero. False (and the
  // bitmap left without pixels) when the size is negative or above kMaxBitmapPixels.
  bool Allocate();
  uint8_t* ScanLine(int32_t row) { return reinterpret_cast<uint8_t*>(bits.data()) + row * RowBytes(); }
  const uint8_t* ScanLine(int32_t row) const {
    return reinterpret_cast<const uint8_t*>(bits.data()) + row * RowBytes();
  }
  // The palette entry of an index; black for an index beyond the palette.
  TPaletteEntry Colour(uint32_t index) const { return index < palette.size() ? palette[index] : TPaletteEntry(); }

  // Converts the pixels to Bits24 in place: palette formats through the palette, 15 and 16 bits
  // and Custom through their masks, 32 bits by dropping the fourth byte. False for Device.
  bool ConvertTo24Bits();
  // One row as ConvertTo24Bits makes it (Width x 3 bytes blue, green, red) into target,
  // leaving the bitmap as it is. False for Device.
  bool RowAs24Bits(int32_t row, uint8_t* target) const;
  // The same for a row laid out as this bitmap's rows but held elsewhere (a row read from a
  // file, say).
  bool RowAs24Bits(const uint8_t* source, uint8_t* target) const;

  int32_t width = 0;
  int32_t height = 0;
  TPixelFormat format = TPixelFormat::Device;
  std::vector<TPaletteEntry> palette;
  // For Custom: 16 or 32, and where red, green and blue lie in the little-endian pixel value.
  int custom_bits = 0;
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  std::string bits;
};

// The 8-bit value of a channel of a direct-colour pixel: its bits under the mask, widened by
// repeating them or narrowed to their top eight bits. 0 for an empty mask.
uint8_t MaskedChannel(uint32_t pixel, uint32_t mask);

}  // namespace kestrane
