// Converts one image file to PDF through the library's export, loaded with dlopen as a host
// program loads it, and prints the seconds the call took (best of N runs).
//   jpeg_convert LIBRARY SOURCE TARGET [RUNS]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "kestrane.h"

using VorlentaFn = decltype(&Vorlenta);

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LIBRARY SOURCE TARGET [RUNS]\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  auto vorlenta = library ? reinterpret_cast<VorlentaFn>(dlsym(library, "Vorlenta")) : nullptr;
  if (!vorlenta) {
    std::fprintf(stderr, "cannot load Vorlenta from %s\n", argv[1]);
    return 2;
  }
  const int runs = argc > 4 ? std::atoi(argv[4]) : 1;
  double best = 1e300;
  for (int i = 0; i < (runs < 1 ? 1 : runs); ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int result = vorlenta(argv[2], argv[3], 0, "", "", "", "", 0, "", 0, 0, "", "", "", 1, 0, 0, 0, 0, 0, 0, 0,
                                "", "");
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result != 1) {
      std::fprintf(stderr, "Vorlenta answered %d\n", result);
      return 1;
    }
    if (took.count() < best) best = took.count();
  }
  std::printf("%.6f\n", best);
  return 0;
}
