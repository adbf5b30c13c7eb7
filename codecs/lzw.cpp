#include "codecs/lzw.h"

#include <algorithm>

namespace kestrane {

void TPDFLZWDecompressor::SetWidth(int width) {
  width_ = width;
  mask_ = (1u << width_) - 1;
  threshold_ = (1 << width_) - (EarlyChange ? 2 : 1);
}

void TPDFLZWDecompressor::InitTable(const std::string& data) {
  input_ = reinterpret_cast<const uint8_t*>(data.data());
  inputLength_ = static_cast<int64_t>(data.size());
  bytePos_ = 0;
  bitOffset_ = 0;
  firstWidth_ = std::clamp(FirstWidth, 2, kMaxWidth);
  SetWidth(firstWidth_);
  clearCode_ = 1 << (firstWidth_ - 1);
  endCode_ = clearCode_ + 1;
  nextSlot_ = clearCode_ + 2;
  output_.clear();
  for (int k = 0; k < kTableSize; ++k) {
    if (k <= endCode_)
      table_[k].assign(1, static_cast<char>(k & 0xFF));
    else
      table_[k].clear();
  }
}

int TPDFLZWDecompressor::ReadCode() {
  const int code = MostSignificantFirst ? ReadCodeMSB() : ReadCodeLSB();
  if (code == endCode_) return code;
  bitOffset_ += width_;
  bytePos_ += bitOffset_ >> 3;
  bitOffset_ &= 7;
  return code;
}

// The input as if it were followed by zero bytes.
#define KESTRANE_LZW_BYTE(i) (static_cast<uint32_t>((i) < inputLength_ ? input_[(i)] : 0))

int TPDFLZWDecompressor::ReadCodeMSB() {
  // Codes may start in the real data or the first zero byte after it.
  if (bytePos_ >= inputLength_ + 1) return endCode_;
  const uint32_t bits = (KESTRANE_LZW_BYTE(bytePos_) << 16) | (KESTRANE_LZW_BYTE(bytePos_ + 1) << 8) |
                        KESTRANE_LZW_BYTE(bytePos_ + 2);
  return static_cast<int>((bits >> (24 - bitOffset_ - width_)) & mask_);
}

int TPDFLZWDecompressor::ReadCodeLSB() {
  // Codes may start in the real data or the first two zero bytes after it.
  if (bytePos_ >= inputLength_ + 2) return endCode_;
  const uint32_t bits = KESTRANE_LZW_BYTE(bytePos_) | (KESTRANE_LZW_BYTE(bytePos_ + 1) << 8) |
                        (KESTRANE_LZW_BYTE(bytePos_ + 2) << 16);
  return static_cast<int>((bits >> bitOffset_) & mask_);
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
  if (ExpectedOutput > 0) output_.reserve(static_cast<size_t>(std::min(ExpectedOutput, cap_)));
  InitTable(data);
  // The first code (after any clear codes) only yields its string; an end-of-data code there
  // ends the data, which is then empty.
  int code = ReadCode();
  while (code == clearCode_) code = ReadCode();
  // The slot that holds the string the previous code decoded to.
  int previous = code;
  bool room = code != endCode_ && AppendOutput(table_[code]);
  while (room) {
    code = ReadCode();
    if (code == endCode_) break;
    if (code == clearCode_) {
      // The first code after a clear fills the end-of-data slot, which no code reads, so the
      // codes after it define clear + 2 onwards again.
      SetWidth(firstWidth_);
      nextSlot_ = endCode_;
      continue;
    }
    const std::string& prior = table_[previous];
    if (code < nextSlot_) {
      const std::string& current = table_[code];
      room = AppendOutput(current);
      if (!current.empty() && nextSlot_ < kTableSize) {
        std::string& slot = table_[nextSlot_];
        slot.assign(prior);
        slot.push_back(current[0]);
      } else if (nextSlot_ < kTableSize) {
        table_[nextSlot_].clear();  // no string to define: the slot stays without one
      }
      previous = code;
    } else {
      // The string being defined by this very code: the previous string and its first byte.
      // A code beyond the next slot (corrupt data) is taken the same way; either way the string
      // lives in the next slot from now on.
      std::string defined = prior;
      if (!defined.empty()) defined.push_back(defined[0]);
      room = AppendOutput(defined);
      table_[nextSlot_] = std::move(defined);
      previous = nextSlot_;
    }
    if (nextSlot_ < kTableSize) {
      if (nextSlot_ >= threshold_ && width_ < kMaxWidth) SetWidth(width_ + 1);
      ++nextSlot_;  // reaching kTableSize freezes the table until the next clear code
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
