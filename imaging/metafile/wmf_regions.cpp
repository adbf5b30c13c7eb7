// Regions and clipping of placeable Windows metafiles as enhanced-metafile records. A WMF
// region is an object of the converter (the EMF has no region objects): its rectangles are
// kept under its slot and written out where a record uses the region. Selecting a region as
// the clipping region becomes a clipping path of its rectangles; filling and painting a region
// become FILLRGN records, framing and inverting FRAMERGN and INVERTRGN records.
#include <algorithm>

#include "imaging/metafile/wmf_converter.h"

namespace kestrane {

namespace {

uint32_t S(int32_t v) { return static_cast<uint32_t>(v); }

constexpr uint32_t kRgnCopy = 5;

}  // namespace

// The region object: nextInChain, ObjectType, ObjectCount (2 words), RegionSize, ScanCount,
// maxScan, the bounding box (4 words), then the scans: count of x coordinates, top, bottom,
// the (left, right) pairs, and the count again.
void TWmfConverter::ConvertCreateRegion(const TWmfParams& p) {
  const int64_t slot = NewObject(ObjectKind::kRegion);
  if (slot < 0) return;
  std::vector<TRegionRect>& rects = regions_[static_cast<uint16_t>(slot)];
  if (!p.Has(11)) return;
  const uint64_t scans = p.U(5);
  uint64_t at = 11;
  for (uint64_t s = 0; s < scans && p.Has(at + 3); ++s) {
    const uint64_t xs = p.U(at);
    const int16_t top = p.I(at + 1), bottom = p.I(at + 2);
    if (!p.Has(at + 3 + xs + 1)) break;  // the scan reaches past the record
    for (uint64_t i = 0; i + 1 < xs; i += 2) {
      rects.push_back(TRegionRect{p.I(at + 3 + i), top, p.I(at + 4 + i), bottom});
    }
    at += 3 + xs + 1;
  }
}

const std::vector<TWmfConverter::TRegionRect>* TWmfConverter::Region(uint16_t slot) const {
  if (!InUse(slot) || kinds_[slot] != ObjectKind::kRegion) return nullptr;
  const auto it = regions_.find(slot);
  return it == regions_.end() ? nullptr : &it->second;
}

bool TWmfConverter::PutRegionData(TEmfRecordWriter& w, const std::vector<TRegionRect>& rects) {
  if (int64_t(rects.size()) > region_budget_) return false;
  region_budget_ -= int64_t(rects.size());
  int32_t l = 0, t = 0, r = 0, b = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const TRegionRect& x = rects[i];
    l = i == 0 ? x.left : std::min<int32_t>(l, x.left);
    t = i == 0 ? x.top : std::min<int32_t>(t, x.top);
    r = i == 0 ? x.right : std::max<int32_t>(r, x.right);
    b = i == 0 ? x.bottom : std::max<int32_t>(b, x.bottom);
  }
  for (uint32_t v : {32u, 1u, static_cast<uint32_t>(rects.size()), static_cast<uint32_t>(rects.size() * 16)}) w.Put32(v);
  for (int32_t v : {l, t, r, b}) w.Put32(S(v));
  for (const TRegionRect& x : rects) {
    for (int32_t v : {x.left, x.top, x.right, x.bottom}) w.Put32(S(v));
  }
  return true;
}

// bottom, right, top, left
void TWmfConverter::ConvertClipRect(EmfRecordType type, const TWmfParams& p) {
  if (p.Has(4)) Emit(type, {S(p.I(3)), S(p.I(2)), S(p.I(1)), S(p.I(0))});
}

void TWmfConverter::ConvertOffsetClipRgn(const TWmfParams& p) {  // y offset, x offset
  if (p.Has(2)) Emit(EmfRecordType::OffsetClipRgn, {S(p.I(1)), S(p.I(0))});
}

// The region's rectangles become the clipping path, replacing the clipping; a slot without a
// region removes the clipping.
void TWmfConverter::ConvertSelectClipRegion(uint16_t slot) {
  const std::vector<TRegionRect>* rects = Region(slot);
  if (!rects) {
    Emit(EmfRecordType::ExtSelectClipRgn, {0, kRgnCopy});
    return;
  }
  if (int64_t(rects->size()) > region_budget_) return;
  region_budget_ -= int64_t(rects->size());
  Emit(EmfRecordType::BeginPath, {});
  // An empty region clips everything away: its path is one empty rectangle.
  const std::vector<TRegionRect> nothing = {TRegionRect{0, 0, 0, 0}};
  for (const TRegionRect& r : rects->empty() ? nothing : *rects) {
    TEmfRecordWriter w(out_, EmfRecordType::Polygon16);
    for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
    w.Put32(4);
    for (auto [x, y] : {std::pair{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}}) {
      w.Put16(static_cast<uint16_t>(x));
      w.Put16(static_cast<uint16_t>(y));
    }
    w.End();
  }
  Emit(EmfRecordType::EndPath, {});
  Emit(EmfRecordType::SelectClipPath, {kRgnCopy});
}

void TWmfConverter::ConvertFillRegion(uint16_t region, uint32_t brush_handle) {
  const std::vector<TRegionRect>* rects = Region(region);
  if (!rects || rects->empty()) return;
  const size_t start = out_.size();
  TEmfRecordWriter w(out_, EmfRecordType::FillRgn);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(static_cast<uint32_t>(32 + rects->size() * 16));
  w.Put32(brush_handle);
  if (!PutRegionData(w, *rects)) {
    out_.resize(start);
    return;
  }
  w.End();
}

void TWmfConverter::ConvertFrameRegion(const TWmfParams& p) {  // region, brush, height, width
  if (!p.Has(4) || !InUse(p.U(1))) return;
  const std::vector<TRegionRect>* rects = Region(p.U(0));
  if (!rects || rects->empty()) return;
  const size_t start = out_.size();
  TEmfRecordWriter w(out_, EmfRecordType::FrameRgn);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(static_cast<uint32_t>(32 + rects->size() * 16));
  w.Put32(uint32_t{p.U(1)} + 1);
  w.Put32(S(p.I(3)));
  w.Put32(S(p.I(2)));
  if (!PutRegionData(w, *rects)) {
    out_.resize(start);
    return;
  }
  w.End();
}

void TWmfConverter::ConvertInvertRegion(const TWmfParams& p) {  // region
  if (!p.Has(1)) return;
  const std::vector<TRegionRect>* rects = Region(p.U(0));
  if (!rects || rects->empty()) return;
  const size_t start = out_.size();
  TEmfRecordWriter w(out_, EmfRecordType::InvertRgn);
  for (int i = 0; i < 4; ++i) w.Put32(0);  // bounds
  w.Put32(static_cast<uint32_t>(32 + rects->size() * 16));
  if (!PutRegionData(w, *rects)) {
    out_.resize(start);
    return;
  }
  w.End();
}

}  // namespace kestrane
