// Decoder of device-independent bitmaps, shared by the BMP reader and the metafile player.
//
// Headers: OS/2 core (12 bytes, three-byte palette entries), OS/2 2.x (16 to 64 bytes),
// BITMAPINFOHEADER (40) and its V2, V3, V4 and V5 extensions (52, 56, 108, 124). Pixels of 1, 4,
// 8, 16, 24 and 32 bits; compressions BI_RGB, BI_RLE8, BI_RLE4, BI_BITFIELDS and
// BI_ALPHABITFIELDS; rows stored bottom-up (positive height) or top-down (negative height, not
// with RLE). Every size, offset and count is checked against the data; anything inconsistent
// gives false and no bitmap.
//
// The result is a TBitmap with its rows from the top: 1, 4 and 8 bits with the palette,
// 16 bits as Bits15, Bits16 or Custom, 24 bits, 32 bits as Bits32 or Custom. RLE bitmaps come
// out as 8 or 4 bits; pixels the runs skip keep index 0.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/errors.h"
#include "imaging/raster/bitmap.h"

namespace kestrane {

// What a DIB header says, before any pixel is read.
struct TDibHeader {
  uint32_t header_size = 0;
  int32_t width = 0;
  int32_t height = 0;  // rows; positive
  bool top_down = false;
  uint16_t bit_count = 0;
  uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 BITFIELDS, 6 ALPHABITFIELDS
  uint32_t size_image = 0;
  uint32_t colours_used = 0;  // as stored
  uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
  int64_t palette_entries = 0;     // entries stored after the header
  int palette_entry_bytes = 4;     // 3 for the OS/2 core header
  int64_t colour_table_bytes = 0;  // masks stored after a 40-byte header, then the palette
};

// Reads the header (and the masks that follow a 40-byte header) at the start of `info`. False
// when the header is unknown, cut short or inconsistent, or the bitmap would have no pixels or
// more than kMaxBitmapPixels. Here and below, a false answer stores the reason in `why` when it
// is given ("unsupported bitmap compression 4", "bitmap pixel data cut short", ...).
bool ReadDibHeader(std::string_view info, TDibHeader& header, Failure* why = nullptr);

// Decodes a bitmap whose header and colour table are at the start of `info` and whose pixel
// data is `bits` (the form of a metafile's bitmap records).
bool DecodeDib(std::string_view info, std::string_view bits, TBitmap& bitmap, Failure* why = nullptr);

// Decodes a packed DIB: header, colour table and pixel data one after the other.
bool DecodePackedDib(std::string_view packed, TBitmap& bitmap, Failure* why = nullptr);

// Decodes a BMP file: the 14-byte file header ("BM", size, two reserved words, offset of the
// pixel data) followed by a DIB. The pixel data starts at the stored offset; an offset of 0
// means right behind the colour table.
bool DecodeBmpFile(std::string_view file, TBitmap& bitmap, Failure* why = nullptr);

// Where the rows of a BMP file lie, for reading them from the file a few at a time.
struct TBmpLayout {
  TBitmap shape;             // size, format, palette and masks; no bits
  int64_t pixel_offset = 0;  // where the stored rows start in the file
  bool top_down = false;     // the first stored row is the top one
  bool run_length = false;   // RLE: the rows cannot be read one by one
};

// Reads the layout of a BMP file of `file_size` bytes from its first bytes `head`, which hold
// at least the file header, the DIB header and the colour table wherever the file has them
// (kBmpHeadBytes or the whole file). Makes the checks DecodeBmpFile makes before it decodes a
// pixel: false, with the same reason, wherever DecodeBmpFile would refuse the file for its
// headers, colour table or missing uncompressed rows.
bool ReadBmpLayout(std::string_view head, int64_t file_size, TBmpLayout& layout, Failure* why = nullptr);

// Enough first bytes of a BMP file for ReadBmpLayout: file header, the largest DIB header and
// masks, and a colour table of 256 entries.
inline constexpr int64_t kBmpHeadBytes = 2048;

}  // namespace kestrane
