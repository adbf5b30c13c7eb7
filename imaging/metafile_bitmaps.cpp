#include "imaging/metafile_bitmaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/md5_digest.h"
#include "engine/pdf_containers.h"
#include "engine/pdf_helpers.h"
#include "engine/pdf_image.h"
#include "engine/pdf_number_text.h"
#include "engine/pdf_structure.h"
#include "imaging/bitmap_samples.h"
#include "imaging/dib_decoder.h"
#include "imaging/jpeg_encoder.h"
#include "imaging/jpeg_image.h"
#include "imaging/raster_operations.h"
#include "platform/clock_random.h"

namespace kestrane {

namespace {

constexpr uint32_t kBlackness = 0x00, kDstInvert = 0x55, kPatInvert = 0x5A, kDstCopy = 0xAA, kWhiteness = 0xFF;
// No raster operation: the bitmap is drawn as it is.
constexpr uint32_t kNoRasterOp = 0x100;

// A destination rectangle in logical units (width and height may be negative: mirrored).
struct TDest {
  double x = 0, y = 0, width = 0, height = 0;
};

// "RiruvAZII" and the like followed by eight hexadecimal digits of a digest over the time, a
// random byte, the record number and how many objects the player has made so far.
std::string NewResourceName(const TPDFMetafile& player, const char* prefix) {
  std::string text = PdfFloatToStr(platform::NowAsDays());
  text += static_cast<char>(platform::RandomInt(256));
  text += "MetaFile";
  text += PdfIntToStr(player.FRecordNumber);
  text += "|" + std::to_string(player.FCreatedImages.size() + player.FCreatedStates.size());
  return prefix + MD5DigestToHex(MD5String(text)).substr(0, 8);
}

// The part of the record from `offset` on, at most `size` bytes.
std::string_view RecordPart(const TEmfRecord& r, std::string_view bytes, uint64_t offset, uint64_t size) {
  if (offset >= r.Size()) return {};
  return bytes.substr(offset, std::min<uint64_t>(size, r.Size() - offset));
}

std::string_view RecordBytes(const TEmfRecord& r) { return r.Bytes(); }

// ---- images ----

TPDFImage* AddImage(TPDFMetafile& player, TBitmap& bitmap, bool lossless, bool colour_key) {
  auto image = std::make_shared<TPDFImage>(player.FObjectStore, NewResourceName(player, "RiruvAZII"));
  image->CompressImages = 1;
  bool loaded = false;
  if (!lossless) {
    std::string jpeg;
    loaded = EncodeBitmapAsJPEG(bitmap, jpeg) && LoadJPEG(*image, std::move(jpeg));
  }
  if (!loaded) {
    // A colour key names red, green and blue values: the samples must be RGB.
    if (colour_key && !bitmap.ConvertTo24Bits()) return nullptr;
    loaded = LoadFromBitmap(*image, bitmap, nullptr, false);
  }
  if (!loaded) return nullptr;
  player.FCreatedImages.push_back(image);
  if (player.FImageList) player.FImageList->push_back(image.get());
  return image.get();
}

void DrawAt(TPDFMetafile& player, const TPDFImage& image, const TDest& d) {
  player.Painter().DrawImage(image, player.MapX(d.x, d.y), player.MapY(d.x, d.y), player.MapWidth(d.width),
                             player.MapHeight(d.height));
}

// The mask bitmap of a MASKBLT or PLGBLT record as a soft mask of `image`: set bits show the
// image, clear bits keep what lies below.
void AttachMask(TPDFMetafile& player, const TEmfRecord& r, const TRecordBitmapPlace& place, TPDFImage& image) {
  TBitmap mask;
  if (!DecodeRecordBitmap(r, place, mask, nullptr)) return;
  if (mask.Format == TPixelFormat::Bits1) {
    mask.Palette = {TPaletteEntry{0, 0, 0}, TPaletteEntry{255, 255, 255}};
  } else if (!mask.ConvertTo24Bits()) {
    return;
  } else {
    // Any other mask: black hides, everything else shows (as grey samples).
    TBitmap grey;
    grey.Width = mask.Width;
    grey.Height = mask.Height;
    grey.Format = TPixelFormat::Bits8;
    grey.Palette.resize(256);
    for (int i = 0; i < 256; ++i) grey.Palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    if (!grey.Allocate()) return;
    for (int32_t y = 0; y < mask.Height; ++y) {
      const uint8_t* in = mask.ScanLine(y);
      uint8_t* out = grey.ScanLine(y);
      for (int32_t x = 0; x < mask.Width; ++x) out[x] = (in[3 * x] | in[3 * x + 1] | in[3 * x + 2]) ? 255 : 0;
    }
    mask = std::move(grey);
  }
  TPDFImage* soft = AddImage(player, mask, true, false);
  if (!soft || !soft->Reference) return;
  image.SetImageMaskFromImage(soft->Reference->RefNumber(), soft->Reference->RefGeneration(), 2);
}

// ---- transparency states ----

TEMFGraphicState* FindOrMakeState(TPDFMetafile& player, const char* created_by, double alpha) {
  for (auto it = player.FCreatedStates.rbegin(); it != player.FCreatedStates.rend(); ++it) {
    if ((*it)->CreatedBy == created_by && (*it)->Alpha == alpha) return it->get();
  }
  TPDFStructure& store = *player.FObjectStore;
  auto state = std::make_shared<TEMFGraphicState>();
  state->Alpha = alpha;
  state->CreatedBy = created_by;
  state->alpha = static_cast<int32_t>(std::lround(alpha * 100));
  state->resource_name = NewResourceName(player, "RiruvAZIGS");
  TPDFDictionary* dictionary = store.NewDictionary();
  dictionary->SetValue("Type", store.NewName("ExtGState"));
  if (std::strcmp(created_by, "Invert") == 0) {
    dictionary->SetValue("BM", store.NewName("Difference"));
  } else {
    dictionary->SetValue("SMask", store.NewName("None"));
    dictionary->SetValue("ca", store.NewNumeric(alpha));
    dictionary->SetValue("CA", store.NewNumeric(alpha));
  }
  int number = 0, generation = 0;
  if (store.OnRegisterObject) store.OnRegisterObject(nullptr, dictionary, number, generation);
  state->reference = store.NewIndRef(number, generation);
  player.FCreatedStates.push_back(state);
  if (player.FGraphicStates) player.FGraphicStates->push_back(state.get());
  return state.get();
}

// ---- records without a source ----

void FillBox(TPDFMetafile& player, COLORREF colour, double x, double y, double w, double h) {
  TMetafilePainter& painter = player.Painter();
  const std::string saved = painter.FillColorText();
  painter.SetFillColor((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
  painter.DrawBox(true, false, player.MapX(x, y), player.MapY(x, y), player.MapWidth(w), player.MapHeight(h));
  painter.SetFillColorText(saved);
}

// The destination with the colour under the difference blend mode: white inverts it, the brush
// colour of PATINVERT flips the channels where the brush has them.
void InvertBox(TPDFMetafile& player, COLORREF colour, const TDest& d) {
  TEMFGraphicState* state = FindOrMakeState(player, "Invert", 1);
  TMetafilePainter& painter = player.Painter();
  painter.SaveState();
  painter.SetGraphicsState(state->resource_name);
  FillBox(player, colour, d.x, d.y, d.width, d.height);
  painter.RestoreState();
}

// Paints the destination of a record that draws no bitmap. `test_brush` leaves out the box when
// the brush would leave the destination as it is (BITBLT, STRETCHBLT, STRETCHDIBITS).
void PaintWithoutSource(TPDFMetafile& player, uint32_t code, TDest d, bool test_brush) {
  if (d.width < 0) d.x += d.width, d.width = -d.width;
  if (d.height < 0) d.y += d.height, d.height = -d.height;
  switch (code) {
    case kDstCopy: return;
    case kBlackness: FillBox(player, 0x000000, d.x - 1, d.y - 1, d.width + 2, d.height + 2); return;
    case kWhiteness: FillBox(player, 0xFFFFFF, d.x - 1, d.y - 1, d.width + 2, d.height + 2); return;
    case kDstInvert: InvertBox(player, 0xFFFFFF, d); return;
    default: break;
  }
  if (!player.FBrushOn) return;  // the null brush paints nothing
  if (code == kPatInvert) {
    InvertBox(player, PaletteIndexToColor(player.FBrushColor), d);
    return;
  }
  const COLORREF brush = player.FBrushColor & 0xFFFFFF;
  if (test_brush && ((brush == 0xFFFFFF && IsWhiteKeyRop(code)) || (brush == 0 && IsBlackKeyRop(code)))) return;
  player.Painter().DrawBox(true, false, player.MapX(d.x - 1, d.y - 1), player.MapY(d.x - 1, d.y - 1),
                           player.MapWidth(d.width + 2), player.MapHeight(d.height + 2));
}

// ---- the source bitmap ----

// Decodes the record's bitmap, cuts the source rectangle and narrows the destination to the part
// that was inside the bitmap, and recolours a one-bit bitmap by `code`. `bottom_origin`: the
// source y of a bottom-up bitmap counts from its last row (the DIB records).
bool PrepareBitmap(const TPDFMetafile& player, const TEmfRecord& r, const TRecordBitmapPlace& place, TSourceRect source,
                   bool bottom_origin, uint32_t code, TBitmap& bitmap, TDest& dest) {
  uint16_t bit_count = 0;
  if (source.width == 0 || source.height == 0) return false;
  if (!DecodeRecordBitmap(r, place, bitmap, &bit_count)) return false;
  if (source.width < 0) {
    source.x += source.width, source.width = -source.width;
    dest.x += dest.width, dest.width = -dest.width;
  }
  if (source.height < 0) {
    source.y += source.height, source.height = -source.height;
    dest.y += dest.height, dest.height = -dest.height;
  }
  if (bottom_origin) {
    TDibHeader header;
    if (ReadDibHeader(RecordPart(r, RecordBytes(r), place.info_offset, place.info_size), header) && !header.TopDown) {
      source.y = int64_t{bitmap.Height} - (source.y + source.height);
    }
  }
  const TSourceRect wanted = source;
  if (!CutBitmap(bitmap, source)) return false;
  const double kx = dest.width / double(wanted.width), ky = dest.height / double(wanted.height);
  dest.x += double(source.x - wanted.x) * kx;
  dest.y += double(source.y - wanted.y) * ky;
  dest.width = double(source.width) * kx;
  dest.height = double(source.height) * ky;
  if (bit_count == 1) ApplyRasterOpToMonoBitmap(bitmap, code, PaletteIndexToColor(player.FBrushColor));
  return true;
}

// ---- the records ----

TRecordBitmapPlace PlaceAt(const TEmfRecord& r, uint64_t at) {
  return TRecordBitmapPlace{r.U32(at), r.U32(at + 4), r.U32(at + 8), r.U32(at + 12)};
}

// BITBLT, STRETCHBLT and STRETCHDIBITS: the operation decides the recolouring, the colour key
// and whether the samples are kept exactly.
void PlayBlt(TPDFMetafile& player, const TEmfRecord& r, const TDest& dest, uint32_t operation, TSourceRect source,
             const TRecordBitmapPlace& place, bool dib) {
  const uint32_t code = Rop3Code(operation);
  TBitmap bitmap;
  TDest d = dest;
  if (!RopUsesSource(code) || !PrepareBitmap(player, r, place, source, dib, code, bitmap, d)) {
    PaintWithoutSource(player, code, dest, true);
    return;
  }
  const bool black_key = IsBlackKeyRop(code), white_key = IsWhiteKeyRop(code);
  TPDFImage* image = AddImage(player, bitmap, IsLosslessRop(code), black_key || white_key);
  if (!image) return;
  if (black_key) image->SetImageMask(0, 0, 0, 0, 0, 0);
  if (white_key) image->SetImageMask(1, 1, 1, 1, 1, 1);
  DrawAt(player, *image, d);
}

void PlayMaskBlt(TPDFMetafile& player, const TEmfRecord& r) {
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const uint32_t code = Rop3Code(r.U32(40));
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(32), r.I32(36)};
  TBitmap bitmap;
  TDest d = dest;
  if (!PrepareBitmap(player, r, PlaceAt(r, 84), source, false, code, bitmap, d)) {
    PaintWithoutSource(player, code, dest, false);
    return;
  }
  TPDFImage* image = AddImage(player, bitmap, IsLosslessRop(code), false);
  if (!image) return;
  AttachMask(player, r, PlaceAt(r, 112), *image);
  DrawAt(player, *image, d);
}

// PLGBLT: the source rectangle lands on the parallelogram whose upper-left, upper-right and
// lower-left corners the record gives.
void PlayPlgBlt(TPDFMetafile& player, const TEmfRecord& r) {
  const double x0 = r.I32(24), y0 = r.I32(28), x1 = r.I32(32), y1 = r.I32(36), x2 = r.I32(40), y2 = r.I32(44);
  const TSourceRect source{r.I32(48), r.I32(52), r.I32(56), r.I32(60)};
  TBitmap bitmap;
  // The part kept, in the unit square of the source rectangle (u to the right, v down).
  TDest unit{0, 0, 1, 1};
  if (!PrepareBitmap(player, r, PlaceAt(r, 96), source, false, kNoRasterOp, bitmap, unit)) {
    const double w = std::nearbyint(std::hypot(x1 - x0, y1 - y0)), h = std::nearbyint(std::hypot(x2 - x0, y2 - y0));
    PaintWithoutSource(player, 0xF0, TDest{std::min(x0, x2), std::min(y0, y1), w, h}, false);
    return;
  }
  TPDFImage* image = AddImage(player, bitmap, false, false);
  if (!image) return;
  if (r.U32(124) != 0) AttachMask(player, r, PlaceAt(r, 124), *image);
  const auto at = [&](double u, double v) {
    const double x = x0 + u * (x1 - x0) + v * (x2 - x0), y = y0 + u * (y1 - y0) + v * (y2 - y0);
    return std::pair{player.MapX(x, y), player.MapY(x, y)};
  };
  const auto [tx, ty] = at(unit.x, unit.y);
  const auto [rx, ry] = at(unit.x + unit.width, unit.y);
  const auto [lx, ly] = at(unit.x, unit.y + unit.height);
  TMetafilePainter& painter = player.Painter();
  painter.WriteLine("q");
  painter.WriteLine(painter.FormatNumber(rx - tx) + painter.FormatNumber(ry - ty) + painter.FormatNumber(tx - lx) +
                    painter.FormatNumber(ty - ly) + painter.FormatNumber(lx) + painter.FormatNumber(ly) + "cm");
  painter.WriteLine("/" + image->ResourceName + " Do");
  painter.WriteLine("Q");
}

void PlayTransparentBlt(TPDFMetafile& player, const TEmfRecord& r) {
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const COLORREF key = r.U32(40);
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(100), r.I32(104)};
  TBitmap bitmap;
  TDest d = dest;
  if (!PrepareBitmap(player, r, PlaceAt(r, 84), source, false, kNoRasterOp, bitmap, d)) {
    PaintWithoutSource(player, 0xF0, dest, false);
    return;
  }
  // The key must meet the exact colours: the samples are kept as they are.
  TPDFImage* image = AddImage(player, bitmap, true, true);
  if (!image) return;
  const double red = (key & 0xFF) / 255.0, green = ((key >> 8) & 0xFF) / 255.0, blue = ((key >> 16) & 0xFF) / 255.0;
  image->SetImageMask(red, green, blue, red, green, blue);
  DrawAt(player, *image, d);
}

void PlayAlphaBlend(TPDFMetafile& player, const TEmfRecord& r) {
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
  const double alpha = ((r.U32(40) >> 16) & 0xFF) / 255.0;
  const TSourceRect source{r.I32(44), r.I32(48), r.I32(100), r.I32(104)};
  const TRecordBitmapPlace place = PlaceAt(r, 84);
  TMetafilePainter& painter = player.Painter();
  painter.SaveState();
  painter.SetGraphicsState(FindOrMakeState(player, "AlphaBlend", alpha)->resource_name);
  TBitmap bitmap;
  TDest d = dest;
  if (PrepareBitmap(player, r, place, source, false, kNoRasterOp, bitmap, d)) {
    if (TPDFImage* image = AddImage(player, bitmap, false, false)) DrawAt(player, *image, d);
  } else {
    PaintWithoutSource(player, 0xF0, dest, false);
  }
  painter.RestoreState();
}

// SETDIBITSTODEVICE: the bitmap at its own size in reference-device pixels; the record may carry
// only some of the bitmap's scan lines.
void PlaySetDIBitsToDevice(TPDFMetafile& player, const TEmfRecord& r) {
  const XFORM& t = player.FTransform;
  if (t.eM11 == 0 || t.eM22 == 0) return;
  const double pixel_x = double(player.FHeaderTransform.eM11) * player.FDeviceTransform.eM11 / t.eM11;
  const double pixel_y = double(player.FHeaderTransform.eM22) * player.FDeviceTransform.eM22 / t.eM22;
  const int64_t cx = r.I32(40), cy = r.I32(44);
  const TDest dest{double(r.I32(24)), double(r.I32(28)), double(cx) * pixel_x, double(cy) * pixel_y};
  TSourceRect source{r.I32(32), r.I32(36), cx, cy};
  TRecordBitmapPlace place = PlaceAt(r, 48);
  const uint32_t start = r.U32(68), scans = r.U32(72);
  // A record of some scan lines: its header is read with the height of the lines it carries.
  std::string info(RecordPart(r, RecordBytes(r), place.info_offset, place.info_size));
  TDibHeader header;
  if (place.info_offset == 0 || !ReadDibHeader(info, header)) return;
  if (scans != 0 && (start != 0 || scans < uint32_t(header.Height))) {
    if (header.HeaderSize < 16 || scans >= uint32_t(header.Height)) return;
    const int32_t height = header.TopDown ? -int32_t(scans) : int32_t(scans);
    for (int i = 0; i < 4; ++i) info[8 + i] = static_cast<char>(uint32_t(height) >> (8 * i));
    source.y -= start;
  }
  TBitmap bitmap;
  // Decode from the patched header and the record's bits, then cut as the DIB records do.
  const std::string_view bits = RecordPart(r, RecordBytes(r), place.bits_offset, place.bits_size);
  if (place.bits_offset == 0 || !DecodeDib(info, bits, bitmap)) return;
  TDest d = dest;
  if (!header.TopDown) source.y = int64_t{bitmap.Height} - (source.y + source.height);
  const TSourceRect wanted = source;
  if (source.width <= 0 || source.height <= 0 || !CutBitmap(bitmap, source)) return;
  d.x += double(source.x - wanted.x) * pixel_x;
  d.y += double(source.y - wanted.y) * pixel_y;
  d.width = double(source.width) * pixel_x;
  d.height = double(source.height) * pixel_y;
  if (TPDFImage* image = AddImage(player, bitmap, false, false)) DrawAt(player, *image, d);
}

}  // namespace

bool DecodeRecordBitmap(const TEmfRecord& r, const TRecordBitmapPlace& place, TBitmap& bitmap, uint16_t* bit_count) {
  if (place.info_offset == 0 || place.bits_offset == 0) return false;
  const std::string_view bytes = RecordBytes(r);
  const std::string_view info = RecordPart(r, bytes, place.info_offset, place.info_size);
  const std::string_view bits = RecordPart(r, bytes, place.bits_offset, place.bits_size);
  TDibHeader header;
  if (!ReadDibHeader(info, header)) return false;
  if (bit_count) *bit_count = header.BitCount;
  return DecodeDib(info, bits, bitmap);
}

bool CutBitmap(TBitmap& bitmap, TSourceRect& source) {
  if (source.width <= 0 || source.height <= 0) return false;
  const int64_t x0 = std::max<int64_t>(0, source.x), y0 = std::max<int64_t>(0, source.y);
  const int64_t x1 = std::min<int64_t>(bitmap.Width, source.x + source.width);
  const int64_t y1 = std::min<int64_t>(bitmap.Height, source.y + source.height);
  if (x0 >= x1 || y0 >= y1) return false;
  source = TSourceRect{x0, y0, x1 - x0, y1 - y0};
  if (x0 == 0 && y0 == 0 && x1 == bitmap.Width && y1 == bitmap.Height) return true;
  if (bitmap.BitsPerPixel() < 8 && !bitmap.ConvertTo24Bits()) return false;
  const int64_t pixel = bitmap.BitsPerPixel() / 8;
  TBitmap cut;
  cut.Width = static_cast<int32_t>(x1 - x0);
  cut.Height = static_cast<int32_t>(y1 - y0);
  cut.Format = bitmap.Format;
  cut.Palette = bitmap.Palette;
  cut.CustomBits = bitmap.CustomBits;
  cut.RedMask = bitmap.RedMask, cut.GreenMask = bitmap.GreenMask, cut.BlueMask = bitmap.BlueMask;
  if (!cut.Allocate()) return false;
  for (int64_t y = y0; y < y1; ++y) {
    std::memcpy(cut.ScanLine(static_cast<int32_t>(y - y0)), bitmap.ScanLine(static_cast<int32_t>(y)) + x0 * pixel,
                static_cast<size_t>((x1 - x0) * pixel));
  }
  bitmap = std::move(cut);
  return true;
}

bool PlayBitmapRecord(TPDFMetafile& player, const TEmfRecord& r) {
  using T = EmfRecordType;
  switch (r.Kind()) {
    case T::BitBlt:
    case T::StretchBlt: {
      const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(32)), double(r.I32(36))};
      const bool stretch = r.Kind() == T::StretchBlt;
      const TSourceRect source{r.I32(44), r.I32(48), stretch ? r.I32(100) : r.I32(32), stretch ? r.I32(104) : r.I32(36)};
      PlayBlt(player, r, dest, r.U32(40), source, PlaceAt(r, 84), false);
      return true;
    }
    case T::StretchDIBits: {
      const TDest dest{double(r.I32(24)), double(r.I32(28)), double(r.I32(72)), double(r.I32(76))};
      const TSourceRect source{r.I32(32), r.I32(36), r.I32(40), r.I32(44)};
      PlayBlt(player, r, dest, r.U32(68), source, PlaceAt(r, 48), true);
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
