#include "imaging/raster/jpeg_data_end.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kestrane {

namespace {

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStuffedZero = 0x00;  // FF 00 stands for an FF byte of compressed data
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kTemporary = 0x01;

uint8_t ByteAt(const std::string& data, size_t at) { return static_cast<uint8_t>(data[at]); }

// Markers without a length and a segment: restarts (D0 to D7) inside compressed data, TEM, and
// a stray start-of-image, which decoders refuse on their own.
bool StandsAlone(uint8_t code) {
  return code == kTemporary || code == kStartOfImage || (code >= 0xD0 && code <= 0xD7);
}

}  // namespace

TJPEGDataEnd FindJPEGDataEnd(const std::string& data, size_t scan_data) {
  const size_t size = data.size();
  // Compressed data, or what lies between a segment and the next marker, go on up to the next
  // FF byte: decoders take everything else there as data (or skip it as garbage). One or more
  // FF fill bytes may stand in front of a marker code.
  for (size_t at = scan_data; at < size;) {
    const void* found = std::memchr(data.data() + at, kMarkerPrefix, size - at);
    if (!found) break;
    const size_t marker = static_cast<size_t>(static_cast<const char*>(found) - data.data());
    size_t code_at = marker + 1;
    while (code_at < size && ByteAt(data, code_at) == kMarkerPrefix) ++code_at;
    if (code_at == size) break;
    const uint8_t code = ByteAt(data, code_at);
    at = code_at + 1;
    if (code == kStuffedZero || StandsAlone(code)) continue;
    if (code == kEndOfImage) return {true, at};
    // A segment: its 16-bit length counts itself and the body, which must lie in the data. A
    // length below 2 is taken, as decoders take it, for a segment without a body.
    if (size - at < 2) return {false, marker};
    const size_t length = std::max<size_t>(static_cast<size_t>(ByteAt(data, at)) << 8 | ByteAt(data, at + 1), 2);
    if (length > size - at) return {false, marker};
    at += length;
  }
  return {false, size};
}

}  // namespace kestrane
