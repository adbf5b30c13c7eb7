/*
 * The functions that reach files convert the name with WideNameToPath and call their UTF-8
 * counterpart only when that succeeds; the name splitters work on the UTF-16 text directly.
 */
#include "engine/wide_file_functions.h"

#include "engine/file_functions.h"
#include "platform/utf.h"

namespace kestrane {

bool WideNameToPath(const std::u16string& name, std::string& path) {
  // Rejected before conversion, so no empty path and no embedded zero reach the UTF-8 functions.
  if (name.empty() || name.find(u'\0') != std::u16string::npos) return false;
  // The one conversion of a wide name: from here on it is UTF-8.
  return platform::Utf16ToUtf8(name, path);
}

int32_t WideFileAge(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) ? FileAge(path) : -1;
}

bool WideFileExistsByAge(const std::u16string& name) { return WideFileAge(name) != -1; }

bool WideFileExists(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) && FileExists(path);
}

bool WideDeleteFile(const std::u16string& name) {
  std::string path;
  return WideNameToPath(name, path) && DeleteNamedFile(path);
}

namespace {

size_t AfterLastSeparator(const std::u16string& path) {
  // The colon also splits, so "C:a.txt" gives "C:" and "a.txt".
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
