/*
 * Implements the stream base's size and string helpers on top of Read, Write and Seek. Also
 * implements a memory stream over a byte buffer whose position may lie past its end.
 */
#include "engine/stream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace kestrane {

int64_t TStream::Size() {
  // Restores the position after measuring. If reading the position fails, the stream is left at
  // the end, and a failed seek to the end returns -1.
  const int64_t here = Seek(0, SeekOrigin::Current);
  const int64_t end = Seek(0, SeekOrigin::End);
  if (here >= 0) Seek(here, SeekOrigin::Begin);
  return end;
}

bool TStream::WriteString(const std::string& text) {
  if (text.empty()) return true;
  // True only when every byte was written.
  return Write(text.data(), static_cast<int64_t>(text.size())) == static_cast<int64_t>(text.size());
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  // A position at or past the end reads nothing.
  if (count <= 0 || position_ >= static_cast<int64_t>(data_.size())) return 0;
  const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(data_.size()) - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  const size_t end = static_cast<size_t>(position_ + count);
  if (end > data_.size()) {
    // Capacity grows to at least double, so repeated appends copy the data in amortized constant
    // time.
    if (end > data_.capacity()) data_.reserve(std::max(end, data_.capacity() * 2));
    // A write past the end zero-fills the gap: with size 10 and position 20, writing 5 bytes gives
    // size 25 with bytes 10..19 zero.
    data_.resize(end);
  }
  std::memcpy(data_.data() + position_, buffer, static_cast<size_t>(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  int64_t base = 0;
  if (origin == SeekOrigin::Current) base = position_;
  if (origin == SeekOrigin::End) base = static_cast<int64_t>(data_.size());
  const int64_t target = base + offset;
  // A target before the start fails and leaves the position unchanged; a target past the end is
  // allowed.
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw std::invalid_argument("negative stream size");
  data_.resize(static_cast<size_t>(size));
  // Keeps the position within the new size.
  if (position_ > size) position_ = size;
}

}  // namespace kestrane
