/*
 * Maps the TStream calls onto platform handle calls, and opens or creates files by name.
 * OpenFileStream picks FileCreate or FileOpen by mode and wraps whatever handle it gets, valid or
 * not. The destructor closes only handles the stream owns.
 */
#include "engine/file_stream.h"

#include "engine/errors.h"
#include "engine/file_functions.h"

namespace kestrane {

TFileStream::~TFileStream() {
  if (owns_handle_ && handle_ != platform::kInvalidHandle) platform::CloseFile(handle_);
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  const int64_t n = platform::ReadHandle(handle_, buffer, count);
  // A negative count from the system becomes 0 bytes, the same answer an unopened handle gives.
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  const int64_t n = platform::WriteHandle(handle_, buffer, count);
  return n < 0 ? 0 : n;
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  platform::FileOrigin o = platform::FileOrigin::Begin;
  if (origin == SeekOrigin::Current) o = platform::FileOrigin::Current;
  if (origin == SeekOrigin::End) o = platform::FileOrigin::End;
  return platform::SeekHandle(handle_, offset, o);
}

void TFileStream::SetSize(int64_t size) {
  // The seek comes first, so a successful call leaves the position at the new end. A negative
  // size, a seek landing elsewhere or a refused truncate all raise.
  if (size < 0 || Seek(size, SeekOrigin::Begin) != size ||
      !platform::TruncateHandle(handle_, size)) {
    throw EOSError("the file cannot be sized to " + std::to_string(size) + " bytes");
  }
}

platform::FileHandle FileOpen(const std::string& name, uint32_t mode) {
  const uint32_t access = mode & 3;
  const uint32_t sharing = (mode >> 4) & 0xF;
  // Example: kFileReadShared (0x20) gives access 0 (read) and sharing 2. kFileCreateMode has
  // access bits 3 and would be refused here, which is why OpenFileStream tests it first.
  if (access == 3 || sharing > 4 || !IsUsableFileName(name)) return platform::kInvalidHandle;
  platform::FileAccess a = platform::FileAccess::Read;
  if (access == 1) a = platform::FileAccess::Write;
  if (access == 2) a = platform::FileAccess::ReadWrite;
  return platform::OpenExistingFile(name, a);
}

platform::FileHandle FileCreate(const std::string& name) {
  if (!IsUsableFileName(name)) return platform::kInvalidHandle;
  return platform::CreateOrTruncateFile(name);
}

std::unique_ptr<TFileStream> OpenFileStream(const std::string& name, uint32_t mode) {
  // The handle is wrapped even when invalid; callers check IsOpen.
  const platform::FileHandle handle = mode == kFileCreateMode ? FileCreate(name) : FileOpen(name, mode);
  return std::make_unique<TFileStream>(handle);
}

}  // namespace kestrane
