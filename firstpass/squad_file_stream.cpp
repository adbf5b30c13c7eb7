/*
 * Implements the first-pass file stream over a platform file handle. The name constructor converts
 * the UTF-16 name to UTF-8 and either creates the file or opens an existing one with the access in
 * the mode's low two bits. Every other method checks the handle first, so a stream whose open
 * failed reads and writes nothing and seeks to -1. The destructor closes only handles the stream
 * owns.
 */
#include "firstpass/squad_file_stream.h"

#include "platform/utf.h"

namespace kestrane::firstpass {

TSquadFileStream::TSquadFileStream(const std::u16string& file_name, uint16_t mode) {
  std::string path;
  // An empty name, or one that fails the UTF-16 to UTF-8 conversion, counts as unnamed: kCreate
  // then throws, and any other mode leaves the stream without a handle.
  const bool named = !file_name.empty() && platform::Utf16ToUtf8(file_name, path);
  if (mode == kCreate) {
    if (named) handle_ = platform::CreateOrTruncateFile(path);
    if (handle_ < 0) {
      std::string shown;
      platform::Utf16ToUtf8(file_name, shown);
      throw EFCreateError("Cannot create file \"" + shown + "\"");
    }
    return;
  }
  // For kReadShared (0x20) the mask gives access 0, a read open; the sharing bits above bit 1 are
  // dropped here.
  const int access = mode & 3;
  if (!named || access == 3) return;
  handle_ = platform::OpenExistingFile(path, access == 0   ? platform::FileAccess::Read
                                             : access == 1 ? platform::FileAccess::Write
                                                           : platform::FileAccess::ReadWrite);
}

TSquadFileStream::TSquadFileStream(platform::FileHandle handle, bool owns_handle)
    : handle_(handle), owns_handle_(owns_handle) {}

TSquadFileStream::~TSquadFileStream() {
  if (owns_handle_ && handle_ >= 0) platform::CloseFile(handle_);
}

int64_t TSquadFileStream::Read(void* buffer, int64_t count) {
  if (handle_ < 0 || count <= 0) return 0;
  const int64_t n = platform::ReadHandle(handle_, buffer, count);
  // A negative platform result is reported as 0 bytes, so callers see a failed read the same way
  // as the end of the data.
  return n < 0 ? 0 : n;
}

int64_t TSquadFileStream::Write(const void* buffer, int64_t count) {
  if (handle_ < 0 || count <= 0) return 0;
  const int64_t n = platform::WriteHandle(handle_, buffer, count);
  return n < 0 ? 0 : n;
}

int64_t TSquadFileStream::Seek(int64_t offset, SeekOrigin origin) {
  if (handle_ < 0) return -1;
  const auto o = origin == SeekOrigin::Begin     ? platform::FileOrigin::Begin
                 : origin == SeekOrigin::Current ? platform::FileOrigin::Current
                                                 : platform::FileOrigin::End;
  return platform::SeekHandle(handle_, offset, o);
}

void TSquadFileStream::SetSize(int64_t size) {
  // Unlike reads and writes, a failed resize throws EOSError, and so does a stream that has no
  // file.
  if (handle_ < 0 || !platform::TruncateHandle(handle_, size)) throw EOSError("cannot size file");
}

bool WideFileExists(const std::u16string& file_name) {
  std::string path;
  if (file_name.empty() || !platform::Utf16ToUtf8(file_name, path)) return false;
  return platform::IsRegularFile(path);
}

}  // namespace kestrane::firstpass
