#include "engine/wide_file_functions.h"

#include "platform/file_system.h"
#include "platform/local_time.h"
#include "platform/utf.h"

namespace kestrane {

bool WideNameToPath(const std::u16string& name, std::string& path) {
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return false;
  return platform::Utf16ToUtf8(name, path);
}

int32_t WideFileAge(const std::u16string& name) {
  std::string path;
  if (!WideNameToPath(name, path)) return -1;
  const auto seconds = platform::FileLastWriteTime(path);
  if (!seconds) return -1;
  platform::LocalDateTime t;
  if (!platform::LocalDateTimeFromUnixSeconds(*seconds, t)) return -1;
  if (t.year < 1980 || t.year > 2107) return -1;
  const uint32_t date = (static_cast<uint32_t>(t.year - 1980) << 9) |
                        (static_cast<uint32_t>(t.month) << 5) | static_cast<uint32_t>(t.day);
  const uint32_t time = (static_cast<uint32_t>(t.hour) << 11) |
                        (static_cast<uint32_t>(t.minute) << 5) |
                        static_cast<uint32_t>(t.second / 2);
  return static_cast<int32_t>((date << 16) | time);
}

bool WideFileExistsByAge(const std::u16string& name) { return WideFileAge(name) != -1; }

bool WideFileExists(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) && platform::IsRegularFile(path);
}

bool WideDeleteFile(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) && platform::RemoveFile(path);
}

namespace {

size_t AfterLastSeparator(const std::u16string& path) {
  const size_t at = path.find_last_of(u"/\\:");
  return at == std::u16string::npos ? 0 : at + 1;
}

}  // namespace

std::u16string WideExtractFileName(const std::u16string& path) {
  return path.substr(AfterLastSeparator(path));
}

std::u16string WideExtractFilePath(const std::u16string& path) {
  return path.substr(0, AfterLastSeparator(path));
}

}  // namespace kestrane
