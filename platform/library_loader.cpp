#include "platform/library_loader.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <fstream>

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

namespace {

// The file mapped at `address`, from the process's own map list: the kernel names every mapped
// file by its absolute path, whatever path the loader was given.
std::string MappedFileAt(const void* address) {
  const auto target = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &start, &end) != 2 || target < start || target >= end) continue;
    const size_t path = line.find('/');
    return path == std::string::npos ? std::string() : line.substr(path);
  }
  return {};
}

}  // namespace

std::string OwnModuleFolder() {
  const void* self = reinterpret_cast<const void*>(&OwnModuleFolder);
  Dl_info info{};
  std::string path;
  if (dladdr(self, &info) && info.dli_fname) path = info.dli_fname;
  // A library loaded by a relative path is named relative to the folder the loader started in;
  // the map list names it absolutely.
  if (path.empty() || path.front() != '/') path = MappedFileAt(self);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || path.front() != '/') return {};
  return path.substr(0, slash + 1);
}

}  // namespace kestrane::platform
