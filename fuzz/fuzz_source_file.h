// For the fuzz targets that run the whole export: the input is written to a file in a
// private temporary folder, since the export reads its source by name.
#ifndef KESTRANE_FUZZ_SOURCE_FILE_H
#define KESTRANE_FUZZ_SOURCE_FILE_H

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kestrane::fuzz {

// A folder of this process's own, made once ("/tmp" when it cannot be made).
inline const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kestrane-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

// Writes `size` bytes to `path`; false when the file cannot be written.
inline bool WriteSourceFile(const std::string& path, const uint8_t* data, size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(data, 1, size, file) == size;
  return std::fclose(file) == 0 && written;
}

}  // namespace kestrane::fuzz

#endif  // KESTRANE_FUZZ_SOURCE_FILE_H
