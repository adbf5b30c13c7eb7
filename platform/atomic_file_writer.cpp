#include "platform/atomic_file_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Open(const std::string& target) {
  Abort();
  if (target.empty() || target.find('\0') != std::string::npos) return false;
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return false;
  std::string pattern = folder + "." + base + ".XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd < 0) return false;
  handle_ = fd;
  target_ = target;
  temp_path_.assign(buffer.data());
  return true;
}

bool AtomicFileWriter::Commit() {
  if (handle_ == kInvalidHandle) return false;
  bool ok = SyncHandle(handle_);
  if (ok) {
    struct stat st;
    mode_t mode = DefaultFileMode();
    if (::stat(target_.c_str(), &st) == 0) mode = st.st_mode & 0777;
    ok = ::fchmod(handle_, mode) == 0;
  }
  const bool closed = ::close(handle_) == 0;
  handle_ = kInvalidHandle;
  ok = ok && closed && ::rename(temp_path_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_path_.c_str());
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
