// The whole conversion on hostile bytes given as a JPEG file: the first byte picks the
// encryption, compression and paper options; the rest is the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "kestrane.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kestrane-fuzz-conversion-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string source = Folder() + "/in.jpg";
  const std::string target = Folder() + "/out.pdf";
  if (FILE* file = std::fopen(source.c_str(), "wb")) {
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
  } else {
    return 0;
  }
  const int options = data[0];
  const char* paper = (options & 0x30) == 0x10 ? "A4" : (options & 0x30) == 0x20 ? "LETTER" : "";
  Vorlenta(source.c_str(), target.c_str(), 0, "Title", "Author", "Subject", "Keywords", (options >> 6) & 1, paper,
           0, 0, "1", "1", "0", 1, (options & 0x80) ? 50 : 0, (options >> 2) & 1, 0, 1, 0, 1, options & 3, "owner",
           (options & 8) ? "user" : "");
  std::remove(target.c_str());
  return 0;
}
