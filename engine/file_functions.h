// File functions by UTF-8 name, the form a name keeps from the exports to the system call. A
// name reaches the system byte for byte; an empty name, one holding a zero byte and one that is
// not valid UTF-8 name no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrane {

// Whether the text can name a file: not empty, no zero byte, valid UTF-8.
bool IsUsableFileName(std::string_view name);

// The file's last-write time in local time as a DOS date-time (date in the high 16 bits, time
// in the low 16 bits); -1 when no regular file has that name or the time is outside the DOS
// range (1980 to 2107).
int32_t FileAge(const std::string& name);
// FileAge(name) is not -1.
bool FileExistsByAge(const std::string& name);
// A regular file has that name (folders, FIFOs and devices do not count; any date does).
bool FileExists(const std::string& name);
// Removes the regular file (or link) of that name.
bool DeleteNamedFile(const std::string& name);

}  // namespace kestrane
