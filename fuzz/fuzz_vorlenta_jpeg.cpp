// The whole conversion on hostile bytes given as a JPEG file: the first byte picks the
// encryption, compression and paper options; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/fuzz_source_file.h"
#include "kestrane.h"

using kestrane::fuzz::Folder;
using kestrane::fuzz::WriteSourceFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string source = Folder() + "/in.jpg";
  const std::string target = Folder() + "/out.pdf";
  if (!WriteSourceFile(source, data + 1, size - 1)) return 0;
  const int options = data[0];
  const char* paper = (options & 0x30) == 0x10 ? "A4" : (options & 0x30) == 0x20 ? "LETTER" : "";
  Vorlenta(source.c_str(), target.c_str(), 0, "Title", "Author", "Subject", "Keywords", (options >> 6) & 1, paper,
           0, 0, "1", "1", "0", 1, (options & 0x80) ? 50 : 0, (options >> 2) & 1, 0, 1, 0, 1, options & 3, "owner",
           (options & 8) ? "user" : "");
  std::remove(target.c_str());
  return 0;
}
