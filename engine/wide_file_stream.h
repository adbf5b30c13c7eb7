// A file stream opened by UTF-16 name, or over a handle opened elsewhere. A failed open does not
// raise: the stream keeps the invalid handle, reads and writes transfer 0 bytes and Seek
// answers -1. Every file the engine and the first pass read or write goes through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/stream.h"
#include "platform/file_system.h"

namespace kestrane {

// Mode that creates or truncates the file for reading and writing.
constexpr uint32_t kWideFileCreateMode = 0xFFFF;

class TWideFileStream : public TStream {
 public:
  // Closes the handle at the end unless `owns_handle` is false (a handle that another object,
  // such as the atomic file writer, closes).
  explicit TWideFileStream(platform::FileHandle handle, bool owns_handle = true)
      : handle_(handle), owns_handle_(owns_handle) {}
  ~TWideFileStream() override;
  TWideFileStream(const TWideFileStream&) = delete;
  TWideFileStream& operator=(const TWideFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  // Moves to size and ends the file there; raises EOSError when the system refuses.
  void SetSize(int64_t size) override;

  platform::FileHandle Handle() const { return handle_; }
  bool IsOpen() const { return handle_ != platform::kInvalidHandle; }

 private:
  platform::FileHandle handle_;
  bool owns_handle_;
};

// Opens an existing regular file. Bits 0-1 of mode give the access (0 read, 1 write, 2 read
// and write, 3 invalid), bits 4-7 the sharing (0 to 4, not enforced here; 5 and above
// invalid). An invalid mode or name gives the invalid handle.
platform::FileHandle WideFileOpen(const std::u16string& name, uint32_t mode);
// Creates or truncates the file for reading and writing.
platform::FileHandle WideFileCreate(const std::u16string& name);
// A stream over WideFileCreate for mode 0xFFFF, else over WideFileOpen.
std::unique_ptr<TWideFileStream> OpenWideFileStream(const std::u16string& name,
                                                            uint32_t mode);

}  // namespace kestrane
