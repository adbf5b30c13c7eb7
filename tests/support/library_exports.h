// The two exports as a host program binds them: the built libkestrane.so loaded with dlopen.
#pragma once

#include <dlfcn.h>

#include "kestrane.h"

#include <optional>
#include <string>

namespace kestrane::test {

using VorlentaFn = decltype(&Vorlenta);
using CountFn = decltype(&GetTIFFcount);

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
// A text field set to std::nullopt passes a null pointer.
// Run answers the export's result, or -1 when the library cannot be loaded; Run(library) calls
// the export of a library the caller loaded itself.
struct Conversion {
  using Text = std::optional<std::string>;

  Text source = "";
  Text target = "";
  int tiff_page = 0;
  Text title = "";
  Text author = "";
  Text subject = "";
  Text keywords = "";
  int border = 0;
  Text paper_format = "";
  int width = 0, height = 0;
  Text red = "1", green = "1", blue = "1";  // background colour, white by default
  int position = 1, transparency = 0, compress = 0;
  int printing = 0, copying = 0, changing = 0, comments = 0;
  int encryption = 0;
  Text master_password = "";
  Text user_password = "";

  int Run() const { return Run(KestraneLibrary()); }

  int Run(void* library) const {
    if (!library) return -1;
    const auto vorlenta = reinterpret_cast<VorlentaFn>(dlsym(library, "Vorlenta"));
    if (!vorlenta) return -1;
    return vorlenta(Pointer(source), Pointer(target), tiff_page, Pointer(title), Pointer(author), Pointer(subject),
                    Pointer(keywords), border, Pointer(paper_format), width, height, Pointer(red), Pointer(green),
                    Pointer(blue), position, transparency, compress, printing, copying, changing, comments,
                    encryption, Pointer(master_password), Pointer(user_password));
  }

 private:
  static const char* Pointer(const Text& text) { return text ? text->c_str() : nullptr; }
};

}  // namespace kestrane::test
