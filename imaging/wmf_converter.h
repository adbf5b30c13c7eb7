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
#include <vector>

#include "imaging/emf_record_types.h"
#include "imaging/wmf_record_types.h"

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
  explicit TWmfConverter(std::string& out) : out_(out) {}

  // Converts one record; records without an EMF meaning are left out.
  void Convert(WmfFunction function, const TWmfParams& p);

  // ---- object slots (wmf_converter.cpp) ----
  // Takes the lowest free slot; its EMF handle is slot + 1. -1 when the table is full.
  int64_t NewObject();
  bool InUse(uint16_t slot) const { return slot < used_.size() && used_[slot]; }
  void Free(uint16_t slot);

 private:
  // One EMF record of fixed 32-bit fields.
  void Emit(EmfRecordType type, std::initializer_list<uint32_t> fields);

  // ---- objects (wmf_converter.cpp) ----
  void ConvertCreatePenIndirect(const TWmfParams& p);
  void ConvertCreateBrushIndirect(const TWmfParams& p);
  void ConvertCreatePatternBrush(const TWmfParams& p);
  void ConvertSelectObject(const TWmfParams& p);
  void ConvertDeleteObject(const TWmfParams& p);

  // ---- lines and shapes (wmf_drawing.cpp) ----
  void ConvertBox(EmfRecordType type, const TWmfParams& p);  // RECTANGLE, ELLIPSE
  void ConvertRoundRect(const TWmfParams& p);
  void ConvertArc(EmfRecordType type, const TWmfParams& p);  // ARC, CHORD, PIE
  void ConvertSetPixel(const TWmfParams& p);
  void ConvertPoly(EmfRecordType type, const TWmfParams& p);  // POLYGON, POLYLINE
  void ConvertPolyPolygon(const TWmfParams& p);

  // ---- text (none yet) ----

  // ---- bitmaps (none yet) ----

  std::string& out_;
  std::vector<bool> used_;
  // Freed slots below used_.size(), lowest on top.
  std::priority_queue<uint16_t, std::vector<uint16_t>, std::greater<uint16_t>> free_;
};

}  // namespace kestrane
