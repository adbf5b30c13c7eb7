// LZW decoder for the LZWDecode filter, TIFF strips and GIF images.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "codecs/decode_limits.h"

namespace kestrane {

// Decodes one LZW-compressed byte string per call. The options are set directly after
// construction; each call starts from a fresh table, so one object can decode any number of
// strips.
//
// Codes start at FirstWidth bits (clear code 2^(FirstWidth-1), end-of-data code one above)
// and grow to at most 12 bits; with EarlyChange the width grows one code earlier. Once the table
// holds all 4,096 entries it stays as it is until the next clear code. Decoding never fails:
// a code without a string adds nothing, a code beyond the next free slot is taken as the one
// being defined, and data that ends without an end-of-data code decodes the zero bits at its
// end (and up to two more zero bytes) as further codes.
class TPDFLZWDecompressor {
 public:
  TPDFLZWDecompressor() = default;

  // The decoded bytes, at most maxOutput of them (a non-positive cap or one beyond
  // kMaxDecodedSize means kMaxDecodedSize): decoding stops when the cap is reached.
  std::string Decompress(const std::string& data, int64_t maxOutput = kMaxDecodedSize);

  bool most_significant_first = true;  // false: codes are packed from the low bit of each byte up
  bool early_change = false;
  int first_width = 9;  // 2 to 12; other values are taken as the nearest of these
  // Bytes the caller expects (0: unknown): room for them, at most the cap, is taken at once, so
  // that a large output is not copied as it grows.
  int64_t expected_output = 0;

 private:
  static constexpr int kTableSize = 4096;
  static constexpr int kMaxWidth = 12;

  void InitTable(const std::string& data);
  int ReadCode();
  int ReadCodeMSB();
  int ReadCodeLSB();
  void SetWidth(int width);
  // Appends s (or as much of it as the cap allows); false once the output is full.
  bool AppendOutput(const std::string& s);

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
  std::array<std::string, kTableSize> table_;
};

}  // namespace kestrane
