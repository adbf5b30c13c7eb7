#include "imaging/raster/jpeg_data_end.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imaging/raster/jpeg_markers.h"

namespace kestrane {

namespace {

using namespace jpeg_marker;  // the marker codes

uint8_t ByteAt(const std::string& data, size_t at) { return static_cast<uint8_t>(data[at]); }

// Markers without a length and a segment: restarts (D0 to D7) inside compressed data, and TEM.
bool StandsAlone(uint8_t code) { return code == kTemporary || (code >= 0xD0 && code <= 0xD7); }

// The segments decoders read behind the first scan: tables, scan headers, restart intervals,
// the number of lines, application segments and comments. Any other code they refuse: a start
// of image or a frame header, which begin another picture, and the codes they do not know
// (02 to BF, C8, DE, DF, F0 to FD).
bool ReadBehindFirstScan(uint8_t code) {
  switch (code) {
    case kHuffmanTables:
    case kArithmeticConditioning:
    case kQuantisationTables:
    case kNumberOfLines:
    case kRestartInterval:
    case kStartOfScan:
    case kComment: return true;
    default: return code >= 0xE0 && code <= 0xEF;
  }
}

// Whether a segment's length (which counts its own two bytes) can hold what decoders read from it:
// a scan header exactly its 1 to 4 components of 2 bytes behind 6 bytes, a restart interval 2
// bytes, tables and arithmetic conditioning values at least the length field (whether their body
// holds whole tables is read with them). Decoders refuse a segment of another length; they skip
// the others whatever their length, one below 2 as a segment without a body. The segment lies in
// the data, from the length field at `at` on.
bool HoldsItsContent(const std::string& data, size_t at, uint8_t code, size_t length) {
  switch (code) {
    case kStartOfScan: {
      if (length < 6) return false;
      const size_t components = ByteAt(data, at + 2);
      return components >= 1 && components <= 4 && length == 6 + 2 * components;
    }
    case kRestartInterval: return length == 4;
    case kHuffmanTables:
    case kQuantisationTables:
    case kArithmeticConditioning: return length >= 2;
    default: return true;
  }
}

}  // namespace

TJPEGDataEnd FindJPEGDataEnd(const std::string& data, size_t scan_data, TJPEGDecoderState decoder) {
  const size_t size = data.size();
  // Where the data can be closed in front of a segment: behind the last segment other than a
  // scan header, as long as nothing but markers follow it (decoders warn of other bytes there),
  // and otherwise where the segment's marker begins.
  size_t behind_segment = std::string::npos;
  // Behind the segment after which stray bytes first stood, since the last scan's data: the
  // data are closed there rather than behind a later segment, which would keep them.
  size_t stray_from = std::string::npos;
  // Compressed data, or what lies between a segment and the next marker, go on up to the next
  // FF byte: decoders take everything else there as data (or skip it as garbage). One or more
  // FF fill bytes may stand in front of a marker code.
  for (size_t at = scan_data; at < size;) {
    const void* found = std::memchr(data.data() + at, kPrefix, size - at);
    if (!found) break;
    const size_t marker = static_cast<size_t>(static_cast<const char*>(found) - data.data());
    size_t code_at = marker + 1;
    while (code_at < size && ByteAt(data, code_at) == kPrefix) ++code_at;
    if (code_at == size) break;
    const uint8_t code = ByteAt(data, code_at);
    at = code_at + 1;
    if (behind_segment < marker) stray_from = std::min(stray_from, behind_segment);
    const size_t close = std::min({stray_from, behind_segment, marker});
    if (code == kStuffedZero) continue;
    if (StandsAlone(code)) {
      if (behind_segment == marker) behind_segment = at;
      continue;
    }
    if (code == kEndOfImage) return {true, at};
    if (!ReadBehindFirstScan(code)) return {false, close, true};
    // A segment: its 16-bit length counts itself and the body, which must lie in the data. A
    // length below 2 is taken, as decoders take it in a segment they skip, for no body.
    if (size - at < 2) return {false, close};
    const size_t length = static_cast<size_t>(ByteAt(data, at)) << 8 | ByteAt(data, at + 1);
    const size_t extent = std::max<size_t>(length, 2);
    if (extent > size - at) return {false, close};
    if (!HoldsItsContent(data, at, code, length) || !decoder.ReadSegment(code, data, at + 2, extent - 2))
      return {false, close, true};
    at += extent;
    behind_segment = code == kStartOfScan ? std::string::npos : at;
    if (code == kStartOfScan) stray_from = std::string::npos;
  }
  // Data that end between segments keep no stray bytes behind the last of them either (fill
  // bytes alone may stand there).
  if (behind_segment < size && data.find_first_not_of(static_cast<char>(kPrefix), behind_segment) != std::string::npos)
    stray_from = std::min(stray_from, behind_segment);
  return {false, std::min(stray_from, size)};
}

}  // namespace kestrane
