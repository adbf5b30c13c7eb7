// The pieces the bitmap records of the metafile player share: decoding and cutting a record's
// bitmap, making image XObjects (JPEG or exact samples) with their colour keys and soft masks,
// the transparency states, and painting a destination without a source bitmap.
#pragma once

#include <cstdint>
#include <string_view>

#include "imaging/metafile/metafile_bitmaps.h"
#include "imaging/metafile/metafile_placements.h"
#include "imaging/raster/bitmap.h"

namespace kestrane {

class TPDFImage;

// A record's bitmap may stand for at most this many pixels a byte of its pixel data (run-length
// data expands; uncompressed data never needs more than 8).
inline constexpr int64_t kMaxPixelsPerDataByte = 1024;

// No raster operation: the bitmap is drawn as it is.
inline constexpr uint32_t kNoRasterOp = 0x100;

// The part of the record from `offset` on, at most `size` bytes.
std::string_view RecordPart(const TEmfRecord& r, uint64_t offset, uint64_t size);

// Makes an image XObject of the bitmap (which may be converted in place): JPEG-encoded unless
// `lossless`, RGB samples when a colour key will be set. Adds it to the form's images; nullptr
// when it cannot be made.
TPDFImage* AddImage(TMetafilePlayer& player, TBitmap& bitmap, bool lossless, bool colour_key);
// AddImage for an image the record draws at `at`, fitted first to what readers draw
// (FitPlacement): `at` and the bitmap may be narrowed to the part over the picture, and `cut`
// says how, for the masks that go with the image (a small cut keeps its samples exactly). nullptr,
// and nothing made, when nothing of the placement can be drawn.
TPDFImage* AddPlacedImage(TMetafilePlayer& player, TBitmap& bitmap, TImagePlacement& at, bool lossless, bool colour_key,
                          TPlacementCut* cut = nullptr);
// Draws the image at the placement.
void DrawPlaced(TMetafilePlayer& player, const TPDFImage& image, const TImagePlacement& at);
// The mask bitmap of a MASKBLT or PLGBLT record as the soft mask of `image`: set bits show the
// image, clear bits keep what lies below; cut as the image was. Nothing when the mask cannot be
// decoded.
void AttachMask(TMetafilePlayer& player, const TEmfRecord& r, const TRecordBitmapPlace& place, const TPlacementCut& cut,
                TPDFImage& image);
// The per-pixel alpha (fourth byte) of a 32-bit bitmap whose colours are premultiplied, as a
// grey bitmap for AttachAlphaMask; false for any other bitmap.
bool ExtractAlpha(const TBitmap& bitmap, TBitmap& alpha);
// The alphas, cut as the image was, as its soft mask.
void AttachAlphaMask(TMetafilePlayer& player, TBitmap& alpha, const TPlacementCut& cut, TPDFImage& image);

// The transparency state of the kind ("AlphaBlend" or "Invert") and alpha: the last one made
// with both, else a new one registered as an ExtGState of the form.
TEMFGraphicState* FindOrMakeState(TMetafilePlayer& player, const char* created_by, double alpha);

// Paints the destination of a record that draws no bitmap: BLACKNESS, WHITENESS, DSTINVERT and
// PATINVERT as they say, the destination-only operation not at all, any other with the brush
// over the destination grown by one unit on every side. `test_brush` leaves out the box when
// the brush would leave the destination as it is (BITBLT, STRETCHBLT, STRETCHDIBITS).
void PaintWithoutSource(TMetafilePlayer& player, uint32_t code, TDest d, bool test_brush);

// Decodes the record's bitmap, cuts the source rectangle and narrows the destination to the part
// that was inside the bitmap, and recolours a one-bit bitmap by `code`. `bottom_origin`: the
// source y of a bottom-up bitmap counts from its last row (the DIB records).
bool PrepareBitmap(const TMetafilePlayer& player, const TEmfRecord& r, const TRecordBitmapPlace& place, TSourceRect source,
                   bool bottom_origin, uint32_t code, TBitmap& bitmap, TDest& dest);

}  // namespace kestrane
