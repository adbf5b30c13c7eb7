/*
 * Reads the X and Y resolution from a block laid out as a TIFF file, as Exif data is. It checks
 * the II or MM byte order and the marker 42, then walks only the first directory for the
 * XResolution, YResolution and ResolutionUnit tags. Finally it converts both RATIONAL values to
 * dots per inch. Every read goes through TBoundedTiff, which answers 0 for bytes outside the data,
 * so broken input leaves parts of the result as constructed instead of failing.
 */
#include "imaging/raster/exif_resolution.h"

#include <cmath>
#include <limits>

namespace kestrane {

namespace {

class TBoundedTiff {
 public:
  TBoundedTiff(const std::string& data, bool big_endian) : data_(data), big_endian_(big_endian) {}

  // Written so that offset + count cannot overflow.
  bool Has(uint64_t offset, uint64_t count) const { return offset <= data_.size() && count <= data_.size() - offset; }

  uint32_t Word(uint64_t offset) const {
    if (!Has(offset, 2)) return 0;
    const uint32_t a = Byte(offset), b = Byte(offset + 1);
    return big_endian_ ? (a << 8 | b) : (b << 8 | a);
  }

  uint32_t Long(uint64_t offset) const {
    if (!Has(offset, 4)) return 0;
    const uint32_t first = Word(offset), second = Word(offset + 2);
    return big_endian_ ? (first << 16 | second) : (second << 16 | first);
  }

 private:
  uint32_t Byte(uint64_t offset) const { return static_cast<uint8_t>(data_[offset]); }

  const std::string& data_;
  bool big_endian_;
};

constexpr uint32_t kTypeShort = 3;

// A RATIONAL in dots per inch; 0 when it lies outside the data or its denominator is 0.
int32_t ReadResolution(const TBoundedTiff& tiff, uint32_t offset, uint32_t unit) {
  if (!tiff.Has(offset, 8)) return 0;
  const double numerator = tiff.Long(offset);
  const double denominator = tiff.Long(uint64_t{offset} + 4);
  if (denominator == 0) return 0;
  // Unit 3 is centimetres, and every other unit is taken as inches. Example: 118/1 per centimetre
  // gives 299.72, which rounds to 300.
  const double value = std::nearbyint(unit == 3 ? numerator * 2.54 / denominator : numerator / denominator);
  // A numerator up to 2^32 − 1 over a small denominator can exceed int32, so the value is clamped.
  if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

}  // namespace

TExifResolution ReadExifResolution(const std::string& data) {
  TExifResolution result;
  if (data.size() < 8) return result;
  const bool big_endian = data.compare(0, 2, "MM") == 0;
  if (!big_endian && data.compare(0, 2, "II") != 0) return result;
  const TBoundedTiff tiff(data, big_endian);
  if (tiff.Word(2) != 42) return result;

  const uint64_t directory = tiff.Long(4);
  if (!tiff.Has(directory, 2)) return result;
  const uint32_t entries = tiff.Word(directory);
  uint32_t unit = 2;
  bool has_x = false, has_y = false;
  uint32_t x_offset = 0, y_offset = 0;
  // The walk stops at the first entry that lies outside the data.
  for (uint32_t i = 0; i < entries; ++i) {  // at most 65535 entries, each checked
    const uint64_t entry = directory + 2 + uint64_t{12} * i;
    if (!tiff.Has(entry, 12)) break;
    const uint32_t tag = tiff.Word(entry);
    const uint32_t type = tiff.Word(entry + 2);
    const uint32_t count = tiff.Long(entry + 4);
    // A single SHORT sits in the first two bytes of the value field. Otherwise the field is read
    // as a LONG, which for a RATIONAL is its offset.
    const uint32_t value = (type == kTypeShort && count == 1) ? tiff.Word(entry + 8) : tiff.Long(entry + 8);
    if (tag == 282) {
      has_x = true;
      x_offset = value;
    } else if (tag == 283) {
      has_y = true;
      y_offset = value;
    } else if (tag == 296) {
      unit = value;
    }
  }
  // Both resolutions are read only when both tags were found.
  if (has_x && has_y) {
    result.x = ReadResolution(tiff, x_offset, unit);
    result.y = ReadResolution(tiff, y_offset, unit);
  }
  return result;
}

}  // namespace kestrane
