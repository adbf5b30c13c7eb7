// Helpers for the tests that cross-check with files made by outside tools.
#pragma once

#include <cstddef>
#include <string>

namespace kestrane::test {

// Runs a shell command line; true when it exits with 0.
bool RunTool(const std::string& commandLine);

// A path in a folder of this test process's own under the system's temporary folder.
std::string TempPath(const std::string& name);

// Where strip `index` of a TIFF file's first page lies in the file, located with tiffinfo;
// false when it cannot be found or lies outside the file.
bool FindTiffStrip(const std::string& path, int index, size_t& offset, size_t& length);
// The bytes of strip 0 of a TIFF file; "" when it cannot be found.
std::string FirstTiffStrip(const std::string& path);

}  // namespace kestrane::test
