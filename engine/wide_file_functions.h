// File functions by UTF-16 name: each converts the name once, strictly, to UTF-8 and calls its
// UTF-8 counterpart in file_functions.h. A name that does not convert (a lone surrogate) or
// holds a zero character names no file.
#pragma once

#include <cstdint>
#include <string>

namespace kestrane {

// FileAge of the UTF-8 name.
int32_t WideFileAge(const std::u16string& name);
// WideFileAge(name) is not -1.
bool WideFileExistsByAge(const std::u16string& name);
// A regular file has that name (folders, FIFOs and devices do not count; any date does).
bool WideFileExists(const std::u16string& name);
bool WideDeleteFile(const std::u16string& name);
// The text after the last "/", "\" or ":"; the whole path when it holds none of them.
std::u16string WideExtractFileName(const std::u16string& path);
// The path up to and including its last "/", "\" or ":"; empty when it holds none of them.
std::u16string WideExtractFilePath(const std::u16string& path);

// The UTF-8 form of a UTF-16 file name; false when it names no file.
bool WideNameToPath(const std::u16string& name, std::string& path);

}  // namespace kestrane
