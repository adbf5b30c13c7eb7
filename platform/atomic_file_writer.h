// Writes a file by way of a temporary file in the target's folder that is renamed over the
// target once complete, so the target holds either its old content or the whole new one.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace kestrane::platform {

class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file next to target; false when that is not possible (for example
  // when the target's folder does not exist). Nothing is left behind on failure.
  bool Open(const std::string& target);
  // The temporary file's handle, valid between Open and Commit/Abort.
  FileHandle Handle() const { return handle_; }
  const std::string& TemporaryPath() const { return temp_path_; }
  // Flushes the temporary file, gives it the existing target's permission bits and renames it
  // over the target. On failure the temporary file is removed and the target is untouched.
  bool Commit();
  // Closes and removes the temporary file when it was not committed.
  void Abort();

 private:
  FileHandle handle_ = kInvalidHandle;
  std::string target_;
  std::string temp_path_;
};

}  // namespace kestrane::platform
