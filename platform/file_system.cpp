/*
 * Thin POSIX wrappers for files named by path. Every open goes through OpenRegular, which refuses
 * empty paths, paths holding a zero byte and anything that is not a regular file. The descriptor
 * it returns is the FileHandle passed to the read, write, seek, truncate, sync and close calls,
 * which retry on EINTR and loop over short transfers. The path queries use stat, which follows
 * links, except RemoveFile, which uses lstat so that it deletes a link itself. ReadWholeFile
 * builds on OpenExistingFile and ReadHandle.
 */
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrane::platform {

namespace {

bool UsablePath(const std::string& path) {
  // A zero byte would cut the C string short and so name a different file.
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Opens without blocking (a FIFO would wait for its other end), keeps the descriptor only
// for a regular file, then returns it to blocking mode.
FileHandle OpenRegular(const std::string& path, int flags, mode_t mode) {
  if (!UsablePath(path)) return kInvalidHandle;
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return kInvalidHandle;
  struct stat st;
  // The check runs on the opened descriptor, so the file examined is the one kept, whatever the
  // path names later.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kInvalidHandle;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kInvalidHandle;
  }
  return fd;
}

// Each system call asks for at most 1 GiB, keeping the request well within what ssize_t can
// report.
constexpr int64_t kMaxChunk = 1 << 30;

}  // namespace

FileHandle OpenExistingFile(const std::string& path, FileAccess access) {
  int flags = O_RDONLY;
  if (access == FileAccess::Write) flags = O_WRONLY;
  if (access == FileAccess::ReadWrite) flags = O_RDWR;
  return OpenRegular(path, flags, 0);
}

FileHandle CreateOrTruncateFile(const std::string& path) {
  return OpenRegular(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
}

int64_t ReadHandle(FileHandle handle, void* buffer, int64_t count) {
  // A zero count gives 0 even for an invalid handle; a negative count, null buffer or bad handle
  // gives -1.
  if (handle < 0 || count <= 0 || buffer == nullptr) return count == 0 ? 0 : -1;
  auto* p = static_cast<char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, kMaxChunk));
    const ssize_t n = ::read(handle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      // An error after some bytes reports those bytes as a short count rather than discarding
      // them.
      return done > 0 ? done : -1;
    }
    if (n == 0) break;  // end of file
    done += n;
  }
  return done;
}

int64_t WriteHandle(FileHandle handle, const void* buffer, int64_t count) {
  if (handle < 0 || count <= 0 || buffer == nullptr) return count == 0 ? 0 : -1;
  const auto* p = static_cast<const char*>(buffer);
  int64_t done = 0;
  while (done < count) {
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - done, kMaxChunk));
    const ssize_t n = ::write(handle, p + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    // A write that transfers nothing ends the loop with a short count instead of spinning.
    if (n == 0) break;
    done += n;
  }
  return done;
}

int64_t SeekHandle(FileHandle handle, int64_t offset, FileOrigin origin) {
  if (handle < 0) return -1;
  int whence = SEEK_SET;
  if (origin == FileOrigin::Current) whence = SEEK_CUR;
  if (origin == FileOrigin::End) whence = SEEK_END;
  const off_t r = ::lseek(handle, static_cast<off_t>(offset), whence);
  return r < 0 ? -1 : static_cast<int64_t>(r);
}

bool TruncateHandle(FileHandle handle, int64_t size) {
  if (handle < 0 || size < 0) return false;
  int r;
  do {
    r = ::ftruncate(handle, static_cast<off_t>(size));
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

bool SyncHandle(FileHandle handle) {
  if (handle < 0) return false;
  int r;
  do {
    r = ::fsync(handle);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

void CloseFile(FileHandle handle) {
  if (handle >= 0) ::close(handle);
}

bool IsRegularFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (!UsablePath(a) || !UsablePath(b)) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::optional<int64_t> FileLastWriteTime(const std::string& path) {
  if (!UsablePath(path)) return std::nullopt;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_mtime);
}

bool RemoveFile(const std::string& path) {
  if (!UsablePath(path)) return false;
  struct stat st;
  // lstat judges the name itself: a link is unlinked whatever it points to, and folders, FIFOs and
  // devices are refused.
  if (::lstat(path.c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) return false;
  return ::unlink(path.c_str()) == 0;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const FileHandle fd = OpenExistingFile(path, FileAccess::Read);
  if (fd == kInvalidHandle) return false;
  std::string data;
  struct stat st;
  // The size only reserves the buffer; reading goes on to end of file, so the result is whatever
  // the reads return.
  if (::fstat(fd, &st) == 0 && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char chunk[65536];
  bool ok = true;
  for (;;) {
    const int64_t n = ReadHandle(fd, chunk, sizeof chunk);
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
  }
  CloseFile(fd);
  // out stays empty on failure and receives the data only once the whole read has succeeded.
  if (!ok) return false;
  out = std::move(data);
  return true;
}

}  // namespace kestrane::platform
