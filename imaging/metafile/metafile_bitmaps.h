// The bitmap records of the metafile player: BITBLT, STRETCHBLT, MASKBLT, PLGBLT,
// SETDIBITSTODEVICE, STRETCHDIBITS, ALPHABLEND and TRANSPARENTBLT. Each record's bitmap is
// decoded by the shared DIB decoder, cut to the record's source rectangle (the part inside the
// bitmap), recoloured by the raster operation when it is a one-bit bitmap, and drawn as an
// image XObject at the mapped destination: kept exactly (Flate-compressed samples) where a
// colour key or mask needs exact colours, JPEG-encoded otherwise. A destination without area as
// written draws nothing; one reaching further than four picture sides beyond the picture draws
// the part of the bitmap over the picture (metafile_placements.h). ALPHABLEND draws under an
// ExtGState of its constant alpha (value / 255) and, for a 32-bit bitmap with per-pixel alpha, a
// soft mask of those alphas. A record without bitmap data paints the destination with the brush,
// black, white or inverts it, as its operation says. The handlers are in metafile_bitmaps.cpp,
// the shared image, mask and state pieces in metafile_bitmap_images.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "engine/pdf_transparency.h"
#include "imaging/raster/bitmap.h"
#include "imaging/metafile/metafile_player.h"

namespace kestrane {

// A transparency state made by the player: an ExtGState with one opacity (/ca and /CA) for
// ALPHABLEND, or the difference blend mode that inverts what lies below.
class TEMFGraphicState : public TPDFTransparency {
 public:
  double opacity = 1;
  std::string created_by;  // "AlphaBlend" or "Invert"
};

// Where a record keeps a bitmap: its BITMAPINFO and its pixel data.
struct TRecordBitmapPlace {
  uint64_t info_offset = 0, info_size = 0, bits_offset = 0, bits_size = 0;
};

// A source rectangle of a bitmap, in pixels from the top-left corner.
struct TSourceRect {
  int64_t x = 0, y = 0, width = 0, height = 0;
};

// The place whose four fields (BITMAPINFO offset and size, bits offset and size) are at `at`.
// Throws std::out_of_range, as a read past the record does, when the data it places reach past
// the record's end: the record is damaged. Offset 0 with size 0 places no data.
TRecordBitmapPlace RecordBitmapPlace(const TEmfRecord& r, uint64_t at);

// Decodes the bitmap the record holds at `place` into `bitmap`. False when either offset is 0 or
// the data is not a bitmap the decoder accepts; both views stay inside the record.
bool DecodeRecordBitmap(const TEmfRecord& r, const TRecordBitmapPlace& place, TBitmap& bitmap, uint16_t* bit_count);

// Cuts `source` (clipped to the bitmap) out of the bitmap in place and narrows `source` to the
// part kept. False when nothing of the rectangle lies inside the bitmap.
bool CutBitmap(TBitmap& bitmap, TSourceRect& source);

// Plays a bitmap record; false when the record is not one.
bool PlayBitmapRecord(TMetafilePlayer& player, const TEmfRecord& r);

// Plays a GRADIENTFILL record of triangles (mode 2): each triangle is filled with small boxes
// whose colour follows the vertex colours; a large record coarsens its boxes so that one record
// writes at most kMaxTriangleBoxes of them.
inline constexpr int64_t kMaxTriangleBoxes = 40000;
void PlayTriangleGradient(TMetafilePlayer& player, const TEmfRecord& r);

}  // namespace kestrane
