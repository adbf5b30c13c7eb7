/*
 * Wraps the platform's file calls by UTF-8 name. Each function first rejects names that
 * IsUsableFileName refuses, and FileAge turns the last-write time into a packed DOS date-time.
 */
#include "engine/file_functions.h"

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/utf.h"

namespace kestrane {

bool IsUsableFileName(std::string_view name) {
  return !name.empty() && name.find('\0') == std::string_view::npos && platform::IsValidUtf8(name);
}

int32_t FileAge(const std::string& name) {
  if (!IsUsableFileName(name)) return -1;
  const auto seconds = platform::FileLastWriteTime(name);
  if (!seconds) return -1;
  platform::LocalDateTime t;
  if (!platform::LocalDateTimeFromUnixSeconds(*seconds, t)) return -1;
  // The DOS date keeps the year as a seven-bit offset from 1980, so only 1980 to 2107 fit.
  if (t.year < 1980 || t.year > 2107) return -1;
  // Example: 2024-03-15 10:30:46 gives date (44<<9)|(3<<5)|15 = 22639 and time (10<<11)|(30<<5)|23
  // = 21463. Years from 2044 set bit 31 and make the result negative; with a month of at most 12
  // it still never equals -1.
  const uint32_t date = (static_cast<uint32_t>(t.year - 1980) << 9) |
                        (static_cast<uint32_t>(t.month) << 5) | static_cast<uint32_t>(t.day);
  const uint32_t time = (static_cast<uint32_t>(t.hour) << 11) |
                        (static_cast<uint32_t>(t.minute) << 5) |
                        static_cast<uint32_t>(t.second / 2);
  return static_cast<int32_t>((date << 16) | time);
}

bool FileExistsByAge(const std::string& name) { return FileAge(name) != -1; }

bool FileExists(const std::string& name) {
  return IsUsableFileName(name) && platform::IsRegularFile(name);
}

bool DeleteNamedFile(const std::string& name) {
  return IsUsableFileName(name) && platform::RemoveFile(name);
}

}  // namespace kestrane
