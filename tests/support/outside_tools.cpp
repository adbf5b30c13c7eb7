#include "support/outside_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane::test {

bool RunTool(const std::string& commandLine) { return std::system(commandLine.c_str()) == 0; }

std::string TempPath(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kestrane_codec_tests_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::string FirstTiffStrip(const std::string& path) {
  FILE* pipe = ::popen((tool::kTiffinfo + " -s '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return {};
  std::string listing;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
  ::pclose(pipe);
  // The listing names each strip as "0: [offset, length]".
  const size_t at = listing.find(" 0: [");
  if (at == std::string::npos) return {};
  char* rest = nullptr;
  const size_t offset = std::strtoull(listing.c_str() + at + 5, &rest, 10);
  if (*rest != ',') return {};
  const size_t length = std::strtoull(rest + 1, &rest, 10);
  if (*rest != ']') return {};
  const std::string file = ReadFile(path);
  if (offset > file.size() || length > file.size() - offset) return {};
  return file.substr(offset, length);
}

}  // namespace kestrane::test
