#include "imaging/metafile/metafile_bitmap_images.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "engine/pdf_containers.h"
#include "engine/pdf_helpers.h"
#include "engine/pdf_image.h"
#include "engine/pdf_number_text.h"
#include "engine/pdf_structure.h"
#include "engine/resource_prefixes.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/raster/jpeg_encoder.h"
#include "imaging/raster/jpeg_image.h"
#include "imaging/metafile/raster_operations.h"
#include "platform/clock_random.h"

namespace kestrane {

namespace {

constexpr uint32_t kBlackness = 0x00, kDstInvert = 0x55, kPatInvert = 0x5A, kDstCopy = 0xAA, kWhiteness = 0xFF;

// "RiruvAZII" and the like followed by eight hexadecimal digits of a digest over the time, a
// random byte, the record number and how many objects the player has made so far.
std::string NewResourceName(const TMetafilePlayer& player, const char* prefix) {
  std::string text = PdfFloatToStr(platform::NowAsDays());
  text += static_cast<char>(platform::RandomInt(256));
  text += "MetaFile";
  text += PdfIntToStr(player.record_number);
  text += "|" + std::to_string(player.created_images.size() + player.created_states.size());
  return player.object_store->ResourceNames().NewName(prefix, std::move(text));
}

void FillBox(TMetafilePlayer& player, COLORREF colour, double x, double y, double w, double h) {
  TMetafilePainter& painter = player.Painter();
  const std::string saved = painter.FillColorText();
  painter.SetFillColor((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
  player.DrawBoxWithinReach(true, false, player.MapX(x, y), player.MapY(x, y), player.MapWidth(w), player.MapHeight(h));
  painter.SetFillColorText(saved);
}

// The destination with the colour under the difference blend mode: white inverts it, the brush
// colour of PATINVERT flips the channels where the brush has them.
void InvertBox(TMetafilePlayer& player, COLORREF colour, const TDest& d) {
  TEMFGraphicState* state = FindOrMakeState(player, "Invert", 1);
  TMetafilePainter& painter = player.Painter();
  painter.SaveState();
  painter.SetGraphicsState(state->resource_name);
  FillBox(player, colour, d.x, d.y, d.width, d.height);
  painter.RestoreState();
}

}  // namespace

std::string_view RecordPart(const TEmfRecord& r, uint64_t offset, uint64_t size) {
  if (offset >= r.Size()) return {};
  return r.Bytes().substr(offset, std::min<uint64_t>(size, r.Size() - offset));
}

TRecordBitmapPlace RecordBitmapPlace(const TEmfRecord& r, uint64_t at) {
  const TRecordBitmapPlace place{r.U32(at), r.U32(at + 4), r.U32(at + 8), r.U32(at + 12)};
  r.RequireItems(place.info_offset, place.info_size, 1);
  r.RequireItems(place.bits_offset, place.bits_size, 1);
  return place;
}

// ---- images ----

TPDFImage* AddImage(TMetafilePlayer& player, TBitmap& bitmap, bool lossless, bool colour_key) {
  auto image = std::make_shared<TPDFImage>(player.object_store, NewResourceName(player, kMetafileImageResourcePrefix));
  image->compress_images = 1;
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
  player.created_images.push_back(image);
  if (player.image_list) player.image_list->push_back(image.get());
  return image.get();
}

TPDFImage* AddPlacedImage(TMetafilePlayer& player, TBitmap& bitmap, TImagePlacement& at, bool lossless, bool colour_key,
                          TPlacementCut* cut) {
  TPlacementCut kept;
  if (!FitPlacement(player, bitmap.width, bitmap.height, at, kept) || !kept.Apply(bitmap)) return nullptr;
  if (cut) *cut = kept;
  // The few large pixels of a small cut keep their samples exactly: JPEG's colour subsampling
  // would blend neighbours that each cover much of the picture.
  constexpr int64_t kSmallCut = 64 * 64;
  const bool small_cut = !kept.Empty() && int64_t{bitmap.width} * bitmap.height <= kSmallCut;
  return AddImage(player, bitmap, lossless || small_cut, colour_key);
}

void DrawPlaced(TMetafilePlayer& player, const TPDFImage& image, const TImagePlacement& at) {
  player.Painter().DrawImageMatrix(image, at.a, at.b, at.c, at.d, at.e, at.f);
}

// The mask bitmap of a MASKBLT or PLGBLT record as a soft mask of `image`: set bits show the
// image, clear bits keep what lies below.
bool ExtractAlpha(const TBitmap& bitmap, TBitmap& alpha) {
  if (bitmap.format != TPixelFormat::Bits32) return false;
  alpha = TBitmap();
  alpha.width = bitmap.width;
  alpha.height = bitmap.height;
  alpha.format = TPixelFormat::Bits8;
  alpha.palette.resize(256);
  for (int i = 0; i < 256; ++i) alpha.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
  if (!alpha.Allocate()) return false;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    const uint8_t* in = bitmap.ScanLine(y);
    uint8_t* out = alpha.ScanLine(y);
    for (int32_t x = 0; x < bitmap.width; ++x) out[x] = in[4 * x + 3];
  }
  return true;
}

void AttachAlphaMask(TMetafilePlayer& player, TBitmap& alpha, const TPlacementCut& cut, TPDFImage& image) {
  if (!cut.Apply(alpha)) return;
  TPDFImage* soft = AddImage(player, alpha, true, false);
  if (!soft || !soft->reference || !soft->dictionary) return;
  // The colours are premultiplied by their alpha: blended with black.
  soft->dictionary->SetValue("Matte", player.object_store->NewIntegerArray({0, 0, 0}));
  image.SetImageMaskFromImage(soft->reference->RefNumber(), soft->reference->RefGeneration(), 2);
}

void AttachMask(TMetafilePlayer& player, const TEmfRecord& r, const TRecordBitmapPlace& place, const TPlacementCut& cut,
                TPDFImage& image) {
  TBitmap mask;
  if (!DecodeRecordBitmap(r, place, mask, nullptr)) return;
  if (mask.format == TPixelFormat::Bits1) {
    mask.palette = {TPaletteEntry{0, 0, 0}, TPaletteEntry{255, 255, 255}};
  } else if (!mask.ConvertTo24Bits()) {
    return;
  } else {
    // Any other mask: black hides, everything else shows (as grey samples).
    TBitmap grey;
    grey.width = mask.width;
    grey.height = mask.height;
    grey.format = TPixelFormat::Bits8;
    grey.palette.resize(256);
    for (int i = 0; i < 256; ++i) grey.palette[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
    if (!grey.Allocate()) return;
    for (int32_t y = 0; y < mask.height; ++y) {
      const uint8_t* in = mask.ScanLine(y);
      uint8_t* out = grey.ScanLine(y);
      for (int32_t x = 0; x < mask.width; ++x) out[x] = (in[3 * x] | in[3 * x + 1] | in[3 * x + 2]) ? 255 : 0;
    }
    mask = std::move(grey);
  }
  if (!cut.Apply(mask)) return;
  TPDFImage* soft = AddImage(player, mask, true, false);
  if (!soft || !soft->reference) return;
  image.SetImageMaskFromImage(soft->reference->RefNumber(), soft->reference->RefGeneration(), 2);
}

// ---- transparency states ----

TEMFGraphicState* FindOrMakeState(TMetafilePlayer& player, const char* created_by, double alpha) {
  for (auto it = player.created_states.rbegin(); it != player.created_states.rend(); ++it) {
    if ((*it)->created_by == created_by && (*it)->opacity == alpha) return it->get();
  }
  TPDFStructure& store = *player.object_store;
  auto state = std::make_shared<TEMFGraphicState>();
  state->opacity = alpha;
  state->created_by = created_by;
  state->alpha = static_cast<int32_t>(std::lround(alpha * 100));
  state->resource_name = NewResourceName(player, kGraphicsStateResourcePrefix);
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
  if (store.on_register_object) store.on_register_object(nullptr, dictionary, number, generation);
  state->reference = store.NewIndRef(number, generation);
  player.created_states.push_back(state);
  if (player.graphic_states) player.graphic_states->push_back(state.get());
  return state.get();
}

// ---- records without a source ----

// Paints the destination of a record that draws no bitmap. `test_brush` leaves out the box when
// the brush would leave the destination as it is (BITBLT, STRETCHBLT, STRETCHDIBITS).
void PaintWithoutSource(TMetafilePlayer& player, uint32_t code, TDest d, bool test_brush) {
  if (d.width < 0) d.x += d.width, d.width = -d.width;
  if (d.height < 0) d.y += d.height, d.height = -d.height;
  switch (code) {
    case kDstCopy: return;
    case kBlackness: FillBox(player, 0x000000, d.x - 1, d.y - 1, d.width + 2, d.height + 2); return;
    case kWhiteness: FillBox(player, 0xFFFFFF, d.x - 1, d.y - 1, d.width + 2, d.height + 2); return;
    case kDstInvert: InvertBox(player, 0xFFFFFF, d); return;
    default: break;
  }
  if (!player.brush_on) return;  // the null brush paints nothing
  if (code == kPatInvert) {
    InvertBox(player, PaletteIndexToColor(player.brush_color), d);
    return;
  }
  const COLORREF brush = player.brush_color & 0xFFFFFF;
  if (test_brush && ((brush == 0xFFFFFF && IsWhiteKeyRop(code)) || (brush == 0 && IsBlackKeyRop(code)))) return;
  player.DrawBoxWithinReach(true, false, player.MapX(d.x - 1, d.y - 1), player.MapY(d.x - 1, d.y - 1),
                            player.MapWidth(d.width + 2), player.MapHeight(d.height + 2));
}

// ---- the source bitmap ----

// Decodes the record's bitmap, cuts the source rectangle and narrows the destination to the part
// that was inside the bitmap, and recolours a one-bit bitmap by `code`. `bottom_origin`: the
// source y of a bottom-up bitmap counts from its last row (the DIB records).
bool PrepareBitmap(const TMetafilePlayer& player, const TEmfRecord& r, const TRecordBitmapPlace& place, TSourceRect source,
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
    if (ReadDibHeader(RecordPart(r, place.info_offset, place.info_size), header) && !header.top_down) {
      source.y = int64_t{bitmap.height} - (source.y + source.height);
    }
  }
  const TSourceRect wanted = source;
  if (!CutBitmap(bitmap, source)) return false;
  const double kx = dest.width / double(wanted.width), ky = dest.height / double(wanted.height);
  dest.x += double(source.x - wanted.x) * kx;
  dest.y += double(source.y - wanted.y) * ky;
  dest.width = double(source.width) * kx;
  dest.height = double(source.height) * ky;
  if (bit_count == 1) ApplyRasterOpToMonoBitmap(bitmap, code, PaletteIndexToColor(player.brush_color));
  return true;
}

bool DecodeRecordBitmap(const TEmfRecord& r, const TRecordBitmapPlace& place, TBitmap& bitmap, uint16_t* bit_count) {
  if (place.info_offset == 0 || place.bits_offset == 0) return false;
  const std::string_view info = RecordPart(r, place.info_offset, place.info_size);
  const std::string_view bits = RecordPart(r, place.bits_offset, place.bits_size);
  TDibHeader header;
  if (!ReadDibHeader(info, header)) return false;
  // Run-length data can stand for many more pixels than it has bytes: a record's bitmap is
  // refused when it would need more than kMaxPixelsPerDataByte pixels a byte of its data.
  const int64_t pixels = int64_t{header.width} * header.height;
  if (pixels > kMaxPixelsPerDataByte * int64_t(bits.size()) + kMaxPixelsPerDataByte) return false;
  if (bit_count) *bit_count = header.bit_count;
  return DecodeDib(info, bits, bitmap);
}

bool CutBitmap(TBitmap& bitmap, TSourceRect& source) {
  if (source.width <= 0 || source.height <= 0) return false;
  const int64_t x0 = std::max<int64_t>(0, source.x), y0 = std::max<int64_t>(0, source.y);
  const int64_t x1 = std::min<int64_t>(bitmap.width, source.x + source.width);
  const int64_t y1 = std::min<int64_t>(bitmap.height, source.y + source.height);
  if (x0 >= x1 || y0 >= y1) return false;
  source = TSourceRect{x0, y0, x1 - x0, y1 - y0};
  if (x0 == 0 && y0 == 0 && x1 == bitmap.width && y1 == bitmap.height) return true;
  if (bitmap.BitsPerPixel() < 8 && !bitmap.ConvertTo24Bits()) return false;
  const int64_t pixel = bitmap.BitsPerPixel() / 8;
  TBitmap cut;
  cut.width = static_cast<int32_t>(x1 - x0);
  cut.height = static_cast<int32_t>(y1 - y0);
  cut.format = bitmap.format;
  cut.palette = bitmap.palette;
  cut.custom_bits = bitmap.custom_bits;
  cut.red_mask = bitmap.red_mask, cut.green_mask = bitmap.green_mask, cut.blue_mask = bitmap.blue_mask;
  if (!cut.Allocate()) return false;
  for (int64_t y = y0; y < y1; ++y) {
    std::memcpy(cut.ScanLine(static_cast<int32_t>(y - y0)), bitmap.ScanLine(static_cast<int32_t>(y)) + x0 * pixel,
                static_cast<size_t>((x1 - x0) * pixel));
  }
  bitmap = std::move(cut);
  return true;
}

}  // namespace kestrane
