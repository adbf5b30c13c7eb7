// The record converter of placeable Windows metafiles: turns each Windows-metafile record it
// knows into the matching enhanced-metafile records, appended to one output string. The
// dispatcher (one entry per record function, by name) is in wmf_converter.cpp with the object
// slots and the mapping records; the drawing records are in wmf_drawing.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <queue>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imaging/metafile/emf_record_types.h"
#include "imaging/metafile/wmf_record_types.h"

namespace kestrane {

// The parameters of one WMF record: 16-bit words after the function word. Has(n) tells whether
// n words are there; the readers must only be called for words that are.
class TWmfParams {
 public:
  TWmfParams(const std::string& data, uint64_t at, uint64_t count) : data_(data), at_(at), count_(count) {}
  bool Has(uint64_t n) const { return n <= count_; }
  int16_t I(uint64_t i) const { return static_cast<int16_t>(U(i)); }
  uint16_t U(uint64_t i) const {
    const auto* p = reinterpret_cast<const unsigned char*>(data_.data()) + at_ + 2 * i;
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
  }
  uint32_t L(uint64_t i) const { return U(i) | (uint32_t{U(i + 1)} << 16); }
  uint64_t Count() const { return count_; }
  // The record's parameter bytes from word i on.
  std::string_view Bytes(uint64_t i) const {
    return std::string_view(data_).substr(at_ + 2 * i, 2 * (count_ - i));
  }

 private:
  const std::string& data_;
  uint64_t at_;
  uint64_t count_;
};

// Writes one EMF record of any length: the type at once, the size (padded to a multiple of 4
// bytes) when End is called.
class TEmfRecordWriter {
 public:
  TEmfRecordWriter(std::string& out, EmfRecordType type);
  void Put32(uint32_t v);
  void Put16(uint16_t v);
  void PutBytes(std::string_view bytes);
  void End();

 private:
  std::string& out_;
  size_t start_;
};

class TWmfConverter {
 public:
  // What an object slot holds, as far as the converter needs to know.
  enum class ObjectKind : uint8_t { kOther, kRegion };

  explicit TWmfConverter(std::string& out) : out_(out) {}

  // The window origin the placement starts with (the bounding box's top-left corner); the
  // offset records of the window origin move it from there.
  void StartMapping(int32_t window_org_x, int32_t window_org_y) {
    mapping_.window_org_x = window_org_x;
    mapping_.window_org_y = window_org_y;
  }

  // Converts one record; records without an EMF meaning are left out, and so are damaged text
  // and bitmap records (their string or bitmap reach past their end), which are counted.
  void Convert(WmfFunction function, const TWmfParams& p);
  // The damaged records left out so far.
  int64_t DamagedRecords() const { return damaged_records_; }

  // ---- object slots (wmf_converter.cpp) ----
  // Takes the lowest free slot; its EMF handle is slot + 1. -1 when the table is full.
  int64_t NewObject(ObjectKind kind = ObjectKind::kOther);
  bool InUse(uint16_t slot) const { return slot < used_.size() && used_[slot]; }
  void Free(uint16_t slot);

 private:
  // One EMF record of fixed 32-bit fields.
  void Emit(EmfRecordType type, std::initializer_list<uint32_t> fields);

  // ---- objects (wmf_converter.cpp) ----
  void ConvertCreatePenIndirect(const TWmfParams& p);
  void ConvertCreateBrushIndirect(const TWmfParams& p);
  void ConvertCreatePatternBrush(WmfFunction function, const TWmfParams& p);
  void ConvertSelectObject(const TWmfParams& p);
  void ConvertDeleteObject(const TWmfParams& p);

  // ---- mapping and saved states (wmf_converter.cpp) ----
  void ConvertSetWindowOrg(const TWmfParams& p);
  void ConvertOffsetWindowOrg(const TWmfParams& p);
  void ConvertOffsetViewportOrg(const TWmfParams& p);
  void ConvertScaleExtent(EmfRecordType type, const TWmfParams& p);  // SCALEWINDOWEXT, SCALEVIEWPORTEXT
  void ConvertSaveDC();
  void ConvertRestoreDC(const TWmfParams& p);

  // ---- regions and clipping (wmf_regions.cpp) ----
  // A rectangle of a region in logical units.
  struct TRegionRect {
    int16_t left, top, right, bottom;
  };
  void ConvertCreateRegion(const TWmfParams& p);
  void ConvertClipRect(EmfRecordType type, const TWmfParams& p);  // INTERSECTCLIPRECT, EXCLUDECLIPRECT
  void ConvertOffsetClipRgn(const TWmfParams& p);
  void ConvertSelectClipRegion(uint16_t slot);
  void ConvertFillRegion(uint16_t region, uint32_t brush_handle);
  void ConvertFrameRegion(const TWmfParams& p);
  void ConvertInvertRegion(const TWmfParams& p);
  // The rectangles of a region slot; nullptr when the slot holds no region.
  const std::vector<TRegionRect>* Region(uint16_t slot) const;
  // Writes region data (header and rectangles) of the rectangles; false when the rectangle
  // budget of the conversion is spent.
  bool PutRegionData(TEmfRecordWriter& w, const std::vector<TRegionRect>& rects);

  // ---- lines and shapes (wmf_drawing.cpp) ----
  void ConvertBox(EmfRecordType type, const TWmfParams& p);  // RECTANGLE, ELLIPSE
  void ConvertRoundRect(const TWmfParams& p);
  void ConvertArc(EmfRecordType type, const TWmfParams& p);  // ARC, CHORD, PIE
  void ConvertSetPixel(const TWmfParams& p);
  void ConvertPoly(EmfRecordType type, const TWmfParams& p);  // POLYGON, POLYLINE
  void ConvertPolyPolygon(const TWmfParams& p);

  // ---- text (none yet) ----

  // ---- bitmaps (none yet) ----

  // The mapping the converter follows itself: the EMF has no offset records, so the offset
  // records become absolute ones.
  struct TMapping {
    int32_t window_org_x = 0, window_org_y = 0, viewport_org_x = 0, viewport_org_y = 0;
  };

  std::string& out_;
  int64_t damaged_records_ = 0;
  std::vector<bool> used_;
  std::vector<ObjectKind> kinds_;
  std::unordered_map<uint16_t, std::vector<TRegionRect>> regions_;
  TMapping mapping_;
  // One entry per SAVEDC the player keeps (as deep as the player's stack), and the SAVEDC
  // records beyond it not yet restored.
  std::vector<TMapping> saved_;
  size_t dropped_saves_ = 0;
  // Region rectangles the conversion may still write (a region can be painted many times).
  int64_t region_budget_ = int64_t{1} << 18;
  // Freed slots below used_.size(), lowest on top.
  std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<uint16_t>> free_;
};

}  // namespace kestrane
