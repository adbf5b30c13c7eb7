// Files by UTF-8 path over operating-system handles. Paths reach the system byte for byte;
// a path holding a zero byte names no file. Only regular files are opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrane::platform {

using FileHandle = int;
constexpr FileHandle kInvalidHandle = -1;

enum class FileAccess { Read, Write, ReadWrite };
enum class FileOrigin { Begin, Current, End };

// Opens an existing regular file; folders, FIFOs and devices are refused.
FileHandle OpenExistingFile(const std::string& path, FileAccess access);
// Creates the file, or truncates an existing regular file, for reading and writing.
FileHandle CreateOrTruncateFile(const std::string& path);

// Transfer up to count bytes, looping over short counts and interruptions. The answer is the
// number of bytes transferred; -1 when an error occurred before any byte was transferred.
int64_t ReadHandle(FileHandle handle, void* buffer, int64_t count);
int64_t WriteHandle(FileHandle handle, const void* buffer, int64_t count);
// The new position, or -1.
int64_t SeekHandle(FileHandle handle, int64_t offset, FileOrigin origin);
// Ends the file at size (extending it with zeros when it is shorter).
bool TruncateHandle(FileHandle handle, int64_t size);
// Flushes the file's data to the device.
bool SyncHandle(FileHandle handle);
void CloseFile(FileHandle handle);

// stat succeeds and names a regular file.
bool IsRegularFile(const std::string& path);
// Both paths exist and name the same file (same device and inode, following links).
bool SameFile(const std::string& a, const std::string& b);
// Last-write time of a regular file in seconds since 1970-01-01 UTC.
std::optional<int64_t> FileLastWriteTime(const std::string& path);
// Removes a regular file (or a link, not what it points to); false for folders, FIFOs and
// devices and when the removal fails.
bool RemoveFile(const std::string& path);
// Reads a whole regular file into out.
bool ReadWholeFile(const std::string& path, std::string& out);

}  // namespace kestrane::platform
