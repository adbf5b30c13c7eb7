// The record dispatcher of the WMF converter (one entry per record function, by name), the EMF
// record writer, and the object slots with the object records.
#include "imaging/metafile/wmf_converter.h"

#include <algorithm>
#include <climits>

#include "imaging/metafile/wmf_text_records.h"
#include "imaging/metafile/wmf_bitmap_records.h"

namespace kestrane {

namespace {

// WMF object table slots at most (indexes are 16-bit).
constexpr size_t kMaxObjects = 65535;
// Saved states the player keeps (its SAVEDC records beyond this depth do nothing).
constexpr size_t kMaxSavedStates = 1024;

uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

// a + b, held within the 32-bit range.
int32_t Add(int32_t a, int32_t b) {
  const int64_t sum = int64_t{a} + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---- EMF record writer ----

TEmfRecordWriter::TEmfRecordWriter(std::string& out, EmfRecordType type) : out_(out), start_(out.size()) {
  Put32(static_cast<uint32_t>(type));
  Put32(0);  // size, set by End
}

void TEmfRecordWriter::Put32(uint32_t v) {
  for (int i = 0; i < 4; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void TEmfRecordWriter::Put16(uint16_t v) {
  out_.push_back(static_cast<char>(v & 0xFF));
  out_.push_back(static_cast<char>(v >> 8));
}

void TEmfRecordWriter::PutBytes(std::string_view bytes) { out_.append(bytes); }

void TEmfRecordWriter::End() {
  while ((out_.size() - start_) % 4 != 0) out_.push_back('\0');
  const uint64_t size = out_.size() - start_;
  for (int i = 0; i < 4; ++i) out_[start_ + 4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

void TWmfConverter::Emit(EmfRecordType type, std::initializer_list<uint32_t> fields) {
  TEmfRecordWriter w(out_, type);
  for (uint32_t f : fields) w.Put32(f);
  w.End();
}

// ---- dispatch ----

void TWmfConverter::Convert(WmfFunction function, const TWmfParams& p) {
  using F = WmfFunction;
  using E = EmfRecordType;
  switch (function) {
    // Mapping and state.
    case F::SetWindowOrg: ConvertSetWindowOrg(p); return;
    case F::OffsetWindowOrg: ConvertOffsetWindowOrg(p); return;
    case F::OffsetViewportOrg: ConvertOffsetViewportOrg(p); return;
    case F::ScaleWindowExt: ConvertScaleExtent(E::ScaleWindowExtEx, p); return;
    case F::ScaleViewportExt: ConvertScaleExtent(E::ScaleViewportExtEx, p); return;
    case F::SetWindowExt:  // y, x
      if (p.Has(2)) Emit(E::SetWindowExtEx, {S(p.I(1)), S(p.I(0))});
      return;
    case F::SaveDC: ConvertSaveDC(); return;
    case F::RestoreDC: ConvertRestoreDC(p); return;
    case F::SetPolyFillMode:
      if (p.Has(1)) Emit(E::SetPolyFillMode, {p.U(0)});
      return;
    case F::SetBkMode:
      if (p.Has(1)) Emit(E::SetBkMode, {p.U(0)});
      return;
    case F::SetTextAlign:
      if (p.Has(1)) Emit(E::SetTextAlign, {p.U(0)});
      return;
    case F::SetBkColor:
      if (p.Has(2)) Emit(E::SetBkColor, {p.L(0)});
      return;
    case F::SetTextColor:
      if (p.Has(2)) Emit(E::SetTextColor, {p.L(0)});
      return;
    case F::MoveTo:  // y, x
      if (p.Has(2)) Emit(E::MoveToEx, {S(p.I(1)), S(p.I(0))});
      return;

    // Lines and shapes.
    case F::LineTo:  // y, x
      if (p.Has(2)) Emit(E::LineTo, {S(p.I(1)), S(p.I(0))});
      return;
    case F::Rectangle: ConvertBox(E::Rectangle, p); return;
    case F::Ellipse: ConvertBox(E::Ellipse, p); return;
    case F::RoundRect: ConvertRoundRect(p); return;
    case F::Arc: ConvertArc(E::Arc, p); return;
    case F::Chord: ConvertArc(E::Chord, p); return;
    case F::Pie: ConvertArc(E::Pie, p); return;
    case F::SetPixel: ConvertSetPixel(p); return;
    case F::Polygon: ConvertPoly(E::Polygon16, p); return;
    case F::Polyline: ConvertPoly(E::Polyline16, p); return;
    case F::PolyPolygon: ConvertPolyPolygon(p); return;

    // Regions and clipping.
    case F::CreateRegion: ConvertCreateRegion(p); return;
    case F::IntersectClipRect: ConvertClipRect(E::IntersectClipRect, p); return;
    case F::ExcludeClipRect: ConvertClipRect(E::ExcludeClipRect, p); return;
    case F::OffsetClipRgn: ConvertOffsetClipRgn(p); return;
    case F::SelectClipRegion:
      if (p.Has(1)) ConvertSelectClipRegion(p.U(0));
      return;
    case F::FillRegion:  // region, brush
      if (p.Has(2) && InUse(p.U(1))) ConvertFillRegion(p.U(0), uint32_t{p.U(1)} + 1);
      return;
    case F::PaintRegion:  // region, painted with the brush selected when the player gets there
      if (p.Has(1)) ConvertFillRegion(p.U(0), kSelectedBrushHandle);
      return;
    case F::FrameRegion: ConvertFrameRegion(p); return;
    case F::InvertRegion: ConvertInvertRegion(p); return;

    // Objects.
    case F::CreatePenIndirect: ConvertCreatePenIndirect(p); return;
    case F::CreateBrushIndirect: ConvertCreateBrushIndirect(p); return;
    case F::DibCreatePatternBrush:
    case F::CreatePatternBrush: ConvertCreatePatternBrush(function, p); return;
    case F::CreateFontIndirect: {
      const int64_t slot = NewObject();
      if (slot >= 0) AppendWmfFontRecord(static_cast<uint32_t>(slot + 1), p.Bytes(0), out_);
      return;
    }
    case F::CreatePalette: NewObject(); return;
    case F::SelectObject: ConvertSelectObject(p); return;
    case F::DeleteObject: ConvertDeleteObject(p); return;

    // Text.
    case F::TextOut:
    case F::ExtTextOut:
      if (!AppendWmfTextRecord(function == F::ExtTextOut, p.Bytes(0), out_)) ++damaged_records_;
      return;
    case F::SetTextJustification:
    case F::SetTextCharExtra: return;

    // Bitmaps (wmf_bitmap_records.cpp).
    case F::BitBlt:
    case F::StretchBlt:
    case F::DibBitBlt:
    case F::DibStretchBlt:
    case F::StretchDib:
    case F::SetDibToDev:
    case F::PatBlt:
      if (!ConvertWmfBitmapRecord(function, p.Bytes(0), out_)) ++damaged_records_;
      return;

    // Mapping modes and viewports belong to the placement; the others are not converted.
    default: return;
  }
}

// ---- object slots ----

int64_t TWmfConverter::NewObject(ObjectKind kind) {
  if (!free_.empty()) {
    const uint16_t slot = free_.top();
    free_.pop();
    used_[slot] = true;
    kinds_[slot] = kind;
    return slot;
  }
  if (used_.size() >= kMaxObjects) return -1;
  used_.push_back(true);
  kinds_.push_back(kind);
  return static_cast<int64_t>(used_.size() - 1);
}

void TWmfConverter::Free(uint16_t slot) {
  if (!InUse(slot)) return;
  used_[slot] = false;
  if (kinds_[slot] == ObjectKind::kRegion) regions_.erase(slot);
  kinds_[slot] = ObjectKind::kOther;
  free_.push(slot);
}

void TWmfConverter::ConvertCreatePenIndirect(const TWmfParams& p) {  // style, width x, width y, colour
  const int64_t slot = NewObject();
  if (slot >= 0 && p.Has(5)) {
    Emit(EmfRecordType::CreatePen, {static_cast<uint32_t>(slot + 1), p.U(0), S(p.I(1)), S(p.I(2)), p.L(3)});
  }
}

void TWmfConverter::ConvertCreateBrushIndirect(const TWmfParams& p) {  // style, colour, hatch
  const int64_t slot = NewObject();
  if (slot >= 0 && p.Has(4)) {
    Emit(EmfRecordType::CreateBrushIndirect, {static_cast<uint32_t>(slot + 1), p.U(0), p.L(1), p.U(3)});
  }
}

// Pattern brushes take a slot and become white pattern brushes (the bitmap is not carried). A
// DIB pattern (after its style and colour use) cut by the record's end makes a damaged record,
// whose brush is kept.
void TWmfConverter::ConvertCreatePatternBrush(WmfFunction function, const TWmfParams& p) {
  const int64_t slot = NewObject();
  if (slot >= 0) Emit(EmfRecordType::CreateDIBPatternBrushPt, {static_cast<uint32_t>(slot + 1), 0, 0, 0, 0, 0});
  if (function == WmfFunction::DibCreatePatternBrush && (!p.Has(2) || PackedDibCut(p.Bytes(2)))) ++damaged_records_;
}

// Selecting a region selects it as the clipping region.
void TWmfConverter::ConvertSelectObject(const TWmfParams& p) {
  if (!p.Has(1) || !InUse(p.U(0))) return;
  const uint16_t slot = p.U(0);
  if (kinds_[slot] == ObjectKind::kRegion) {
    ConvertSelectClipRegion(slot);
    return;
  }
  Emit(EmfRecordType::SelectObject, {uint32_t{slot} + 1});
}

// ---- mapping and saved states ----

void TWmfConverter::ConvertSetWindowOrg(const TWmfParams& p) {  // y, x
  if (!p.Has(2)) return;
  mapping_.window_org_x = p.I(1);
  mapping_.window_org_y = p.I(0);
  Emit(EmfRecordType::SetWindowOrgEx, {S(mapping_.window_org_x), S(mapping_.window_org_y)});
}

void TWmfConverter::ConvertOffsetWindowOrg(const TWmfParams& p) {  // y offset, x offset
  if (!p.Has(2)) return;
  mapping_.window_org_x = Add(mapping_.window_org_x, p.I(1));
  mapping_.window_org_y = Add(mapping_.window_org_y, p.I(0));
  Emit(EmfRecordType::SetWindowOrgEx, {S(mapping_.window_org_x), S(mapping_.window_org_y)});
}

// The viewport is the picture's pixels; an offset moves its origin in pixels.
void TWmfConverter::ConvertOffsetViewportOrg(const TWmfParams& p) {  // y offset, x offset
  if (!p.Has(2)) return;
  mapping_.viewport_org_x = Add(mapping_.viewport_org_x, p.I(1));
  mapping_.viewport_org_y = Add(mapping_.viewport_org_y, p.I(0));
  Emit(EmfRecordType::SetViewportOrgEx, {S(mapping_.viewport_org_x), S(mapping_.viewport_org_y)});
}

// y denominator, y numerator, x denominator, x numerator; the EMF record takes them in the
// other order.
void TWmfConverter::ConvertScaleExtent(EmfRecordType type, const TWmfParams& p) {
  if (p.Has(4)) Emit(type, {S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
}

void TWmfConverter::ConvertSaveDC() {
  Emit(EmfRecordType::SaveDC, {});
  if (saved_.size() >= kMaxSavedStates) {
    ++dropped_saves_;
  } else {
    saved_.push_back(mapping_);
  }
}

// Restores the mapping the player restores: |n| levels, as deep as the stack goes.
void TWmfConverter::ConvertRestoreDC(const TWmfParams& p) {
  if (!p.Has(1)) return;
  Emit(EmfRecordType::RestoreDC, {S(p.I(0))});
  const int32_t n = p.I(0);
  for (int32_t levels = n < 0 ? -n : n; levels > 0; --levels) {
    if (dropped_saves_ > 0) {
      --dropped_saves_;
      continue;
    }
    if (saved_.empty()) break;
    mapping_ = saved_.back();
    saved_.pop_back();
  }
}

void TWmfConverter::ConvertDeleteObject(const TWmfParams& p) {
  if (p.Has(1) && InUse(p.U(0))) {
    Emit(EmfRecordType::DeleteObject, {uint32_t{p.U(0)} + 1});
    Free(p.U(0));
  }
}

}  // namespace kestrane
