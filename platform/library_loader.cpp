#include "platform/library_loader.h"

#include <dlfcn.h>

namespace kestrane::platform {

LibraryHandle LoadLibraryAt(const std::string& absolute_path) {
  if (absolute_path.empty() || absolute_path.front() != '/' || absolute_path.find('\0') != std::string::npos)
    return nullptr;
  return dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void FreeLibraryHandle(LibraryHandle handle) {
  if (handle) dlclose(handle);
}

void* LibraryFunction(LibraryHandle handle, const char* name) {
  if (!handle || !name) return nullptr;
  return dlsym(handle, name);
}

std::string OwnModuleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&OwnModuleFolder), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.front() != '/') return {};
  return path.substr(0, slash + 1);
}

}  // namespace kestrane::platform
