#include "imaging/metafile/metafile_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/pdf_image.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/metafile/metafile_bitmap_images.h"
#include "imaging/metafile/raster_operations.h"

namespace kestrane {

namespace {

// AlphaFormat flag of the blend function: the bitmap has per-pixel alpha.
constexpr uint32_t kSourceAlpha = 0x01;

// ---- the records ----
//
// Each record reads its bitmap places (RecordBitmapPlace) before it draws anything: a damaged
// record, whose bitmap reaches past its end, draws nothing.

// BITBLT, STRETCHBLT and STRETCHDIBITS: the operation decides the recolouring, the colour key
// and whether the samples are kept exactly.
void PlayBlt(TMetafilePlayer& player, const TEmfRecord& r, const TDest& dest, uint32_t operation, TSourceRect source,
             const TRecordBitmapPlace& place, bool dib) {
  const uint32_t code = Rop3Code(operation);
  TBitmap bitmap;
  TDest d = dest;
  if (!RopUsesSource(code) || !PrepareBitmap(player, r, place, source, dib, code, bitmap, d)) {
    PaintWithoutSource(player, code, dest, true);
    return;
  }
  const bool black_key = IsBlackKeyRop(code), white_key = IsWhiteKeyRop(code);
  TImagePlacement at = UprightPlacement(player, d);
  TPDFImage* image = AddPlacedImage(player, bitmap, at, IsLosslessRop(code), black_key || white_key);
  if (!image) return;
  if (black_key) image->SetImageMask(0, 0, 0, 0, 0, 0);
  if (white_key) image->SetImageMask(1, 1, 1, 1, 1, 1);
  DrawPlaced(player, *image, at);
}

void PlayMaskBlt(TMetafilePlayer& player, const TEmfRecord& r) {
  const TRecordBitmapPlace place = RecordBitmapPlace(r, 84), mask = RecordBitmapPlace(r, 112);
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const uint32_t code = Rop3Code(r.U32(40));
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(32), r.I32(36)};
  TBitmap bitmap;
  TDest d = dest;
  if (!PrepareBitmap(player, r, place, source, false, code, bitmap, d)) {
    PaintWithoutSource(player, code, dest, false);
    return;
  }
  TImagePlacement at = UprightPlacement(player, d);
  TPlacementCut cut;
  TPDFImage* image = AddPlacedImage(player, bitmap, at, IsLosslessRop(code), false, &cut);
  if (!image) return;
  AttachMask(player, r, mask, cut, *image);
  DrawPlaced(player, *image, at);
}

// PLGBLT: the source rectangle lands on the parallelogram whose upper-left, upper-right and
// lower-left corners the record gives.
void PlayPlgBlt(TMetafilePlayer& player, const TEmfRecord& r) {
  const TRecordBitmapPlace place = RecordBitmapPlace(r, 96), mask = RecordBitmapPlace(r, 124);
  const double x0 = r.I32(24), y0 = r.I32(28), x1 = r.I32(32), y1 = r.I32(36), x2 = r.I32(40), y2 = r.I32(44);
  const TSourceRect source{r.I32(48), r.I32(52), r.I32(56), r.I32(60)};
  TBitmap bitmap;
  // The part kept, in the unit square of the source rectangle (u to the right, v down).
  TDest unit{0, 0, 1, 1};
  if (!PrepareBitmap(player, r, place, source, false, kNoRasterOp, bitmap, unit)) {
    const double w = std::nearbyint(std::hypot(x1 - x0, y1 - y0)), h = std::nearbyint(std::hypot(x2 - x0, y2 - y0));
    PaintWithoutSource(player, 0xF0, TDest{std::min(x0, x2), std::min(y0, y1), w, h}, false);
    return;
  }
  const auto point = [&](double u, double v) {
    const double x = x0 + u * (x1 - x0) + v * (x2 - x0), y = y0 + u * (y1 - y0) + v * (y2 - y0);
    return std::pair{player.MapX(x, y), player.MapY(x, y)};
  };
  const auto [tx, ty] = point(unit.x, unit.y);
  const auto [rx, ry] = point(unit.x + unit.width, unit.y);
  const auto [lx, ly] = point(unit.x, unit.y + unit.height);
  TImagePlacement at{rx - tx, ry - ty, tx - lx, ty - ly, lx, ly};
  TPlacementCut cut;
  TPDFImage* image = AddPlacedImage(player, bitmap, at, false, false, &cut);
  if (!image) return;
  if (mask.info_offset != 0) AttachMask(player, r, mask, cut, *image);
  DrawPlaced(player, *image, at);
}

void PlayTransparentBlt(TMetafilePlayer& player, const TEmfRecord& r) {
  const TRecordBitmapPlace place = RecordBitmapPlace(r, 84);
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const COLORREF key = r.U32(40);
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(100), r.I32(104)};
  TBitmap bitmap;
  TDest d = dest;
  if (!PrepareBitmap(player, r, place, source, false, kNoRasterOp, bitmap, d)) {
    PaintWithoutSource(player, 0xF0, dest, false);
    return;
  }
  // The key must meet the exact colours: the samples are kept as they are.
  TImagePlacement at = UprightPlacement(player, d);
  TPDFImage* image = AddPlacedImage(player, bitmap, at, true, true);
  if (!image) return;
  const double red = (key & 0xFF) / 255.0, green = ((key >> 8) & 0xFF) / 255.0, blue = ((key >> 16) & 0xFF) / 255.0;
  image->SetImageMask(red, green, blue, red, green, blue);
  DrawPlaced(player, *image, at);
}

void PlayAlphaBlend(TMetafilePlayer& player, const TEmfRecord& r) {
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const double alpha = ((r.U32(40) >> 16) & 0xFF) / 255.0;
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(100), r.I32(104)};
  const TRecordBitmapPlace place = RecordBitmapPlace(r, 84);
  TMetafilePainter& painter = player.Painter();
  painter.SaveState();
  painter.SetGraphicsState(FindOrMakeState(player, "AlphaBlend", alpha)->resource_name);
  TBitmap bitmap;
  TDest d = dest;
  if (PrepareBitmap(player, r, place, source, false, kNoRasterOp, bitmap, d)) {
    // With AC_SRC_ALPHA a 32-bit bitmap carries premultiplied per-pixel alpha: a soft mask, with
    // the colours kept exactly so that dividing by small alphas does not magnify JPEG noise.
    TBitmap alpha;
    const bool per_pixel = (r.U32(40) >> 24 & kSourceAlpha) != 0 && ExtractAlpha(bitmap, alpha);
    TImagePlacement at = UprightPlacement(player, d);
    TPlacementCut cut;
    if (TPDFImage* image = AddPlacedImage(player, bitmap, at, per_pixel, false, &cut)) {
      if (per_pixel) AttachAlphaMask(player, alpha, cut, *image);
      DrawPlaced(player, *image, at);
    }
  } else {
    PaintWithoutSource(player, 0xF0, dest, false);
  }
  painter.RestoreState();
}

// SETDIBITSTODEVICE: the bitmap at its own size in reference-device pixels; the record may carry
// only some of the bitmap's scan lines.
void PlaySetDIBitsToDevice(TMetafilePlayer& player, const TEmfRecord& r) {
  const XFORM& t = player.transform;
  if (t.eM11 == 0 || t.eM22 == 0) return;
  const double pixel_x = double(player.header_transform.eM11) * player.device_transform.eM11 / t.eM11;
  const double pixel_y = double(player.header_transform.eM22) * player.device_transform.eM22 / t.eM22;
  const int64_t cx = r.I32(40), cy = r.I32(44);
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(cx) * pixel_x, double(cy) * pixel_y};
  TSourceRect source{r.I32(32), r.I32(36), cx, cy};
  const TRecordBitmapPlace place = RecordBitmapPlace(r, 48);
  const uint32_t start = r.U32(68), scans = r.U32(72);
  // A record of some scan lines: its header is read with the height of the lines it carries.
  std::string info(RecordPart(r, place.info_offset, place.info_size));
  TDibHeader header;
  if (place.info_offset == 0 || !ReadDibHeader(info, header)) return;
  if (scans != 0 && (start != 0 || scans < uint32_t(header.height))) {
    if (header.header_size < 16 || scans >= uint32_t(header.height)) return;
    const int32_t height = header.top_down ? -int32_t(scans) : int32_t(scans);
    for (int i = 0; i < 4; ++i) info[8 + i] = static_cast<char>(uint32_t(height) >> (8 * i));
    source.y -= start;
  }
  TBitmap bitmap;
  // Decode from the patched header and the record's bits, then cut as the DIB records do.
  const std::string_view bits = RecordPart(r, place.bits_offset, place.bits_size);
  if (place.bits_offset == 0 || !DecodeDib(info, bits, bitmap)) return;
  TDest d = dest;
  if (!header.top_down) source.y = int64_t{bitmap.height} - (source.y + source.height);
  const TSourceRect wanted = source;
  if (source.width <= 0 || source.height <= 0 || !CutBitmap(bitmap, source)) return;
  d.x += double(source.x - wanted.x) * pixel_x;
  d.y += double(source.y - wanted.y) * pixel_y;
  d.width = double(source.width) * pixel_x;
  d.height = double(source.height) * pixel_y;
  TImagePlacement at = UprightPlacement(player, d);
  if (TPDFImage* image = AddPlacedImage(player, bitmap, at, false, false)) DrawPlaced(player, *image, at);
}

}  // namespace

bool PlayBitmapRecord(TMetafilePlayer& player, const TEmfRecord& r) {
  using T = EmfRecordType;
  switch (r.Kind()) {
    case T::BitBlt:
    case T::StretchBlt: {
      const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
      const bool stretch = r.Kind() == T::StretchBlt;
      const TSourceRect source{r.I32(44), r.I32(48), stretch ? r.I32(100) : r.I32(32), stretch ? r.I32(104) : r.I32(36)};
      PlayBlt(player, r, dest, r.U32(40), source, RecordBitmapPlace(r, 84), false);
      return true;
    }
    case T::StretchDIBits: {
      const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(72)), double(r.I32(76))};
      const TSourceRect source{r.I32(32), r.I32(36), r.I32(40), r.I32(44)};
      PlayBlt(player, r, dest, r.U32(68), source, RecordBitmapPlace(r, 48), true);
      return true;
    }
    case T::MaskBlt: PlayMaskBlt(player, r); return true;
    case T::PlgBlt: PlayPlgBlt(player, r); return true;
    case T::SetDIBitsToDevice: PlaySetDIBitsToDevice(player, r); return true;
    case T::AlphaBlend: PlayAlphaBlend(player, r); return true;
    case T::TransparentBlt: PlayTransparentBlt(player, r); return true;
    default: return false;
  }
}

}  // namespace kestrane
