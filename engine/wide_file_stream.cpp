/*
 * Each opener converts the UTF-16 name with WideNameToPath and, when that fails, answers the
 * invalid handle without calling its UTF-8 counterpart.
 */
#include "engine/wide_file_stream.h"

#include "engine/wide_file_functions.h"

namespace kestrane {

platform::FileHandle WideFileOpen(const std::u16string& name, uint32_t mode) {
  std::string path;
  return WideNameToPath(name, path) ? FileOpen(path, mode) : platform::kInvalidHandle;
}

platform::FileHandle WideFileCreate(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) ? FileCreate(path) : platform::kInvalidHandle;
}

std::unique_ptr<TFileStream> OpenWideFileStream(const std::u16string& name, uint32_t mode) {
  std::string path;
  // A failed conversion still yields a stream object, over the invalid handle.
  if (!WideNameToPath(name, path)) return std::make_unique<TFileStream>(platform::kInvalidHandle);
  return OpenFileStream(path, mode);
}

}  // namespace kestrane
