// Byte streams: the abstract stream the engine reads and writes through, and a memory stream.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

enum class SeekOrigin { Begin, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;
  // Transfer up to count bytes; the answer is the number transferred (0 on failure).
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // Move the position; answers the new position, or -1 on failure.
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual void SetSize(int64_t size) = 0;

  int64_t Position() { return Seek(0, SeekOrigin::Current); }
  int64_t Size();
  // Writes the whole text; false when fewer bytes were transferred.
  bool WriteString(const std::string& text);
};

// A stream over a growable byte string held in memory.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const std::string& Data() const { return data_; }
  std::string TakeData() { position_ = 0; return std::move(data_); }

 private:
  std::string data_;
  int64_t position_ = 0;
};

}  // namespace kestrane
