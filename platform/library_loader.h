// Run-time library loading: opening a shared library by its full path, looking up its
// functions by name, and the folder of the module that holds this code.
#pragma once

#include <string>

namespace kestrane::platform {

using LibraryHandle = void*;

// Loads the library at an absolute path (never searched for); nullptr when the path is not
// absolute or the library cannot be loaded.
LibraryHandle LoadLibraryAt(const std::string& absolute_path);
void FreeLibraryHandle(LibraryHandle handle);
// The address of a function of a loaded library; nullptr when it has none by that name.
void* LibraryFunction(LibraryHandle handle, const char* name);

// The folder, with a trailing "/", of the shared library (or program) this code was linked
// into; empty when it cannot be told.
std::string OwnModuleFolder();

}  // namespace kestrane::platform
