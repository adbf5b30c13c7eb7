// File streams opened by UTF-16 name: each converts the name once, strictly, to UTF-8
// (WideNameToPath) and opens through its UTF-8 counterpart in file_stream.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/file_stream.h"

namespace kestrane {

// Mode that creates or truncates the file for reading and writing.
constexpr uint32_t kWideFileCreateMode = kFileCreateMode;

// FileOpen of the UTF-8 name; a name that does not convert gives the invalid handle.
platform::FileHandle WideFileOpen(const std::u16string& name, uint32_t mode);
// FileCreate of the UTF-8 name.
platform::FileHandle WideFileCreate(const std::u16string& name);
// OpenFileStream of the UTF-8 name (a stream over the invalid handle when it does not convert).
std::unique_ptr<TFileStream> OpenWideFileStream(const std::u16string& name, uint32_t mode);

}  // namespace kestrane
