#include "platform/atomic_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "platform/clock_random.h"

namespace kestrane::platform {

namespace {

// The permission bits a newly created file gets: 0666 less the process's file-creation mask,
// read without changing it (umask() would set it). 0644 when it cannot be read.
mode_t DefaultFileMode() {
  std::string status;
  if (ReadWholeFile("/proc/self/status", status)) {
    const size_t at = status.find("\nUmask:");
    if (at != std::string::npos) {
      const char* p = status.c_str() + at + 7;
      char* end = nullptr;
      const long mask = std::strtol(p, &end, 8);
      if (end != p && mask >= 0 && mask <= 0777) return static_cast<mode_t>(0666 & ~mask);
    }
  }
  return 0644;
}

// The folder part of a path with its final "/" ("" for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// "." + base name + "." + six random letters or digits.
std::string TemporaryName(const std::string& folder, const std::string& base) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = folder + "." + base + ".";
  for (int i = 0; i < 6; ++i) name += kLetters[RandomNext() % (sizeof kLetters - 1)];
  return name;
}

// The most symbolic links followed from a target to its file (the system's own limit on Linux).
constexpr int kMostLinksFollowed = 40;

// The text of a symbolic link of `size` bytes (as lstat gave it); false when it cannot be read
// or changed meanwhile.
bool ReadLinkText(const std::string& link, off_t size, std::string& text) {
  std::vector<char> buffer(static_cast<size_t>(size) + 1);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return false;
  text.assign(buffer.data(), static_cast<size_t>(length));
  return true;
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::ResolveLinks(const std::string& target, std::string& resolved) {
  std::string path = target;
  for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      resolved = path;
      return true;
    }
    std::string text;
    if (!ReadLinkText(path, st.st_size, text)) return false;
    path = text[0] == '/' ? text : FolderOf(path) + text;
  }
  return false;
}

bool AtomicFileWriter::IsReadOnlyTarget(const std::string& target) {
  struct stat st;
  return ::stat(target.c_str(), &st) == 0 && (st.st_mode & 0222) == 0;
}

bool AtomicFileWriter::Open(const std::string& target) {
  Abort();
  std::string file;
  if (target.empty() || target.find('\0') != std::string::npos || !ResolveLinks(target, file)) return false;
  const std::string folder = FolderOf(file);
  const std::string base = file.substr(folder.size());
  if (base.empty() || IsReadOnlyTarget(file)) return false;
  target_ = file;
  if (allow_unnamed_ && OpenUnnamed(folder)) return true;
  return OpenNamed(folder, base);
}

bool AtomicFileWriter::OpenUnnamed(const std::string& folder) {
  // Linking the file into place later goes through /proc/self/fd.
  if (::access("/proc/self/fd", X_OK) != 0) return false;
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  handle_ = fd;
  return true;
}

bool AtomicFileWriter::OpenNamed(const std::string& folder, const std::string& base) {
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  temp_path_.assign(buffer.data());
  return true;
}

bool AtomicFileWriter::LinkUnnamed() {
  const std::string descriptor = "/proc/self/fd/" + std::to_string(handle_);
  const std::string folder = FolderOf(target_);
  const std::string base = target_.substr(folder.size());
  for (int attempt = 0; attempt < 64; ++attempt) {
    const std::string name = TemporaryName(folder, base);
    if (::linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      temp_path_ = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool AtomicFileWriter::Commit() {
  if (handle_ == kInvalidHandle) return false;
  bool ok = SyncHandle(handle_);
  if (ok) {
    struct stat st;
    mode_t mode = DefaultFileMode();
    if (::stat(target_.c_str(), &st) == 0) {
      mode = st.st_mode & 0777;
      ok = (mode & 0222) != 0;  // made read-only since the opening
    }
    ok = ok && ::fchmod(handle_, mode) == 0;
  }
  // An unnamed file gets its name only now, right before the rename, and is closed after it:
  // the name can stay behind only if the process dies between these two calls.
  const bool unnamed = temp_path_.empty();
  ok = ok && (!unnamed || LinkUnnamed());
  if (unnamed) ok = ok && ::rename(temp_path_.c_str(), target_.c_str()) == 0;
  const bool closed = ::close(handle_) == 0;
  handle_ = kInvalidHandle;
  if (!unnamed) ok = ok && closed && ::rename(temp_path_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    temp_path_.clear();
    return false;
  }
  // Make the rename itself durable.
  const size_t slash = target_.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") :
                             (slash == 0 ? std::string("/") : target_.substr(0, slash));
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  temp_path_.clear();
  return true;
}

void AtomicFileWriter::Abort() {
  if (handle_ != kInvalidHandle) {
    ::close(handle_);
    handle_ = kInvalidHandle;
  }
  if (!temp_path_.empty()) {
    ::unlink(temp_path_.c_str());
    temp_path_.clear();
  }
}

}  // namespace kestrane::platform
