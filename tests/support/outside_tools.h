// Helpers for the tests that cross-check with files made by outside tools.
#pragma once

#include <string>

namespace kestrane::test {

// Runs a shell command line; true when it exits with 0.
bool RunTool(const std::string& commandLine);

// A path in a folder of this test process's own under the system's temporary folder.
std::string TempPath(const std::string& name);

// The bytes of strip 0 of a TIFF file, located with tiffinfo; "" when it cannot be found.
std::string FirstTiffStrip(const std::string& path);

}  // namespace kestrane::test
