// Small helpers that the record handlers of the metafile player share: the points of a record,
// rounding, colour channels and transform checks.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/metafile/metafile_player.h"
#include "imaging/metafile/polygon_outline.h"  // TPoint

namespace kestrane::metafile {

// The fields of an object-table entry, which holds them separated by "|".
inline std::vector<std::string> SplitBars(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// True for the record types whose points are 16-bit (POLYBEZIER16 to POLYDRAW16).
inline bool Uses16BitPoints(const TEmfRecord& r) {
  return r.Type() >= static_cast<uint32_t>(EmfRecordType::PolyBezier16) &&
         r.Type() <= static_cast<uint32_t>(EmfRecordType::PolyDraw16);
}

// The points of a record: count items from offset on, 8 bytes (32-bit) or 4 bytes (16-bit) each.
// Throws when they reach past the record.
inline std::vector<TPoint> ReadPoints(const TEmfRecord& r, uint64_t offset, uint64_t count, bool small) {
  const uint64_t item = small ? 4 : 8;
  r.RequireItems(offset, count, item);
  std::vector<TPoint> points;
  points.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offset + i * item;
    if (small) {
      points.push_back({double(r.I16(at)), double(r.I16(at + 2))});
    } else {
      points.push_back({double(r.I32(at)), double(r.I32(at + 4))});
    }
  }
  return points;
}

// Rounds halves to the even neighbour; values beyond the 32-bit range are clamped.
inline int32_t RoundEven(double value) {
  const double r = std::nearbyint(value);
  if (!(r > -2147483648.0)) return INT32_MIN;
  if (r > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// One channel of a colour (shift 0 red, 8 green, 16 blue) as 0..1.
inline double Channel(COLORREF c, int shift) { return ((c >> shift) & 0xFF) / 255.0; }

inline bool Finite(const XFORM& t) {
  return std::isfinite(t.eM11) && std::isfinite(t.eM12) && std::isfinite(t.eM21) && std::isfinite(t.eM22) &&
         std::isfinite(t.eDx) && std::isfinite(t.eDy);
}

}  // namespace kestrane::metafile
