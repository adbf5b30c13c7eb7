// LZW decoder for the LZWDecode filter, TIFF strips and GIF images.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "codecs/decode_limits.h"

namespace kestrane {

// Decodes one LZW-compressed byte string per call. The options are set directly after
// construction; each call starts from a fresh table, so one object can decode any number of
// strips.
//
// Codes start at first_width bits (clear code 2^(first_width-1), end-of-data code one above)
// and grow to at most 12 bits; with early_change the width grows one code earlier. Once the table
// holds all 4,096 entries it stays as it is until the next clear code. Decoding never fails:
// a code without a string adds nothing, a code beyond the next free slot is taken as the one
// being defined, and data that ends without an end-of-data code decodes the zero bits at its
// end (and, unless codes_past_end is off, up to two more zero bytes) as further codes.
class TPDFLZWDecompressor {
 public:
  TPDFLZWDecompressor() = default;

  // The decoded bytes, at most maxOutput of them (a non-positive cap or one beyond
  // kMaxDecodedSize means kMaxDecodedSize): decoding stops when the cap is reached.
  std::string Decompress(std::string_view data, int64_t maxOutput = kMaxDecodedSize);
  // The same into `output`, whose content it replaces and whose room it keeps: strips decoded
  // one after another into one string take their memory once.
  void DecompressInto(std::string_view data, std::string& output, int64_t maxOutput = kMaxDecodedSize);

  bool most_significant_first = true;  // false: codes are packed from the low bit of each byte up
  bool early_change = false;
  int first_width = 9;  // 2 to 12; other values are taken as the nearest of these
  // Off: a code that does not lie wholly inside the data ends it, so that data cut short
  // decode no more than their own bits hold.
  bool codes_past_end = true;
  // Bytes the caller expects (0: unknown): room for them, at most the cap, is taken at once, so
  // that a large output is not copied as it grows.
  int64_t expected_output = 0;

 private:
  static constexpr int kTableSize = 4096;
  static constexpr int kMaxWidth = 12;
  // A slot that holds the empty string: what a first code beyond the defined slots decodes to.
  static constexpr int kEmptySlot = kTableSize;

  // Where a slot's string lies in strings_. 32 bits suffice: strings_ never holds more than
  // about twice the output, which is capped at kMaxDecodedSize.
  struct Slot {
    uint32_t offset;
    uint32_t length;
  };

  void InitTable(std::string_view data);
  int ReadCode();
  int ReadCodeMSB();
  int ReadCodeLSB();
  void SetWidth(int width);
  // Makes the slot hold the string of slot `from` followed by the first byte of slot `first_of`
  // (nothing more when that one is empty).
  void Define(int slot, int from, int first_of);
  // After a clear code only the single-byte slots and the previous code's string are read
  // again: the latter moves down behind the single bytes and the rest of strings_ is dropped.
  void KeepOnly(int previous);
  std::string_view StringOf(int slot) const {
    return {strings_.data() + table_[slot].offset, table_[slot].length};
  }
  // Appends s (or as much of it as the cap allows); false once the output is full.
  bool AppendOutput(std::string_view s);

  const uint8_t* input_ = nullptr;
  int64_t input_length_ = 0;  // bytes of real data; reading treats three more zero bytes as present
  int64_t byte_pos_ = 0;      // 0-based index of the byte that holds the next code's first bit
  int bit_offset_ = 0;        // bits of that byte already consumed, 0 to 7
  int first_width_ = 9;
  int width_ = 9;
  uint32_t mask_ = 0;
  int threshold_ = 0;        // filling this slot makes the width grow
  int clear_code_ = 256;
  int end_code_ = 257;
  int next_slot_ = 258;  // kTableSize once the table is full
  int64_t cap_ = 0;
  std::string output_;
  // The strings of the slots, one after another: the single bytes of the slots up to the
  // end-of-data code first, then each string as it was defined. Only the single-byte slots and
  // the slots defined since the last clear code are valid (and the empty slot).
  std::string strings_;
  Slot table_[kTableSize + 1];
};

}  // namespace kestrane
