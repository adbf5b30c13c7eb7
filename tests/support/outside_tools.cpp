/*
 * Runs outside programs for the tests and gets at their results. RunTool passes a command line to
 * the shell. TempPath gives a folder named after the process id, created on each call and never
 * removed. FindTiffStrip reads the whole tiffinfo -s listing from a pipe and parses one strip's
 * offset and length from it. It then checks the span against the file's size, and FirstTiffStrip
 * reads strip 0's bytes with it.
 */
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

// std::system answers a wait status, so only a normal exit with code 0 yields true.
bool RunTool(const std::string& commandLine) { return std::system(commandLine.c_str()) == 0; }

std::string TempPath(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kestrane_codec_tests_" + std::to_string(::getpid()));
  // Does nothing when the folder already exists, so repeated calls share it.
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

bool FindTiffStrip(const std::string& path, int index, size_t& offset, size_t& length) {
  FILE* pipe = ::popen((tool::kTiffinfo + " -s '" + path + "' 2>/dev/null").c_str(), "r");
  if (!pipe) return false;
  std::string listing;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.append(buffer, n);
  ::pclose(pipe);
  // The listing names each strip as "<index>: [offset, length]", the first page first.
  const std::string name = " " + std::to_string(index) + ": [";
  const size_t at = listing.find(name);
  if (at == std::string::npos) return false;
  char* rest = nullptr;
  offset = std::strtoull(listing.c_str() + at + name.size(), &rest, 10);
  // The listing must show exactly "offset,length]" after the name, or the strip counts as not
  // found.
  if (*rest != ',') return false;
  length = std::strtoull(rest + 1, &rest, 10);
  if (*rest != ']') return false;
  const size_t size = ReadFile(path).size();
  // Comparing length with size - offset cannot overflow: offset 10, length 5 in a 12-byte file
  // gives 5 <= 2, false.
  return offset <= size && length <= size - offset;
}

std::string FirstTiffStrip(const std::string& path) {
  size_t offset = 0, length = 0;
  if (!FindTiffStrip(path, 0, offset, length)) return {};
  return ReadFile(path).substr(offset, length);
}

}  // namespace kestrane::test
