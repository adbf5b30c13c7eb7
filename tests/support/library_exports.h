// The two exports as a host program binds them: the built libkestrane.so loaded with dlopen.
#pragma once

#include <dlfcn.h>

namespace kestrane::test {

using VorlentaFn = int (*)(const char*, const char*, int, const char*, const char*, const char*, const char*, int,
                           const char*, int, int, const char*, const char*, const char*, int, int, int, int, int,
                           int, int, int, const char*, const char*);
using CountFn = int (*)(const char*);

// The built library, loaded once per test program; nullptr when it cannot be loaded.
inline void* KestraneLibrary() {
  static void* handle = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

inline VorlentaFn LoadVorlenta() {
  void* handle = KestraneLibrary();
  return handle ? reinterpret_cast<VorlentaFn>(dlsym(handle, "Vorlenta")) : nullptr;
}

inline CountFn LoadGetTIFFcount() {
  void* handle = KestraneLibrary();
  return handle ? reinterpret_cast<CountFn>(dlsym(handle, "GetTIFFcount")) : nullptr;
}

}  // namespace kestrane::test
