// The record dispatcher of the WMF converter (one entry per record function, by name), the EMF
// record writer, and the object slots with the object records.
#include "imaging/wmf_converter.h"

namespace kestrane {

namespace {

// WMF object table slots at most (indexes are 16-bit).
constexpr size_t kMaxObjects = 65535;

uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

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
    case F::SetWindowOrg:  // y, x
      if (p.Has(2)) Emit(E::SetWindowOrgEx, {S(p.I(1)), S(p.I(0))});
      return;
    case F::SetWindowExt:  // y, x
      if (p.Has(2)) Emit(E::SetWindowExtEx, {S(p.I(1)), S(p.I(0))});
      return;
    case F::SaveDC: Emit(E::SaveDC, {}); return;
    case F::RestoreDC:
      if (p.Has(1)) Emit(E::RestoreDC, {S(p.I(0))});
      return;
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

    // Objects.
    case F::CreatePenIndirect: ConvertCreatePenIndirect(p); return;
    case F::CreateBrushIndirect: ConvertCreateBrushIndirect(p); return;
    case F::DibCreatePatternBrush:
    case F::CreatePatternBrush: ConvertCreatePatternBrush(p); return;
    case F::CreateFontIndirect:  // a slot; fonts are not converted
    case F::CreatePalette:
    case F::CreateRegion: NewObject(); return;
    case F::SelectObject: ConvertSelectObject(p); return;
    case F::DeleteObject: ConvertDeleteObject(p); return;

    // Text (not converted).
    case F::TextOut:
    case F::ExtTextOut:
    case F::SetTextJustification:
    case F::SetTextCharExtra: return;

    // Bitmaps (not converted).
    case F::BitBlt:
    case F::StretchBlt:
    case F::DibBitBlt:
    case F::DibStretchBlt:
    case F::StretchDib:
    case F::SetDibToDev:
    case F::PatBlt: return;

    // Mapping modes and viewports belong to the placement; the others are not converted.
    default: return;
  }
}

// ---- object slots ----

int64_t TWmfConverter::NewObject() {
  if (!free_.empty()) {
    const uint16_t slot = free_.top();
    free_.pop();
    used_[slot] = true;
    return slot;
  }
  if (used_.size() >= kMaxObjects) return -1;
  used_.push_back(true);
  return static_cast<int64_t>(used_.size() - 1);
}

void TWmfConverter::Free(uint16_t slot) {
  if (!InUse(slot)) return;
  used_[slot] = false;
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

// Pattern brushes take a slot and become white pattern brushes (the bitmap is not carried).
void TWmfConverter::ConvertCreatePatternBrush(const TWmfParams&) {
  const int64_t slot = NewObject();
  if (slot >= 0) Emit(EmfRecordType::CreateDIBPatternBrushPt, {static_cast<uint32_t>(slot + 1), 0, 0, 0, 0, 0});
}

void TWmfConverter::ConvertSelectObject(const TWmfParams& p) {
  if (p.Has(1) && InUse(p.U(0))) Emit(EmfRecordType::SelectObject, {uint32_t{p.U(0)} + 1});
}

void TWmfConverter::ConvertDeleteObject(const TWmfParams& p) {
  if (p.Has(1) && InUse(p.U(0))) {
    Emit(EmfRecordType::DeleteObject, {uint32_t{p.U(0)} + 1});
    Free(p.U(0));
  }
}

}  // namespace kestrane
