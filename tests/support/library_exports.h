// The two exports as a host program binds them: the built libkestrane.so loaded with dlopen.
#pragma once

#include <dlfcn.h>

#include <string>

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

// One call of Vorlenta with named arguments; a field left out takes its default, e.g.
//   Conversion{.source = jpeg, .target = pdf, .compress = 1}.Run()
// Run answers the export's result, or -1 when the library cannot be loaded.
struct Conversion {
  std::string source = {};
  std::string target = {};
  int tiff_page = 0;
  std::string title = {};
  std::string author = {};
  std::string subject = {};
  std::string keywords = {};
  int border = 0;
  std::string paper_format = {};
  int width = 0, height = 0;
  std::string red = "1", green = "1", blue = "1";  // background colour, white by default
  int position = 1, transparency = 0, compress = 0;
  int printing = 0, copying = 0, changing = 0, comments = 0;
  int encryption = 0;
  std::string master_password = {};
  std::string user_password = {};

  int Run() const {
    const VorlentaFn vorlenta = LoadVorlenta();
    if (!vorlenta) return -1;
    return vorlenta(source.c_str(), target.c_str(), tiff_page, title.c_str(), author.c_str(), subject.c_str(),
                    keywords.c_str(), border, paper_format.c_str(), width, height, red.c_str(), green.c_str(),
                    blue.c_str(), position, transparency, compress, printing, copying, changing, comments, encryption,
                    master_password.c_str(), user_password.c_str());
  }
};

}  // namespace kestrane::test
