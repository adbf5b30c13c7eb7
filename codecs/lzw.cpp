#include "codecs/lzw.h"

#include <algorithm>
#include <cstring>

namespace kestrane {

void TPDFLZWDecompressor::SetWidth(int width) {
  width_ = width;
  mask_ = (1u << width_) - 1;
  threshold_ = (1 << width_) - (early_change ? 2 : 1);
}

void TPDFLZWDecompressor::InitTable(std::string_view data) {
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
  strings_.clear();
  for (int k = 0; k <= end_code_; ++k) {
    strings_.push_back(static_cast<char>(k & 0xFF));
    table_[k] = {static_cast<uint32_t>(k), 1};
  }
  table_[kEmptySlot] = {0, 0};
}

void TPDFLZWDecompressor::Define(int slot, int from, int first_of) {
  const Slot prior = table_[from];
  const bool extra = table_[first_of].length > 0;
  const char first = extra ? strings_[table_[first_of].offset] : '\0';
  const size_t at = strings_.size();
  // Room first, so that the copy below reads from the buffer it writes to.
  strings_.reserve(at + prior.length + 1);
  strings_.append(strings_.data() + prior.offset, prior.length);
  if (extra) strings_.push_back(first);
  table_[slot] = {static_cast<uint32_t>(at), static_cast<uint32_t>(strings_.size() - at)};
}

void TPDFLZWDecompressor::KeepOnly(int previous) {
  const size_t singles = static_cast<size_t>(end_code_) + 1;
  Slot& kept = table_[previous];
  if (kept.offset >= singles) {
    std::memmove(strings_.data() + singles, strings_.data() + kept.offset, kept.length);
    kept.offset = static_cast<uint32_t>(singles);
    strings_.resize(singles + kept.length);
  } else {
    strings_.resize(singles);
  }
}

int TPDFLZWDecompressor::ReadCode() {
  if (!codes_past_end && byte_pos_ * 8 + bit_offset_ + width_ > input_length_ * 8) return end_code_;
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

bool TPDFLZWDecompressor::AppendOutput(std::string_view s) {
  const int64_t room = cap_ - static_cast<int64_t>(output_.size());
  if (static_cast<int64_t>(s.size()) >= room) {
    output_.append(s.substr(0, static_cast<size_t>(room)));
    return false;
  }
  output_.append(s);
  return true;
}

std::string TPDFLZWDecompressor::Decompress(std::string_view data, int64_t maxOutput) {
  std::string result;
  DecompressInto(data, result, maxOutput);
  return result;
}

void TPDFLZWDecompressor::DecompressInto(std::string_view data, std::string& output, int64_t maxOutput) {
  cap_ = EffectiveDecodeCap(maxOutput);
  output_.swap(output);
  output_.clear();
  if (expected_output > 0) output_.reserve(static_cast<size_t>(std::min(expected_output, cap_)));
  InitTable(data);
  // The first code (after any clear codes) only yields its string; an end-of-data code there
  // ends the data, which is then empty, and a code beyond the defined slots yields nothing.
  int code = ReadCode();
  while (code == clear_code_) code = ReadCode();
  // The slot that holds the string the previous code decoded to.
  int previous = code < next_slot_ ? code : kEmptySlot;
  bool room = code != end_code_ && AppendOutput(StringOf(previous));
  while (room) {
    code = ReadCode();
    if (code == end_code_) break;
    if (code == clear_code_) {
      // The first code after a clear fills the end-of-data slot, which no code reads, so the
      // codes after it define clear + 2 onwards again.
      SetWidth(first_width_);
      next_slot_ = end_code_;
      KeepOnly(previous);
      continue;
    }
    if (code < next_slot_) {
      room = AppendOutput(StringOf(code));
      if (next_slot_ < kTableSize) {
        if (table_[code].length > 0)
          Define(next_slot_, previous, code);
        else
          table_[next_slot_] = {0, 0};  // no string to define: the slot stays without one
      }
      previous = code;
    } else {
      // The string being defined by this very code: the previous string and its first byte.
      // A code beyond the next slot (corrupt data) is taken the same way; either way the string
      // lives in the next slot from now on.
      Define(next_slot_, previous, previous);
      room = AppendOutput(StringOf(next_slot_));
      previous = next_slot_;
    }
    if (next_slot_ < kTableSize) {
      if (next_slot_ >= threshold_ && width_ < kMaxWidth) SetWidth(width_ + 1);
      ++next_slot_;  // reaching kTableSize freezes the table until the next clear code
    }
  }
  output.swap(output_);
  strings_.clear();  // its room stays for the next strip
  input_ = nullptr;
}

}  // namespace kestrane
