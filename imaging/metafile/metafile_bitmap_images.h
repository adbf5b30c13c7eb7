// The pieces the bitmap records of the metafile player share: decoding and cutting a record's
// bitmap, making image XObjects (JPEG or exact samples) with their colour keys and soft masks,
// the transparency states, and painting a destination without a source bitmap.
#pragma once

#include <cstdint>
#include <string_view>

#include "imaging/raster/bitmap.h"
#include "imaging/metafile/metafile_bitmaps.h"

namespace kestrane {

class TPDFImage;

// A record's bitmap may stand for at most this many pixels a byte of its pixel data (run-length
// data expands; uncompressed data never needs more than 8).
inline constexpr int64_t kMaxPixelsPerDataByte = 1024;

// No raster operation: the bitmap is drawn as it is.
inline constexpr uint32_t kNoRasterOp = 0x100;

// A destination rectangle in logical units (width and height may be negative: mirrored).
struct TDest {
  double x = 0, y = 0, width = 0, height = 0;
};

// The part of the record from `offset` on, at most `size` bytes.
std::string_view RecordPart(const TEmfRecord& r, uint64_t offset, uint64_t size);

// Where an image lands in the content: the matrix (a b c d e f) that maps the image's unit square
// onto the content, (0, 0) its lower-left corner.
struct TImagePlacement {
  double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

// The placement of an upright destination: its mapped top-left corner, mapped width and mapped
// height (the rotation and shear of the mapping are not followed).
TImagePlacement UprightPlacement(const TMetafilePlayer& player, const TDest& d);

// True when readers can draw the placement as the painter writes its numbers: every corner lies
// within the player's kMaxReach of the picture, and the written matrix is invertible and not flat
// (an image without area, or one that the written precision flattens, is not drawable).
bool CanDrawPlacement(const TMetafilePlayer& player, const TImagePlacement& at);

// Makes an image XObject of the bitmap (which may be converted in place): JPEG-encoded unless
// `lossless`, RGB samples when a colour key will be set. Adds it to the form's images; nullptr
// when it cannot be made.
TPDFImage* AddImage(TMetafilePlayer& player, TBitmap& bitmap, bool lossless, bool colour_key);
// AddImage for an image the record draws at `at`: nullptr, and nothing made, when readers
// could not draw that placement.
TPDFImage* AddPlacedImage(TMetafilePlayer& player, TBitmap& bitmap, const TImagePlacement& at, bool lossless,
                          bool colour_key);
// Draws the image at the placement.
void DrawPlaced(TMetafilePlayer& player, const TPDFImage& image, const TImagePlacement& at);
// The mask bitmap of a MASKBLT or PLGBLT record as the soft mask of `image`: set bits show the
// image, clear bits keep what lies below. Nothing when the mask cannot be decoded.
void AttachMask(TMetafilePlayer& player, const TEmfRecord& r, const TRecordBitmapPlace& place, TPDFImage& image);
// The per-pixel alpha (fourth byte) of a 32-bit bitmap whose colours are premultiplied, as a
// grey bitmap for AttachAlphaMask; false for any other bitmap.
bool ExtractAlpha(const TBitmap& bitmap, TBitmap& alpha);
void AttachAlphaMask(TMetafilePlayer& player, TBitmap& alpha, TPDFImage& image);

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
