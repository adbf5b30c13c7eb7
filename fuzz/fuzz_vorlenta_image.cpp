// The whole conversion on hostile bytes in every accepted format: the first byte picks the
// source's extension (TIFF, PNG, GIF, BMP, EMF, WMF, JPEG), the TIFF page (first, second or
// every page), image compression and the paper; the rest is the file.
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
  static const char* const kExtensions[] = {".tif", ".png", ".gif", ".bmp", ".emf", ".wmf", ".jpg"};
  static const int kTiffPages[] = {1, 2, 99999};
  const int choice = data[0] / 7;
  const std::string source = Folder() + "/in" + kExtensions[data[0] % 7];
  const std::string target = Folder() + "/out.pdf";
  if (!WriteSourceFile(source, data + 1, size - 1)) return 0;
  Vorlenta(source.c_str(), target.c_str(), kTiffPages[(choice >> 1) % 3], "", "", "", "", 0,
           (choice & 8) ? "A4" : "", 0, 0, "1", "1", "1", 1, 0, choice & 1, 0, 0, 0, 0, 0, "", "");
  std::remove(target.c_str());
  std::remove(source.c_str());
  return 0;
}
