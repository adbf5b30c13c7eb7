// Writes a file by way of a temporary file in the target's folder that is renamed over the
// target once complete, so the target holds either its old content or the whole new one.
//
// Where the file system allows it the temporary file has no name while it is written
// (O_TMPFILE): a process killed before the commit leaves nothing in the folder. The commit
// links it under a temporary name and renames that over the target at once. Elsewhere the
// temporary file is a named ".<target>.XXXXXX" from the start.
//
// A target that is a symbolic link is written through: the file the link chain finally names is
// replaced in its own folder, and the links stay. Its permission bits and read-only state are
// the ones that count.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace kestrane::platform {

class AtomicFileWriter {
 public:
  // allow_unnamed false always uses a named temporary file (the fallback; for tests).
  explicit AtomicFileWriter(bool allow_unnamed = true) : allow_unnamed_(allow_unnamed) {}
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // An existing target none of whose permission bits allows writing is never replaced, also
  // for a caller that could write it anyway (root), as a read-only file on other systems.
  static bool IsReadOnlyTarget(const std::string& target);

  // The file a target names: symbolic links are followed one by one (at most 40, relative
  // ones from their own folder) to the name that is not a link, or that names nothing yet (a
  // link to a file still to be made). False for a longer chain (a loop) or an unreadable link.
  static bool ResolveLinks(const std::string& target, std::string& resolved);

  // Creates the temporary file next to the file the target names (ResolveLinks); false when that is not possible (for example
  // when that file's folder does not exist or the file is read-only). Nothing is left
  // behind on failure.
  bool Open(const std::string& target);
  // The temporary file's handle, valid between Open and Commit/Abort.
  FileHandle Handle() const { return handle_; }
  // The temporary file's name; empty while it has none (unnamed temporary file).
  const std::string& TemporaryPath() const { return temp_path_; }
  // Flushes the temporary file, gives it the existing target's permission bits and renames it
  // over the target. On failure the temporary file is removed and the target is untouched.
  bool Commit();
  // Closes and removes the temporary file when it was not committed.
  void Abort();

 private:
  bool OpenUnnamed(const std::string& folder);
  bool OpenNamed(const std::string& folder, const std::string& base);
  // Gives the unnamed temporary file a free name beside the target; false when none.
  bool LinkUnnamed();

  bool allow_unnamed_ = true;
  FileHandle handle_ = kInvalidHandle;
  std::string target_;
  std::string temp_path_;
};

}  // namespace kestrane::platform
