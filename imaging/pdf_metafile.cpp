/*
 * Plays an enhanced metafile's records into a PDF content painter. PlayRecords walks the byte
 * string record by record, and PlayRecord runs each one inside a catch, so a record whose fields
 * lie past its end stops early without ending the walk. Dispatch logs the records it cannot draw
 * and hands the rest to the drawing, object and state handlers. The state records set the window,
 * viewport, map mode, header and world transforms, which UpdateTransform multiplies with the
 * device transform into FTransform and FTextTransform. SaveDC and RestoreDC keep that state as
 * text on a stack beside the painter's own saved states.
 */
#include "imaging/pdf_metafile.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/pdf_containers.h"
#include "engine/pdf_helpers.h"
#include "engine/pdf_number_text.h"

namespace kestrane {

// ---- record view ----

uint32_t TEmfRecord::U32(uint64_t offset) const {
  // A read past the record throws std::out_of_range instead of touching other bytes. Bytes are
  // assembled little-endian: 01 02 03 04 give 0x04030201.
  if (offset + 4 > bytes_.size()) throw std::out_of_range("record field");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

int16_t TEmfRecord::I16(uint64_t offset) const {
  if (offset + 2 > bytes_.size()) throw std::out_of_range("record field");
  const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  return static_cast<int16_t>(p[0] | (p[1] << 8));
}

uint8_t TEmfRecord::U8(uint64_t offset) const {
  if (offset + 1 > bytes_.size()) throw std::out_of_range("record field");
  return static_cast<uint8_t>(bytes_[offset]);
}

float TEmfRecord::F32(uint64_t offset) const {
  // The four bytes are reinterpreted as a float without numeric conversion; memcpy avoids reading
  // an integer through a float pointer.
  const uint32_t bits = U32(offset);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

XFORM TEmfRecord::Transform(uint64_t offset) const {
  return XFORM{F32(offset), F32(offset + 4), F32(offset + 8), F32(offset + 12), F32(offset + 16), F32(offset + 20)};
}

// Testing offset first keeps bytes_.size() - offset from wrapping below zero.
void TEmfRecord::RequireItems(uint64_t offset, uint64_t count, uint64_t item_size) const {
  // count is at most 2^32 and item_size small: the product fits in 64 bits.
  if (offset > bytes_.size() || count * item_size > bytes_.size() - offset) throw std::out_of_range("record items");
}

// ---- helpers ----

XFORM CombineTransform(const XFORM& a, const XFORM& b) {
  // Composes a then b for points as row vectors [x y 1], so the result maps p to b(a(p)); products
  // are summed in double and rounded to float once per entry. Example: a shifting eDx by 5 and b
  // doubling eM11 give eDx 10.
  XFORM r;
  r.eM11 = static_cast<float>(double(a.eM11) * b.eM11 + double(a.eM12) * b.eM21);
  r.eM12 = static_cast<float>(double(a.eM11) * b.eM12 + double(a.eM12) * b.eM22);
  r.eM21 = static_cast<float>(double(a.eM21) * b.eM11 + double(a.eM22) * b.eM21);
  r.eM22 = static_cast<float>(double(a.eM21) * b.eM12 + double(a.eM22) * b.eM22);
  r.eDx = static_cast<float>(double(a.eDx) * b.eM11 + double(a.eDy) * b.eM21 + b.eDx);
  r.eDy = static_cast<float>(double(a.eDx) * b.eM12 + double(a.eDy) * b.eM22 + b.eDy);
  return r;
}

COLORREF PaletteIndexToColor(COLORREF colour) {
  // Only values whose top byte is 1 are palette indices; any other colour is returned unchanged.
  if ((colour >> 24) != 1) return colour;
  static constexpr COLORREF kPalette[20] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                            0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
                                            0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  const uint32_t i = colour & 0xFF;
  if (i < 10) return kPalette[i];
  // Indices 246 to 255 read table entries 10 to 19, so 255 gives 0xFFFFFF.
  if (i >= 246) return kPalette[i - 236];
  if (i < 20) return kPalette[i];
  return colour;
}

namespace {

bool Finite(const XFORM& t) {
  return std::isfinite(t.eM11) && std::isfinite(t.eM12) && std::isfinite(t.eM21) && std::isfinite(t.eM22) &&
         std::isfinite(t.eDx) && std::isfinite(t.eDy);
}

// Rounds halves to the even neighbour; values beyond the 32-bit range are clamped.
int32_t RoundEven(double value) {
  // nearbyint follows the current rounding mode, round-half-to-even by default: 2.5 gives 2 and
  // 3.5 gives 4. NaN fails the first comparison and becomes the lowest 32-bit value.
  double r = std::nearbyint(value);
  if (!(r > -2147483648.0)) r = -2147483648.0;
  if (r > 2147483647.0) r = 2147483647.0;
  return static_cast<int32_t>(r);
}

}  // namespace

// ---- player ----

TPDFMetafile::TPDFMetafile(TPDFStructure* store, std::vector<TPDFFont*>* fonts, std::vector<TPDFImage*>* images,
                           std::vector<TPDFTransparency*>* graphic_states)
    : FObjectStore(store), FFontList(fonts), FImageList(images), FGraphicStates(graphic_states) {
  FPainter.SetPrecision(4);
}

void TPDFMetafile::Play(const std::string& emf, TPDFStream* stream) {
  PlayRecords(emf);
  // With a null stream the records are still played, so the state and FUnsupportedRecords are
  // filled but no content is stored.
  if (stream) stream->StoreData(FPainter.GetContent(), true);
}

void TPDFMetafile::PlayRecords(std::string_view emf) {
  FPainter.SetFillColor(1, 1, 1);
  FPainter.SetLineColor(0, 0, 0);
  FPainter.SetLineWidth(0.001);
  ApplyMapMode(1);
  UpdateTransform();
  uint64_t offset = 0;
  const uint64_t size = emf.size();
  // offset never passes size, because each record is first checked to fit, so the subtraction
  // cannot wrap; fewer than 8 trailing bytes end the walk.
  while (size - offset >= 8) {
    const TEmfRecord head(emf.substr(offset, 8));
    const uint64_t record_size = head.U32(4);
    // A size below the 8-byte head, not a multiple of four or running past the data stops playback
    // before that record, none of it played.
    if (record_size < 8 || record_size % 4 != 0 || record_size > size - offset) break;
    const std::string_view record = emf.substr(offset, record_size);
    if (!PlayRecord(record)) break;
    // The EOF record is dispatched (it does nothing) and then ends the walk, even if bytes follow.
    if (head.Type() == 14) break;  // EOF
    offset += record_size;
  }
}

bool TPDFMetafile::PlayRecord(std::string_view record) {
  // The count rises before dispatch, so a record that throws still has its number; a header record
  // resets it to 1.
  ++FRecordNumber;
  try {
    Dispatch(TEmfRecord(record));
  } catch (...) {
    // The record ends here; what it stored so far stays.
  }
  return true;
}

void TPDFMetafile::LogUnsupportedRecord(const char* text) {
  FUnsupportedRecords.push_back(PdfIntToStr(FRecordNumber) + text);
}

void TPDFMetafile::Dispatch(const TEmfRecord& r) {
  const uint32_t type = r.Type();
  switch (type) {
    case 1:
      FRecordNumber = 1;
      DoHeader(r);
      return;
    case 14: return;
    case 33: DoSaveDC(); return;
    case 34: DoRestoreDC(r); return;
    case 26: LogUnsupportedRecord(" EMR_OFFSETCLIPRGN"); return;
    case 29: LogUnsupportedRecord(" EMR_EXCLUDECLIPRECT"); return;
    case 53: LogUnsupportedRecord(" EMR_EXTFLOODFILL"); return;
    case 72: LogUnsupportedRecord(" EMR_FRAMERGN"); return;
    case 74: LogUnsupportedRecord(" EMR_PAINTRGN"); return;
    case 80: LogUnsupportedRecord(" EMR_SETBITTODEVICE"); return;
    case 120: LogUnsupportedRecord(" EMR_SETTEXTJUSTIFICATION"); return;
    case 30:
    case 67:
    case 75: DoClipRecord(r); return;
    // Bitmaps and text are not rendered by this player.
    case 76: LogUnsupportedRecord(" EMR_BITBLT"); return;
    case 77: LogUnsupportedRecord(" EMR_STRETCHBLT"); return;
    case 78: LogUnsupportedRecord(" EMR_MASKBLT"); return;
    case 79: LogUnsupportedRecord(" EMR_PLGBLT"); return;
    case 81: LogUnsupportedRecord(" EMR_STRETCHDIBITS"); return;
    case 114: LogUnsupportedRecord(" EMR_ALPHABLEND"); return;
    case 116: LogUnsupportedRecord(" EMR_TRANSPARENTBLT"); return;
    case 83: LogUnsupportedRecord(" EMR_EXTTEXTOUTA"); return;
    case 84: LogUnsupportedRecord(" EMR_EXTTEXTOUTW"); return;
    case 96: LogUnsupportedRecord(" EMR_POLYTEXTOUTA"); return;
    case 97: LogUnsupportedRecord(" EMR_POLYTEXTOUTW"); return;
    case 108: LogUnsupportedRecord(" EMR_SMALLTEXTOUT"); return;
    case 0:
    case 69:
    case 107:
    case 117:
      // Logged with the record number first, e.g. "7 unknown iType 69"; types above 122 get the
      // same entry below.
      FUnsupportedRecords.push_back(PdfIntToStr(FRecordNumber) + " unknown iType " + PdfIntToStr(type));
      return;
    default: break;
  }
  if (type > 122) {
    FUnsupportedRecords.push_back(PdfIntToStr(FRecordNumber) + " unknown iType " + PdfIntToStr(type));
    return;
  }
  // If the drawing handler takes the record, dispatch ends; otherwise the object handler is tried
  // and, failing that, the state handler.
  if (DoDrawingRecord(r) || DoObjectRecord(r)) return;
  DoStateRecord(r);  // the mapping and simple state records; everything else is ignored
}

void TPDFMetafile::DoHeader(const TEmfRecord& r) {
  const int32_t bounds_left = r.I32(8), bounds_top = r.I32(12);
  const int32_t frame_left = r.I32(24), frame_top = r.I32(28), frame_right = r.I32(32), frame_bottom = r.I32(36);
  // The device size is stored before the zero check, so a header with an empty frame still sets
  // the sizes ApplyMapMode reads.
  FDeviceWidth = r.I32(72);
  FDeviceHeight = r.I32(76);
  FDeviceWidthMM = r.I32(80);
  FDeviceHeightMM = r.I32(84);
  const double frame_w = double(frame_right) - frame_left, frame_h = double(frame_bottom) - frame_top;
  // Any zero here would divide by zero below; such a header keeps the previous header transform.
  if (FDeviceWidth == 0 || FDeviceHeight == 0 || FDeviceWidthMM == 0 || FDeviceHeightMM == 0 || frame_w == 0 ||
      frame_h == 0) {
    return;
  }
  // Device millimetres per pixel times 200 over the frame size. Example: a 100 mm, 1000-pixel
  // device with a frame 200 wide gives 200/200 × 0.1 = 0.1.
  const double sx = 200.0 / frame_w * (double(FDeviceWidthMM) / FDeviceWidth);
  const double sy = 200.0 / frame_h * (double(FDeviceHeightMM) / FDeviceHeight);
  XFORM t;
  t.eM11 = static_cast<float>(sx);
  t.eM22 = static_cast<float>(sy);
  // With frame_left non-zero this equals -sx × bounds_left (sx 0.1 and bounds 50 give -5); with
  // frame_left zero the offset is 0 whatever the bounds.
  const double dx = frame_left != 0 ? sx * -double(frame_left) * (double(bounds_left) / frame_left) : 0;
  const double dy = frame_top != 0 ? sy * -double(frame_top) * (double(bounds_top) / frame_top) : 0;
  // An offset that overflows float becomes 0 instead of refusing the header.
  t.eDx = std::isfinite(static_cast<float>(dx)) ? static_cast<float>(dx) : 0;
  t.eDy = std::isfinite(static_cast<float>(dy)) ? static_cast<float>(dy) : 0;
  if (!Finite(t)) return;
  FHeaderTransform = t;
  UpdateTransform();
}

void TPDFMetafile::UpdateTransform() {
  // With a zero window extent or a zero ratio the previous transforms stay in force.
  if (FWindowExtX == 0 || FWindowExtY == 0) return;
  // Example: viewport extent 100 over window extent 1000 gives kx 0.1; with window origin 500 and
  // viewport origin 0, eDx is -50, so logical x 500 maps to 0.
  const double kx = double(FViewportExtX) / FWindowExtX, ky = double(FViewportExtY) / FWindowExtY;
  if (kx == 0 || ky == 0) return;
  XFORM v;
  v.eM11 = static_cast<float>(kx);
  v.eM22 = static_cast<float>(ky);
  v.eDx = static_cast<float>(FViewportOrgX - FWindowOrgX * kx);
  v.eDy = static_cast<float>(FViewportOrgY - FWindowOrgY * ky);
  // Points go through the world transform first, then window-to-viewport, header and device.
  const XFORM u = CombineTransform(CombineTransform(v, FHeaderTransform), FDeviceTransform);
  FTransform = CombineTransform(FWorldTransform, u);
  FTextTransform = u;
  // Dividing the diagonal by kx and ky takes the window-to-viewport scale back out of the text
  // matrix while keeping its offsets.
  FTextTransform.eM11 = static_cast<float>(u.eM11 / kx);
  FTextTransform.eM22 = static_cast<float>(u.eM22 / ky);
}

void TPDFMetafile::ApplyMapMode(int32_t mode) {
  // The mode is recorded even when the switch below leaves the extents as they are, as for 8 or an
  // unknown value.
  FMapMode = mode;
  // 64-bit so that products such as pixels × 254 or millimetres × 1440 cannot overflow before the
  // division.
  const int64_t wpx = FDeviceWidth, hpx = FDeviceHeight, wmm = FDeviceWidthMM, hmm = FDeviceHeightMM;
  int64_t wx = FWindowExtX, wy = FWindowExtY, vx = FViewportExtX, vy = FViewportExtY;
  switch (mode) {
    case 1: wx = wy = vx = vy = 1; break;
    case 2:
    // The negative vertical viewport extent makes logical y grow upwards. Example: 210 mm over
    // 2480 pixels gives window extent 210 and viewport extent 248.
    case 7: wx = wmm; wy = hmm; vx = wpx / 10; vy = hpx / -10; break;
    case 3: wx = wmm * 10; wy = hmm * 10; vx = wpx / 10; vy = hpx / -10; break;
    case 4: wx = wmm; wy = hmm; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    case 5: wx = wmm * 10; wy = hmm * 10; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    // Example: 210 mm gives 210 × 1440 / 100 = 3024 window units.
    case 6: wx = wmm * 1440 / 100; wy = hmm * 1440 / 100; vx = wpx * 254 / 1000; vy = hpx * -254 / 1000; break;
    default: return;
  }
  // The 64-bit results are cut to 32 bits as they are stored.
  FWindowExtX = static_cast<int32_t>(wx);
  FWindowExtY = static_cast<int32_t>(wy);
  FViewportExtX = static_cast<int32_t>(vx);
  FViewportExtY = static_cast<int32_t>(vy);
}

namespace {

// Six bar-terminated floats, in the field order RestoreStateFromString reads.
void AppendTransform(std::string& out, const XFORM& t) {
  for (float v : {t.eM11, t.eM12, t.eM21, t.eM22, t.eDx, t.eDy}) out += PdfFloatToStr(v) + "|";
}

}  // namespace

std::string TPDFMetafile::SaveStateToString() const {
  // 27 fields in all: map mode, 18 transform floats, then eight window and viewport integers.
  std::string out = PdfIntToStr(FMapMode) + "|";
  AppendTransform(out, FHeaderTransform);
  AppendTransform(out, FWorldTransform);
  AppendTransform(out, FDeviceTransform);
  for (int32_t v : {FWindowOrgX, FWindowOrgY, FWindowExtX, FWindowExtY, FViewportOrgX, FViewportOrgY, FViewportExtX,
                    FViewportExtY}) {
    out += PdfIntToStr(v) + "|";
  }
  return out;
}

void TPDFMetafile::RestoreStateFromString(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1) {
    fields.push_back(text.substr(start, bar - start));
  }
  // Short or damaged text leaves every field as it was.
  if (fields.size() < 27) return;
  auto f = [&](size_t i) { return static_cast<float>(PdfStrToFloat(fields[i])); };
  auto read = [&](size_t i) { return XFORM{f(i), f(i + 1), f(i + 2), f(i + 3), f(i + 4), f(i + 5)}; };
  FMapMode = PdfStrToInt(fields[0]);
  FHeaderTransform = read(1);
  FWorldTransform = read(7);
  FDeviceTransform = read(13);
  int32_t* targets[] = {&FWindowOrgX,   &FWindowOrgY,   &FWindowExtX,   &FWindowExtY,
                        &FViewportOrgX, &FViewportOrgY, &FViewportExtX, &FViewportExtY};
  for (size_t i = 0; i < 8; ++i) *targets[i] = PdfStrToInt(fields[19 + i]);
  UpdateTransform();
}

void TPDFMetafile::DoSaveDC() {
  // Saves beyond the limit are counted instead of stored, keeping painter saves and restores
  // paired.
  if (FSavedStates.size() >= kMaxSavedStates) {
    ++FDroppedSaves;
    return;
  }
  FPainter.SaveState();
  FSavedStates.emplace_back(SaveStateToString(), FClipDepth);
}

void TPDFMetafile::DoRestoreDC(const TEmfRecord& r) {
  const int64_t n = r.I32(8);
  // Sign ignored: -3 and 3 both undo three levels; the 64-bit width makes negating the lowest
  // 32-bit value safe from overflow.
  const int64_t levels = n < 0 ? -n : n;
  for (int64_t i = 0; i < levels; ++i) {
    if (FDroppedSaves > 0) {
      --FDroppedSaves;
      continue;
    }
    if (FSavedStates.empty()) break;  // each further level would do nothing either
    const auto [text, depth] = FSavedStates.back();
    FSavedStates.pop_back();
    // Pops the painter states clip records pushed since the save, then the save's own state,
    // before the mapping text is restored.
    while (FClipDepth > depth) {
      --FClipDepth;
      FPainter.RestoreState();
    }
    FPainter.RestoreState();
    RestoreStateFromString(text);
  }
}

void TPDFMetafile::DoStateRecord(const TEmfRecord& r) {
  switch (r.Type()) {
    // These setters fall through to the UpdateTransform after the switch; cases that return skip
    // it.
    case 9: FWindowExtX = r.I32(8); FWindowExtY = r.I32(12); break;
    case 10: FWindowOrgX = r.I32(8); FWindowOrgY = r.I32(12); break;
    case 11: FViewportExtX = r.I32(8); FViewportExtY = r.I32(12); break;
    case 12: FViewportOrgX = r.I32(8); FViewportOrgY = r.I32(12); break;
    case 17: ApplyMapMode(r.I32(8)); break;
    case 31:
    case 32: {
      // Same scaling as for 31 and 32 elsewhere: 31 scales the viewport extents, 32 the window
      // extents, and only in modes 7 and 8, with a zero result stored as 1.
      const int64_t xn = r.I32(8), xd = r.I32(12), yn = r.I32(16), yd = r.I32(20);
      if (xd == 0 || yd == 0) return;
      if (FMapMode == 7 || FMapMode == 8) {
        int32_t& ex = r.Type() == 31 ? FViewportExtX : FWindowExtX;
        int32_t& ey = r.Type() == 31 ? FViewportExtY : FWindowExtY;
        const int32_t nx = RoundEven(double(ex) * xn / xd), ny = RoundEven(double(ey) * yn / yd);
        ex = nx == 0 ? 1 : nx;
        ey = ny == 0 ? 1 : ny;
      }
      break;
    }
    case 35: {
      const XFORM t = r.Transform(8);
      if (!Finite(t)) return;
      FWorldTransform = t;
      break;
    }
    case 36: {
      const XFORM t = r.Transform(8);
      const uint32_t mode = r.U32(32);
      if (mode == 1) {
        FWorldTransform = XFORM{};
      } else if (mode == 2 || mode == 3) {
        if (!Finite(t)) return;
        const XFORM w = mode == 2 ? CombineTransform(t, FWorldTransform) : CombineTransform(FWorldTransform, t);
        if (!Finite(w)) return;
        FWorldTransform = w;
      } else {
        return;
      }
      break;
    }
    case 27: {
      const int32_t x = r.I32(8), y = r.I32(12);
      if (FInPath) {
        FPainter.MoveTo(MapX(x, y), MapY(x, y));
      } else {
        SetCurrentPosition(x, y);
      }
      return;
    }
    // These records store a value only and do not rebuild the transform.
    case 18: FBackMode = r.I32(8); return;
    case 19: FPolyFillMode = r.I32(8); return;
    case 22: FTextAlign = r.U32(8); return;
    case 57: FArcDirection = r.I32(8); return;
    case 98: FICMMode = r.I32(8); return;
    case 25: FBackColor = PaletteIndexToColor(r.U32(8)); return;
    case 24: {
      const COLORREF c = PaletteIndexToColor(r.U32(8));
      // Low byte red, then green and blue, each scaled to 0–1: 0x0000FF gives red 1, green 0, blue
      // 0.
      FPainter.SetTextColor((c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
      return;
    }
    default: return;  // ignored records
  }
  UpdateTransform();
}

}  // namespace kestrane
