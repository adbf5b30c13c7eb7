/*
 * Keeps what a decoder has learned from the frame header and the segments read so far, and answers
 * whether each later segment would be refused. ReadFrame comes first: it resets the component list
 * and the progressive flag that StartScan and CodesWith read. Table segments mark each Huffman
 * slot usable or broken and each quantisation slot defined, and a scan header checks the tables
 * its components name only when it starts.
 */
#include "imaging/raster/jpeg_decoder_state.h"

#include "imaging/raster/jpeg_markers.h"

namespace kestrane {

namespace {

using namespace jpeg_marker;  // the marker codes

// Table indices 0 to 3; a higher index in a table or a selector is refused.
constexpr size_t kTableSlots = 4;
constexpr uint32_t kMostBlocksInScan = 10;  // blocks of one MCU of an interleaved scan
constexpr uint32_t kLastCoefficient = 63;
constexpr uint32_t kMostPointTransform = 13;

uint8_t ByteAt(const std::string& data, size_t at) { return static_cast<uint8_t>(data[at]); }

// Whether the 16 code counts at `counts` and the `values` behind them make a table decoders
// build: codes of each length, counted on from the shorter ones, leave at least the code of all
// ones unused; a DC table codes differences of at most 15 bits.
bool HuffmanTableUsable(const std::string& data, size_t counts, size_t values, bool dc) {
  // Counts the codes of each length as the shorter ones lengthened by a bit plus the new ones: 1
  // code of length 1 and 1 of length 2 give 1, then 2 * 1 + 1 = 3, below 4, which leaves the code
  // 11 free; 2 codes of length 2 there would give 4 and fail.
  uint32_t codes = 0;
  for (uint32_t length = 1; length <= 16; ++length) {
    codes = 2 * codes + ByteAt(data, counts + length - 1);
    if (codes >= uint32_t{1} << length) return false;
  }
  for (size_t i = 0; dc && i < values; ++i)
    if (ByteAt(data, counts + 16 + i) > 15) return false;
  return true;
}

// Arithmetic conditioning values: pairs of a table index below 32 and a value, where a DC
// table's (index below 16) lower bound, in the low four bits, is at most its upper bound.
bool ConditioningValid(const std::string& data, size_t body, size_t size) {
  if (size % 2 != 0) return false;
  for (size_t at = body; at < body + size; at += 2) {
    const uint8_t index = ByteAt(data, at), value = ByteAt(data, at + 1);
    // A value of 0x21 passes (lower bound 1, upper bound 2); 0x12 fails.
    if (index >= 32 || (index < 16 && (value & 0x0F) > value >> 4)) return false;
  }
  return true;
}

}  // namespace

void TJPEGDecoderState::ReadFrame(const std::string& data, uint8_t marker, size_t body, size_t size) {
  progressive_ = marker == kProgressiveFrame;
  // Reset first, so that a header too short to hold its count leaves no components.
  component_count_ = 0;
  if (size < 6) return;
  const size_t count = ByteAt(data, body + 5);
  // At most four components are kept, each only while its three bytes lie in the body.
  for (size_t i = 0; i < count && i < components_.size() && 6 + 3 * (i + 1) <= size; ++i) {
    const size_t at = body + 6 + 3 * i;
    const uint8_t sampling = ByteAt(data, at + 1);
    // A sampling byte of 0x22 gives 2 * 2 = 4 blocks.
    components_[i] = {ByteAt(data, at), static_cast<uint8_t>((sampling >> 4) * (sampling & 0x0F)), ByteAt(data, at + 2),
                      false};
    component_count_ = i + 1;
  }
}

bool TJPEGDecoderState::ReadSegment(uint8_t marker, const std::string& data, size_t body, size_t size) {
  switch (marker) {
    case kHuffmanTables: return ReadHuffmanTables(data, body, size);
    case kQuantisationTables: return ReadQuantisationTables(data, body, size);
    case kArithmeticConditioning: return ConditioningValid(data, body, size);
    case kStartOfScan: return StartScan(data, body, size);
    default: return true;
  }
}

bool TJPEGDecoderState::ReadHuffmanTables(const std::string& data, size_t body, size_t size) {
  // A remainder of 1 to 16 bytes cannot hold a table; the loop then ends with size not 0 and the
  // segment is refused.
  while (size > 16) {
    const uint8_t index = ByteAt(data, body);
    size_t values = 0;
    for (size_t i = 1; i <= 16; ++i) values += ByteAt(data, body + i);
    if (values > 256 || 17 + values > size) return false;
    const size_t table_class = index >> 4, slot = index & 0x0F;
    if (table_class > 1 || slot >= kTableSlots) return false;
    // A broken table is recorded, not refused: StartScan refuses it only when a scan codes with
    // it.
    huffman_[table_class][slot] =
        HuffmanTableUsable(data, body + 1, values, table_class == 0) ? THuffmanTable::kUsable : THuffmanTable::kBroken;
    body += 17 + values, size -= 17 + values;
  }
  return size == 0;
}

bool TJPEGDecoderState::ReadQuantisationTables(const std::string& data, size_t body, size_t size) {
  while (size > 0) {
    const uint8_t precision_and_index = ByteAt(data, body);
    // A precision nibble that is not 0 gives 1 + 128 = 129 bytes, a nibble of 0 gives 1 + 64 = 65.
    const size_t table = 1 + ((precision_and_index >> 4) != 0 ? 128 : 64);
    const size_t slot = precision_and_index & 0x0F;
    if (table > size || slot >= kTableSlots) return false;
    quantisation_defined_[slot] = true;
    body += table, size -= table;
  }
  return true;
}

bool TJPEGDecoderState::StartScan(const std::string& data, size_t body, size_t size) {
  // Runs only at the first scan; started_ is set even when this header is refused below.
  if (!started_ && !progressive_) {
    for (auto& tables : huffman_)
      for (size_t slot = 0; slot < 2; ++slot)
        if (tables[slot] == THuffmanTable::kMissing) tables[slot] = THuffmanTable::kUsable;
  }
  started_ = true;
  if (size < 1) return false;
  const uint32_t count = ByteAt(data, body);
  // Three components need 1 + 6 + 3 = 10 bytes: the count, an id and a selector byte for each
  // component, then Ss, Se and the approximation byte.
  if (count < 1 || count > 4 || size != 1 + 2 * size_t{count} + 3) return false;
  const size_t parameters = body + 1 + 2 * size_t{count};
  const uint32_t start = ByteAt(data, parameters), end = ByteAt(data, parameters + 1);
  const uint32_t approximation = ByteAt(data, parameters + 2);
  if (progressive_ && !TakesProgression(count, start, end, approximation)) return false;
  // Decoders match the i-th component of a scan with a frame component from the i-th on, and
  // refuse one named twice.
  std::array<bool, 4> in_scan{};
  uint32_t blocks = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t id = ByteAt(data, body + 1 + 2 * i);
    size_t frame_index = i;
    while (frame_index < component_count_ && components_[frame_index].id != id) ++frame_index;
    if (frame_index == component_count_ || in_scan[frame_index]) return false;
    in_scan[frame_index] = true;
    TComponent& component = components_[frame_index];
    blocks += component.blocks;
    // A component's quantisation slot is checked only at its first scan; later scans use the copy
    // taken then.
    if (!component.quantisation_taken) {
      if (component.quantisation >= kTableSlots || !quantisation_defined_[component.quantisation]) return false;
      component.quantisation_taken = true;
    }
    if (!CodesWith(ByteAt(data, body + 2 + 2 * i), start, approximation)) return false;
  }
  // A scan of a single component is not held to the 10 blocks.
  return count == 1 || blocks <= kMostBlocksInScan;
}

bool TJPEGDecoderState::TakesProgression(uint32_t components, uint32_t start, uint32_t end,
                                         uint32_t approximation) const {
  if (start == 0 ? end != 0 : (start > end || end > kLastCoefficient || components != 1)) return false;
  const uint32_t high = approximation >> 4, low = approximation & 0x0F;
  if (high != 0 && low != high - 1) return false;
  return low <= kMostPointTransform;
}

bool TJPEGDecoderState::CodesWith(uint32_t tables, uint32_t start, uint32_t approximation) const {
  // Missing and broken slots both fail this check.
  auto usable = [&](size_t table_class, uint32_t slot) {
    return slot < kTableSlots && huffman_[table_class][slot] == THuffmanTable::kUsable;
  };
  const uint32_t dc = tables >> 4, ac = tables & 0x0F;
  if (!progressive_) return usable(0, dc) && usable(1, ac);
  if (start == 0) return approximation >> 4 != 0 || usable(0, dc);
  return usable(1, ac);
}

}  // namespace kestrane
