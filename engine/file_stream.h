// A file stream over an operating-system handle, opened by UTF-8 name or over a handle opened
// elsewhere. A failed open does not raise: the stream keeps the invalid handle, reads and
// writes transfer 0 bytes and Seek answers -1. Every file the engine and the first pass read or
// write goes through it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/stream.h"
#include "platform/file_system.h"

namespace kestrane {

// Mode that creates or truncates the file for reading and writing.
constexpr uint32_t kFileCreateMode = 0xFFFF;
// Mode that opens the file for reading and lets others read it too.
constexpr uint32_t kFileReadShared = 0x20;

class TFileStream : public TStream {
 public:
  // Closes the handle at the end unless `owns_handle` is false (a handle that another object,
  // such as the atomic file writer, closes).
  explicit TFileStream(platform::FileHandle handle, bool owns_handle = true)
      : handle_(handle), owns_handle_(owns_handle) {}
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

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

// Opens an existing regular file by UTF-8 name. Bits 0-1 of mode give the access (0 read,
// 1 write, 2 read and write, 3 invalid), bits 4-7 the sharing (0 to 4, not enforced here; 5 and
// above invalid). An invalid mode or a name that names no file (IsUsableFileName) gives the
// invalid handle.
platform::FileHandle FileOpen(const std::string& name, uint32_t mode);
// Creates or truncates the file for reading and writing.
platform::FileHandle FileCreate(const std::string& name);
// A stream over FileCreate for kFileCreateMode, else over FileOpen.
std::unique_ptr<TFileStream> OpenFileStream(const std::string& name, uint32_t mode);

}  // namespace kestrane
