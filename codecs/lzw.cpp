#include "codecs/lzw.h"

#include <algorithm>

namespace kestrane {

void TPDFLZWDecompressor::SetWidth(int width) {
  width_ = width;
  mask_ = (1u << width_) - 1;
  threshold_ = (1 << width_) - (early_change ? 2 : 1);
}

void TPDFLZWDecompressor::InitTable(const std::string& data) {
  input_ = reinterpret_cast<const uint8_t*>(data.data());
  input_length_ = static_cast<int64_t>(data.size());
  byte_pos_ = 0;
  bit_offset_ = 0;
  first_width_ = std::clamp(first_width, 2, kMaxWidth);
  SetWidth(first_width_);
  clear_code_ = 1 << (first_width_ - 1);
  end_code_ = clear_code_ + 1;
  next_slot_ = clear_code_ + 2;
  output_.clear();
  for (int k = 0; k < kTableSize; ++k) {
    if (k <= end_code_)
      table_[k].assign(1, static_cast<char>(k & 0xFF));
    else
      table_[k].clear();
  }
}

int TPDFLZWDecompressor::ReadCode() {
  const int code = most_significant_first ? ReadCodeMSB() : ReadCodeLSB();
  if (code == end_code_) return code;
  bit_offset_ += width_;
  byte_pos_ += bit_offset_ >> 3;
  bit_offset_ &= 7;
  return code;
}

// The input as if it were followed by zero bytes.
#define KESTRANE_LZW_BYTE(i) (static_cast<uint32_t>((i) < input_length_ ? input_[(i)] : 0))

int TPDFLZWDecompressor::ReadCodeMSB() {
  // Codes may start in the real data or the first zero byte after it.
  if (byte_pos_ >= input_length_ + 1) return end_code_;
  const uint32_t bits =
      (KESTRANE_LZW_BYTE(byte_pos_) << 16) | (KESTRANE_LZW_BYTE(byte_pos_ + 1) << 8) | KESTRANE_LZW_BYTE(byte_pos_ + 2);
  return static_cast<int>((bits >> (24 - bit_offset_ - width_)) & mask_);
}

int TPDFLZWDecompressor::ReadCodeLSB() {
  // Codes may start in the real data or the first two zero bytes after it.
  if (byte_pos_ >= input_length_ + 2) return end_code_;
  const uint32_t bits =
      KESTRANE_LZW_BYTE(byte_pos_) | (KESTRANE_LZW_BYTE(byte_pos_ + 1) << 8) | (KESTRANE_LZW_BYTE(byte_pos_ + 2) << 16);
  return static_cast<int>((bits >> bit_offset_) & mask_);
}

#undef KESTRANE_LZW_BYTE

bool TPDFLZWDecompressor::AppendOutput(const std::string& s) {
  const int64_t room = cap_ - static_cast<int64_t>(output_.size());
  if (static_cast<int64_t>(s.size()) >= room) {
    output_.append(s, 0, static_cast<size_t>(room));
    return false;
  }
  output_.append(s);
  return true;
}

std::string TPDFLZWDecompressor::Decompress(const std::string& data, int64_t maxOutput) {
  cap_ = EffectiveDecodeCap(maxOutput);
  output_.clear();
  if (expected_output > 0) output_.reserve(static_cast<size_t>(std::min(expected_output, cap_)));
  InitTable(data);
  // The first code (after any clear codes) only yields its string; an end-of-data code there
  // ends the data, which is then empty.
  int code = ReadCode();
  while (code == clear_code_) code = ReadCode();
  // The slot that holds the string the previous code decoded to.
  int previous = code;
  bool room = code != end_code_ && AppendOutput(table_[code]);
  while (room) {
    code = ReadCode();
    if (code == end_code_) break;
    if (code == clear_code_) {
      // The first code after a clear fills the end-of-data slot, which no code reads, so the
      // codes after it define clear + 2 onwards again.
      SetWidth(first_width_);
      next_slot_ = end_code_;
      continue;
    }
    const std::string& prior = table_[previous];
    if (code < next_slot_) {
      const std::string& current = table_[code];
      room = AppendOutput(current);
      if (!current.empty() && next_slot_ < kTableSize) {
        std::string& slot = table_[next_slot_];
        slot.assign(prior);
        slot.push_back(current[0]);
      } else if (next_slot_ < kTableSize) {
        table_[next_slot_].clear();  // no string to define: the slot stays without one
      }
      previous = code;
    } else {
      // The string being defined by this very code: the previous string and its first byte.
      // A code beyond the next slot (corrupt data) is taken the same way; either way the string
      // lives in the next slot from now on.
      std::string defined = prior;
      if (!defined.empty()) defined.push_back(defined[0]);
      room = AppendOutput(defined);
      table_[next_slot_] = std::move(defined);
      previous = next_slot_;
    }
    if (next_slot_ < kTableSize) {
      if (next_slot_ >= threshold_ && width_ < kMaxWidth) SetWidth(width_ + 1);
      ++next_slot_;  // reaching kTableSize freezes the table until the next clear code
    }
  }
  std::string result;
  result.swap(output_);
  for (auto& s : table_) {
    s.clear();
    s.shrink_to_fit();
  }
  input_ = nullptr;
  return result;
}

}  // namespace kestrane
