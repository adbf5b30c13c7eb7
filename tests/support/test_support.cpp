/*
 * Gathers the tests' shared helpers: temporary folders, file input and output, and shell commands.
 * TempDir makes a folder with mkdtemp and removes it with everything in it when destroyed.
 * RunCommand runs a command through popen, with standard error merged into its output. The
 * rendering helpers chain pdftocairo to a PNG, ImageMagick to a binary PPM, and ReadPpm to raw
 * RGB. Every temporary file lives in a TempDir local to the call and is gone when it returns.
 */
#include "support/test_support.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrane-test-XXXXXX").string();
  // mkdtemp fills in the X's in place; when it fails path_ stays empty and the destructor removes
  // nothing.
  if (char* made = mkdtemp(pattern.data())) path_ = made;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

int RunCommand(const std::string& command, std::string* output) {
  // The parentheses make 2>&1 cover every part of a compound command such as "a; b".
  const std::string full = "(" + command + ") 2>&1";
  FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
  const int status = pclose(pipe);
  // The output is handed back even when the command failed, so callers can report it.
  if (output) *output = std::move(text);
  // A command killed by a signal answers -1; a normal exit with code 3 answers 3.
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      // Each single quote ends the quoting, adds an escaped quote and reopens it: it's becomes
      // 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // False when the file could not be opened or the write failed.
  return static_cast<bool>(out);
}

bool FileExists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

bool QpdfCheckClean(const std::string& path, std::string* report, const std::string& password) {
  std::string output;
  std::string command = tool::kQpdf + " --check ";
  if (!password.empty()) command += "--password=" + ShellQuote(password) + " ";
  const int status = RunCommand(command + ShellQuote(path), &output);
  if (report) *report = output;
  // An exit status of 0 is not enough: any "WARNING" in the merged output fails the check.
  return status == 0 && output.find("WARNING") == std::string::npos;
}

namespace {
// Reads a binary PPM (P6, maxval 255) into raw RGB.
std::string ReadPpm(const std::string& data, int& width, int& height) {
  std::istringstream in(data);
  std::string magic;
  int maxval = 0;
  in >> magic >> width >> height >> maxval;
  if (magic != "P6" || maxval != 255 || width <= 0 || height <= 0) return {};
  // Skips the single whitespace byte between maxval and the binary pixels.
  in.get();
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  std::string pixels(size, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(size));
  // A short read yields empty rather than a partly filled image.
  return in.gcount() == static_cast<std::streamsize>(size) ? pixels : std::string();
}
}  // namespace

std::string RenderPageRgb(const std::string& pdf, int page, int& width, int& height, const std::string& password) {
  TempDir dir;
  const std::string base = dir.File("page");
  std::string command = tool::kPdfToCairo + " -r 72 -f " + std::to_string(page) + " -l " + std::to_string(page) +
                        " -singlefile -png ";
  if (!password.empty()) command += "-upw " + ShellQuote(password) + " ";
  // With -singlefile pdftocairo writes base + ".png" with no page number added, which the next
  // line relies on.
  if (RunCommand(command + ShellQuote(pdf) + " " + ShellQuote(base)) != 0) return {};
  return DecodeImageRgb(base + ".png", width, height);
}

std::string RenderCheckedPage(const std::string& pdf, int& width, int& height, int dpi) {
  std::string report;
  // EXPECT rather than ASSERT so that the page is still rendered and returned after a failed
  // check.
  EXPECT_TRUE(QpdfCheckClean(pdf, &report)) << report;
  EXPECT_EQ(PdfRenderComplaints(pdf, dpi), "");
  return RenderPageRgb(pdf, 1, width, height);
}

std::string PdfRenderComplaints(const std::string& pdf, int dpi) {
  TempDir dir;
  std::string cairo, mupdf;
  const std::string r = " -r " + std::to_string(dpi) + " ";
  // Exit statuses are ignored here; only the printed text counts as a complaint.
  RunCommand(tool::kPdfToCairo + " -png" + r + ShellQuote(pdf) + " " + ShellQuote(dir.File("page")), &cairo);
  RunCommand(tool::kMutool + " draw -q" + r + "-o " + ShellQuote(dir.File("page%d.png")) + " " + ShellQuote(pdf),
             &mupdf);
  const std::string no_icc = "warning: ICC support is not available\n";
  // Removes every copy of the notice, wherever it appears in the output.
  for (size_t at; (at = mupdf.find(no_icc)) != std::string::npos;) mupdf.erase(at, no_icc.size());
  return cairo + mupdf;
}

std::string DecodeImageRgb(const std::string& image, int& width, int& height) {
  TempDir dir;
  const std::string ppm = dir.File("image.ppm");
  // "[0]" takes the first frame of the image, and -depth 8 gives the maxval 255 that ReadPpm
  // requires.
  if (RunCommand(tool::kConvert + " " + ShellQuote(image + "[0]") + " -depth 8 ppm:" + ShellQuote(ppm)) != 0) return {};
  return ReadPpm(ReadFile(ppm), width, height);
}

std::string ToolPath(const std::string& name) { return std::string(KESTRANE_TOOLS_DIR) + "/" + name; }

}  // namespace kestrane::test
