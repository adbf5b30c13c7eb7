/*
 * Decodes DIB headers, colour tables and pixel data into a TBitmap whose rows run from the top.
 * ReadDibHeader checks and normalises a header first. ShapeBitmap then sets the size, format,
 * palette and masks. After that, DecodeRows copies uncompressed rows, or DecodeRle expands
 * run-length data into the allocated bitmap. DecodeDib, DecodePackedDib and DecodeBmpFile differ
 * only in where they find the pixel data. ReadBmpLayout runs the same header and offset checks for
 * the band-by-band BMP reader, without decoding any pixels.
 */
#include "imaging/raster/dib_decoder.h"

#include <limits>
#include <string>

namespace kestrane {

namespace {

// Values of the header's compression field.
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6;

// Multi-byte fields are little-endian. The caller must make sure the bytes exist.
uint32_t U16(std::string_view data, size_t at) {
  return static_cast<uint8_t>(data[at]) | static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 8;
}
uint32_t U32(std::string_view data, size_t at) { return U16(data, at) | U16(data, at + 2) << 16; }

// A field of a header that may be shorter than the field's end (OS/2 2.x headers): 0 then.
uint32_t Field32(std::string_view header, size_t at) { return at + 4 <= header.size() ? U32(header, at) : 0; }
uint32_t Field16(std::string_view header, size_t at) { return at + 2 <= header.size() ? U16(header, at) : 0; }

// Sizes of the Windows info headers. Any other size from 16 to 64 is taken as OS/2 2.x.
bool IsWindowsInfoHeader(uint32_t size) { return size == 40 || size == 52 || size == 56 || size == 108 || size == 124; }

// Where the bitmap's rows go: stored row `index` (in file order) becomes row Row(index) from the
// top.
int32_t TopRow(const TDibHeader& header, int64_t index) {
  // Example: with height 10, stored row 0 of a bottom-up bitmap becomes row 9.
  return static_cast<int32_t>(header.top_down ? index : header.height - 1 - index);
}

bool DecodeRows(const TDibHeader& header, std::string_view bits, TBitmap& bitmap) {
  const int64_t stride = bitmap.RowBytes();
  // The rows of every stored row must all be present, or nothing is copied.
  if (stride * header.height > static_cast<int64_t>(bits.size())) return false;
  for (int64_t i = 0; i < header.height; ++i)
    bits.copy(reinterpret_cast<char*>(bitmap.ScanLine(TopRow(header, i))), static_cast<size_t>(stride),
              static_cast<size_t>(i * stride));
  return true;
}

// Columns at or beyond the bitmap width fall in a stored row's padding and are dropped. With four
// bits, an even x fills the high nibble of byte x/2: x = 3 sets the low nibble of byte 1.
void SetIndex(TBitmap& bitmap, int32_t row, int64_t x, uint8_t value, bool four_bits) {
  if (x >= bitmap.width) return;
  uint8_t* line = bitmap.ScanLine(row);
  if (!four_bits) {
    line[x] = value;
    return;
  }
  uint8_t& byte = line[x >> 1];
  byte = (x & 1) ? static_cast<uint8_t>((byte & 0xF0) | (value & 0x0F))
                 : static_cast<uint8_t>((byte & 0x0F) | (value << 4));
}

// Run-length data: pairs (count, value) and escapes (0, 0) end of line, (0, 1) end of bitmap,
// (0, 2, dx, dy) move, (0, n >= 3) n literal pixels padded to a 16-bit boundary. Runs may cover
// the padding of a stored row (some writers encode whole padded rows); those pixels are dropped.
// A run or move beyond the padded row or the bitmap fails; the data may end without an
// end-of-bitmap escape only after the last row.
bool DecodeRle(const TDibHeader& header, std::string_view bits, TBitmap& bitmap) {
  const bool four = header.compression == kRle4;
  // Counts the pixel positions a stored row holds, padding included. If RowBytes is 4, a 4-bit row
  // holds 8 positions.
  const int64_t width = bitmap.RowBytes() * (four ? 2 : 1), height = header.height;
  int64_t x = 0, y = 0;  // y counts rows from the bottom
  size_t at = 0;
  for (;;) {
    // Neither branch can underflow, because `at` only moves past bytes that were checked to exist.
    // Running out of data counts as success only once every row has been ended.
    if (bits.size() - at < 2) return y >= height;
    const uint32_t count = static_cast<uint8_t>(bits[at]);
    const uint32_t code = static_cast<uint8_t>(bits[at + 1]);
    at += 2;
    if (count > 0) {
      // A run after the last row, or one past the padded row, fails.
      if (y >= height || x + count > width) return false;
      for (uint32_t i = 0; i < count; ++i, ++x) {
        // A 4-bit run alternates the two nibbles of `code`, high first: count 3 with 0x12 gives 1,
        // 2, 1.
        const uint8_t value = four ? static_cast<uint8_t>((i & 1) ? code & 0x0F : code >> 4) : static_cast<uint8_t>(code);
        SetIndex(bitmap, TopRow(header, y), x, value, four);
      }
    } else if (code == 0) {
      x = 0;
      // The y can reach height after the last row's end-of-line. Any later run then fails at the y
      // >= height test.
      if (++y > height) return false;
    } else if (code == 1) {
      // Rows not reached yet keep index 0.
      return true;
    } else if (code == 2) {
      if (bits.size() - at < 2) return false;
      // Move distances are unsigned bytes. A position equal to the width or the height is still
      // allowed here.
      x += static_cast<uint8_t>(bits[at]);
      y += static_cast<uint8_t>(bits[at + 1]);
      at += 2;
      if (x > width || y > height) return false;
    } else {
      // Literal pixels: 5 four-bit pixels take 3 bytes, padded to 4.
      const size_t bytes = four ? (code + 1) / 2 : code;
      const size_t padded = bytes + (bytes & 1);
      if (bits.size() - at < padded || y >= height || x + code > width) return false;
      for (uint32_t i = 0; i < code; ++i, ++x) {
        const uint8_t byte = static_cast<uint8_t>(bits[at + (four ? i / 2 : i)]);
        const uint8_t value = four ? static_cast<uint8_t>((i & 1) ? byte & 0x0F : byte >> 4) : byte;
        SetIndex(bitmap, TopRow(header, y), x, value, four);
      }
      at += padded;
    }
  }
}

// Known masks map to the standard 15-, 16- and 32-bit formats, and 24 bits ignores the masks. Any
// other mask set becomes Custom, with the masks and depth copied into the bitmap.
TPixelFormat DirectFormat(const TDibHeader& header, TBitmap& bitmap) {
  const uint32_t r = header.red_mask, g = header.green_mask, b = header.blue_mask;
  if (header.bit_count == 24) return TPixelFormat::Bits24;
  if (header.bit_count == 16) {
    if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) return TPixelFormat::Bits15;
    if (r == 0xF800 && g == 0x07E0 && b == 0x001F) return TPixelFormat::Bits16;
  } else if (r == 0xFF0000 && g == 0xFF00 && b == 0xFF) {
    return TPixelFormat::Bits32;
  }
  bitmap.custom_bits = header.bit_count;
  bitmap.red_mask = r;
  bitmap.green_mask = g;
  bitmap.blue_mask = b;
  return TPixelFormat::Custom;
}

}  // namespace

bool ReadDibHeader(std::string_view info, TDibHeader& header, Failure* why) {
  // Reset first, so a refusal leaves a default header.
  header = TDibHeader();
  if (info.size() < 4) return Refuse(why, FailureKind::Truncated, "bitmap header cut short");
  const uint32_t size = U32(info, 0);
  const bool core = size == 12;
  const bool os2 = size >= 16 && size <= 64 && !IsWindowsInfoHeader(size);
  if (!core && !os2 && !IsWindowsInfoHeader(size))
    return Refuse(why, FailureKind::Unsupported, "unknown bitmap header size " + std::to_string(size));
  // The whole declared header must be in `info` before any field is read.
  if (info.size() < size) return Refuse(why, FailureKind::Truncated, "bitmap header cut short");
  const std::string_view fields = info.substr(0, size);
  header.header_size = size;
  int64_t width = 0, height = 0;
  if (core) {
    // Core fields are unsigned 16-bit, so a core bitmap is never top-down.
    width = U16(fields, 4);
    height = U16(fields, 6);
    header.bit_count = static_cast<uint16_t>(U16(fields, 10));
    header.palette_entry_bytes = 3;
  } else {
    // The int32 cast lets a stored negative height mark a top-down bitmap. Because it is held in
    // int64, negating INT32_MIN gives 2147483648, which the range check below refuses. An OS/2
    // header too short for a field reads it as 0.
    width = static_cast<int32_t>(Field32(fields, 4));
    height = static_cast<int32_t>(Field32(fields, 8));
    header.bit_count = static_cast<uint16_t>(Field16(fields, 14));
    header.compression = Field32(fields, 16);
    header.size_image = Field32(fields, 20);
    header.colours_used = Field32(fields, 32);
  }
  if (height < 0) {
    header.top_down = true;
    height = -height;
  }
  const auto extent = [&] { return std::to_string(width) + " x " + std::to_string(height); };
  if (width <= 0 || height <= 0 || height > std::numeric_limits<int32_t>::max())
    return Refuse(why, FailureKind::Malformed, "bitmap size " + extent() + " is not positive");
  // Both factors are below 2^31, so the int64 product cannot overflow.
  if (width * height > kMaxBitmapPixels)
    return Refuse(why, FailureKind::TooLarge, "bitmap too large (" + extent() + ")");
  header.width = static_cast<int32_t>(width);
  header.height = static_cast<int32_t>(height);

  const uint16_t bpp = header.bit_count;
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || (core && bpp == 16))
    return Refuse(why, FailureKind::Unsupported, "unsupported bitmap depth of " + std::to_string(bpp) + " bits");
  const auto compression = [&] { return "bitmap compression " + std::to_string(header.compression); };
  switch (header.compression) {
    case kRgb: break;
    case kRle8:
    case kRle4:
      // RLE8 needs 8-bit pixels and RLE4 needs 4-bit pixels.
      if (bpp != (header.compression == kRle8 ? 8 : 4))
        return Refuse(why, FailureKind::Malformed, compression() + " with " + std::to_string(bpp) + "-bit pixels");
      break;
    case kBitFields:
    case kAlphaBitFields:
      if (os2 || (bpp != 16 && bpp != 32))
        return Refuse(why, FailureKind::Malformed, compression() + " with " + std::to_string(bpp) + "-bit pixels");
      break;
    default: return Refuse(why, FailureKind::Unsupported, "unsupported " + compression());
  }
  if (header.top_down && (header.compression == kRle8 || header.compression == kRle4))
    return Refuse(why, FailureKind::Malformed, "top-down bitmap with " + compression());

  if (header.compression == kBitFields || header.compression == kAlphaBitFields) {
    // Headers longer than 40 bytes hold the masks at byte 40. A 40-byte header is followed by them
    // instead, and their 12 or 16 bytes count toward the colour table so that the palette offset
    // skips them.
    std::string_view masks = fields.substr(40);
    if (size == 40) {
      header.colour_table_bytes = header.compression == kBitFields ? 12 : 16;
      // Cannot underflow: size <= info.size() was checked above.
      if (info.size() - size < static_cast<size_t>(header.colour_table_bytes))
        return Refuse(why, FailureKind::Truncated, "bitmap colour masks cut short");
      masks = info.substr(size, 12);
    }
    header.red_mask = U32(masks, 0);
    header.green_mask = U32(masks, 4);
    header.blue_mask = U32(masks, 8);
  }
  // Without masks, 16 bits defaults to 5-5-5 and 32 bits to 8-8-8. A 24-bit bitmap keeps zero
  // masks, which DirectFormat never reads.
  if (header.red_mask == 0 && header.green_mask == 0 && header.blue_mask == 0) {
    if (bpp == 16) header.red_mask = 0x7C00, header.green_mask = 0x03E0, header.blue_mask = 0x001F;
    if (bpp == 32) header.red_mask = 0xFF0000, header.green_mask = 0xFF00, header.blue_mask = 0xFF;
  }

  if (bpp <= 8) {
    const int64_t most = int64_t{1} << bpp;
    // A core header always has the full palette, 2^bpp entries. Other headers use colours_used,
    // and 0 means full. Example: an 8-bit bitmap with colours_used 300 is refused.
    header.palette_entries = (core || header.colours_used == 0) ? most : header.colours_used;
    if (header.palette_entries > most)
      return Refuse(why, FailureKind::Malformed,
                    "bitmap palette of " + std::to_string(header.palette_entries) + " entries for " +
                        std::to_string(bpp) + "-bit pixels");
  } else {
    // Direct-colour bitmaps may still store palette entries, which are only skipped.
    header.palette_entries = core ? 0 : header.colours_used;
  }
  // Adds to the mask bytes that may already be counted.
  header.colour_table_bytes += header.palette_entries * header.palette_entry_bytes;
  return true;
}

namespace {

bool IsRle(const TDibHeader& header) { return header.compression == kRle8 || header.compression == kRle4; }

// The bitmap a header makes, without its pixels: size, format, palette and masks. `info` holds
// the header and at least the colour table; `info_size` is how many bytes the header, colour
// table and whatever follows them hold in all. False when the colour table is cut short.
bool ShapeBitmap(const TDibHeader& header, std::string_view info, int64_t info_size, TBitmap& shape, Failure* why) {
  shape.width = header.width;
  shape.height = header.height;
  if (header.bit_count > 8) {
    shape.format = DirectFormat(header, shape);
    return true;
  }
  // Measured from the start of `info`. The table must be in the data at hand and also within
  // `info_size`, which can be larger when `info` is only a file's head.
  const int64_t table_end = int64_t{header.header_size} + header.colour_table_bytes;
  if (info_size < table_end || static_cast<int64_t>(info.size()) < table_end)
    return Refuse(why, FailureKind::Truncated, "bitmap colour table cut short");
  shape.format = header.bit_count == 1   ? TPixelFormat::Bits1
                 : header.bit_count == 4 ? TPixelFormat::Bits4
                                         : TPixelFormat::Bits8;
  for (int64_t i = 0; i < header.palette_entries; ++i) {
    const size_t at = header.header_size + static_cast<size_t>(i * header.palette_entry_bytes);
    // Stored entries are reversed into the palette, the byte at +2 first. A fourth byte of 4-byte
    // entries is skipped.
    shape.palette.push_back(
        {static_cast<uint8_t>(info[at + 2]), static_cast<uint8_t>(info[at + 1]), static_cast<uint8_t>(info[at])});
  }
  return true;
}

// Uncompressed rows must all be there before anything is allocated for them.
bool RowsPresent(const TDibHeader& header, const TBitmap& shape, int64_t bits_size, Failure* why) {
  // The compressed size of RLE data is unknown, so only uncompressed rows are checked here.
  if (IsRle(header) || shape.RowBytes() * shape.height <= bits_size) return true;
  return Refuse(why, FailureKind::Truncated, "bitmap pixel data cut short");
}

// Where the pixel data of a BMP file of `file_size` bytes starts: the stored offset, or right
// behind the colour table when it is 0.
bool PixelDataOffset(std::string_view file, int64_t file_size, const TDibHeader& header, int64_t& offset,
                     Failure* why) {
  // The file header stores the pixel offset at byte 10.
  offset = U32(file, 10);
  if (offset == 0) offset = 14 + int64_t{header.header_size} + header.colour_table_bytes;
  // An offset equal to the file size is allowed. It leaves no pixel bytes, which fails later
  // unless the bitmap has no rows to hold.
  if (offset < 14 + int64_t{header.header_size} || offset > file_size)
    return Refuse(why, FailureKind::Malformed, "BMP pixel data offset " + std::to_string(offset) + " outside the file");
  return true;
}

}  // namespace

bool DecodeDib(std::string_view info, std::string_view bits, TBitmap& bitmap, Failure* why) {
  // The bitmap is built in `result` and moved out only on success, so any failure leaves an empty
  // bitmap.
  bitmap = TBitmap();
  TDibHeader header;
  if (!ReadDibHeader(info, header, why)) return false;
  TBitmap result;
  if (!ShapeBitmap(header, info, static_cast<int64_t>(info.size()), result, why)) return false;
  if (!RowsPresent(header, result, static_cast<int64_t>(bits.size()), why)) return false;
  // Allocation comes only after the data has been shown to be large enough.
  if (!result.Allocate()) return Refuse(why, FailureKind::OutOfMemory, "bitmap could not be allocated");
  const bool rle = IsRle(header);
  if (rle && !DecodeRle(header, bits, result)) return Refuse(why, FailureKind::Malformed, "bitmap RLE data broken");
  if (!rle && !DecodeRows(header, bits, result))
    return Refuse(why, FailureKind::Truncated, "bitmap pixel data cut short");
  bitmap = std::move(result);
  return true;
}

bool DecodePackedDib(std::string_view packed, TBitmap& bitmap, Failure* why) {
  bitmap = TBitmap();
  TDibHeader header;
  if (!ReadDibHeader(packed, header, why)) return false;
  // In a packed DIB, the pixel data starts right after the colour table.
  const int64_t offset = int64_t{header.header_size} + header.colour_table_bytes;
  if (offset > static_cast<int64_t>(packed.size()))
    return Refuse(why, FailureKind::Truncated, "bitmap colour table cut short");
  return DecodeDib(packed, packed.substr(static_cast<size_t>(offset)), bitmap, why);
}

bool DecodeBmpFile(std::string_view file, TBitmap& bitmap, Failure* why) {
  bitmap = TBitmap();
  if (file.size() < 14 || file[0] != 'B' || file[1] != 'M')
    return Refuse(why, FailureKind::UnknownFormat, "no BMP signature");
  // The DIB header starts right after the 14-byte file header.
  const std::string_view info = file.substr(14);
  TDibHeader header;
  if (!ReadDibHeader(info, header, why)) return false;
  int64_t offset = 0;
  if (!PixelDataOffset(file, static_cast<int64_t>(file.size()), header, offset, why)) return false;
  return DecodeDib(info, file.substr(static_cast<size_t>(offset)), bitmap, why);
}

bool ReadBmpLayout(std::string_view head, int64_t file_size, TBmpLayout& layout, Failure* why) {
  layout = TBmpLayout();
  // The head must not claim more bytes than the file has.
  if (head.size() < 14 || file_size < static_cast<int64_t>(head.size()) || head[0] != 'B' || head[1] != 'M')
    return Refuse(why, FailureKind::UnknownFormat, "no BMP signature");
  const std::string_view info = head.substr(14);
  TDibHeader header;
  if (!ReadDibHeader(info, header, why)) return false;
  int64_t offset = 0;
  if (!PixelDataOffset(head, file_size, header, offset, why)) return false;
  TBitmap shape;
  // The colour table must lie within both the head and the file after its 14-byte header.
  if (!ShapeBitmap(header, info, file_size - 14, shape, why)) return false;
  // Only the bytes from the pixel offset to the end of the file count as pixel data.
  if (!RowsPresent(header, shape, file_size - offset, why)) return false;
  layout.shape = std::move(shape);
  layout.pixel_offset = offset;
  layout.top_down = header.top_down;
  layout.run_length = IsRle(header);
  return true;
}

}  // namespace kestrane
