// Ternary raster operations (ROP3) of the metafile bitmap records, approximated for PDF: the
// player cannot combine a bitmap with what is already drawn, so it recolours the black and white
// pixels of one-bit bitmaps by the operation and hides pure black or pure white pixels through
// a colour-key mask where the operation would leave the destination showing.
#pragma once

#include <cstdint>

#include "imaging/raster/bitmap.h"

namespace kestrane {

using COLORREF = uint32_t;

// The ROP3 code of a record's 32-bit raster-operation word (bits 16 to 23).
inline uint32_t Rop3Code(uint32_t operation) { return (operation >> 16) & 0xFF; }

// Codes whose black pixels leave the destination showing: drawn with a key that hides black.
bool IsBlackKeyRop(uint32_t code);
// Codes whose white pixels leave the destination showing: drawn with a key that hides white.
bool IsWhiteKeyRop(uint32_t code);
// Codes whose bitmap must keep its exact colours (the two key sets and 0xAA, destination only).
bool IsLosslessRop(uint32_t code);
// Whether the result of the code depends on the source bitmap at all (PATCOPY, BLACKNESS,
// DSTINVERT and the other brush and destination operations do not).
bool RopUsesSource(uint32_t code);

inline COLORREF InvertColor(COLORREF c) { return 0xFFFFFF - (c & 0xFFFFFF); }

// Converts the bitmap to 24 bits a pixel and replaces every pure black pixel by `for_black` and
// else every pure white pixel by `for_white` (COLORREF values). False when the bitmap has no
// pixels of a known layout.
bool ReplaceBlackAndWhite(TBitmap& bitmap, COLORREF for_black, COLORREF for_white);

// Recolours the black and white pixels of a bitmap that came from a one-bit source by the
// raster operation and the brush colour; codes above 255 and the codes that keep the source as
// it is leave the bitmap (and its format) unchanged.
void ApplyRasterOpToMonoBitmap(TBitmap& bitmap, uint32_t code, COLORREF brush);

}  // namespace kestrane
