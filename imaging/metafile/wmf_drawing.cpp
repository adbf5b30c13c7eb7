// The drawing records of placeable Windows metafiles as enhanced-metafile records. WMF records
// give their parameters last to first (bottom, right, top, left for a box).
#include "imaging/metafile/wmf_converter.h"

namespace kestrane {

namespace {

uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

}  // namespace

void TWmfConverter::ConvertBox(EmfRecordType type, const TWmfParams& p) {  // bottom, right, top, left
  if (p.Has(4)) Emit(type, {S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
}

void TWmfConverter::ConvertRoundRect(const TWmfParams& p) {  // height, width, bottom, right, top, left
  if (p.Has(6)) Emit(EmfRecordType::RoundRect, {S(p.I(5)), S(p.I(4)), S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
}

// yEnd, xEnd, yStart, xStart, bottom, right, top, left
void TWmfConverter::ConvertArc(EmfRecordType type, const TWmfParams& p) {
  if (!p.Has(8)) return;
  Emit(type, {S(p.I(7)), S(p.I(6)), S(p.I(5)), S(p.I(4)), S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
}

void TWmfConverter::ConvertSetPixel(const TWmfParams& p) {  // colour, y, x
  if (p.Has(4)) Emit(EmfRecordType::SetPixelV, {S(p.I(3)), S(p.I(2)), p.L(0)});
}

// POLYGON and POLYLINE: count, then the points (x, y), as their 16-bit EMF records.
void TWmfConverter::ConvertPoly(EmfRecordType type, const TWmfParams& p) {
  if (!p.Has(1)) return;
  const uint64_t n = p.U(0);
  if (!p.Has(1 + 2 * n)) return;
  TEmfRecordWriter w(out_, type);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(static_cast<uint32_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    w.Put16(p.U(1 + 2 * i));
    w.Put16(p.U(2 + 2 * i));
  }
  w.End();
}

// POLYPOLYGON: polygon count, the point count of each, then the points.
void TWmfConverter::ConvertPolyPolygon(const TWmfParams& p) {
  if (!p.Has(1)) return;
  const uint64_t polygons = p.U(0);
  if (!p.Has(1 + polygons)) return;
  uint64_t total = 0;
  for (uint64_t i = 0; i < polygons; ++i) total += p.U(1 + i);
  if (!p.Has(1 + polygons + 2 * total)) return;
  TEmfRecordWriter w(out_, EmfRecordType::PolyPolygon);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(static_cast<uint32_t>(polygons));
  w.Put32(static_cast<uint32_t>(total));
  for (uint64_t i = 0; i < polygons; ++i) w.Put32(p.U(1 + i));
  for (uint64_t i = 0; i < total; ++i) {
    w.Put32(S(p.I(1 + polygons + 2 * i)));
    w.Put32(S(p.I(2 + polygons + 2 * i)));
  }
  w.End();
}

}  // namespace kestrane
