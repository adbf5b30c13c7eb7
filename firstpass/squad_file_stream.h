// The first-pass writer's file stream, opened by UTF-16 file name, and its file test.
#pragma once

#include <cstdint>
#include <string>

#include "engine/pdf_errors.h"
#include "engine/stream.h"
#include "platform/file_system.h"

namespace kestrane::firstpass {

// A file that could not be created.
class EFCreateError : public EPdfError {
 public:
  explicit EFCreateError(const std::string& what) : EPdfError(what) {}
};

// Reads, writes and seeks go straight to an operating-system file handle.
class TSquadFileStream : public TStream {
 public:
  static constexpr uint16_t kCreate = 0xFFFF;     // created or truncated, read and write
  static constexpr uint16_t kReadShared = 0x20;   // must exist, read access

  // Mode kCreate raises EFCreateError when the file cannot be created. Any other mode opens
  // an existing file with the access of bits 0 to 1 (0 read, 1 write, 2 read and write; 3 is
  // refused); a failed open is not reported and leaves the stream without a file, so every
  // read delivers nothing. The sharing bits 4 to 7 have no counterpart here and are ignored.
  TSquadFileStream(const std::u16string& file_name, uint16_t mode);
  // Wraps a handle opened elsewhere; the stream closes it only when it owns it.
  TSquadFileStream(platform::FileHandle handle, bool owns_handle);
  ~TSquadFileStream() override;
  TSquadFileStream(const TSquadFileStream&) = delete;
  TSquadFileStream& operator=(const TSquadFileStream&) = delete;

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetSize(int64_t size) override;

  platform::FileHandle Handle() const { return handle_; }

 private:
  platform::FileHandle handle_ = platform::kInvalidHandle;
  bool owns_handle_ = true;
};

// True when the name (strict UTF-16, converted to UTF-8) names an existing regular file.
bool WideFileExists(const std::u16string& file_name);

}  // namespace kestrane::firstpass
