// Converts one image file to PDF through the library's export, loaded with dlopen as a host
// program loads it, and prints the seconds the call took, the process's peak resident memory
// in kilobytes and the result code, on one line.
//   convert_measure LIBRARY SOURCE TARGET [TIFF_PAGE [COMPRESS]]
#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kestrane.h"

using VorlentaFn = decltype(&Vorlenta);

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBRARY SOURCE TARGET [TIFF_PAGE [COMPRESS]]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto vorlenta = library ? reinterpret_cast<VorlentaFn>(dlsym(library, "Vorlenta")) : nullptr;
  if (!vorlenta) {
    std::fprintf(stderr, "cannot load Vorlenta from %s\n", argv[1]);
    return 2;
  }
  const int tiff_page = argc > 4 ? std::atoi(argv[4]) : 0;
  const int compress = argc > 5 ? std::atoi(argv[5]) : 0;
  const auto start = std::chrono::steady_clock::now();
  const int result = vorlenta(argv[2], argv[3], tiff_page, "", "", "", "", 0, "", 0, 0, "", "", "", 1, 0, compress, 0,
                              0, 0, 0, 0, "", "");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("%.4f %ld %d\n", took.count(), usage.ru_maxrss, result);
  return result == 1 || result == 9007 ? 0 : 1;
}
