// Collects writes into large blocks before they reach a stream, and keeps the position that
// cross-reference offsets are taken from. A short write raises EOSError.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TBlockWriter {
 public:
  explicit TBlockWriter(TStream& stream) : stream_(stream), base_(std::max<int64_t>(stream.Position(), 0)) {}
  void Write(const std::string& text) {
    if (text.size() >= kBlock) {
      // Large texts (stream data) go out directly instead of through the block.
      Flush();
      if (!stream_.WriteString(text)) throw EOSError("short write");
      written_ += static_cast<int64_t>(text.size());
      return;
    }
    buffer_ += text;
    if (buffer_.size() >= kBlock) Flush();
  }
  int64_t Position() const { return base_ + written_ + static_cast<int64_t>(buffer_.size()); }
  void Flush() {
    if (buffer_.empty()) return;
    if (!stream_.WriteString(buffer_)) throw EOSError("short write");
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }

 private:
  static constexpr size_t kBlock = 1 << 20;
  TStream& stream_;
  int64_t base_;
  int64_t written_ = 0;
  std::string buffer_;
};

}  // namespace kestrane
