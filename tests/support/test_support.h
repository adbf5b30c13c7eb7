// Shared helpers of the tests: temporary folders, files, and outside commands.
#pragma once

#include <string>

namespace kestrane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs a shell command; answers its exit status (-1 when it could not run) and, when `output`
// is given, what it printed on standard output and standard error.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Quotes a text for the shell.
std::string ShellQuote(const std::string& text);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& data);
bool FileExists(const std::string& path);

// `qpdf --check` on a file: true when it exits 0 and reports no warnings.
bool QpdfCheckClean(const std::string& path, std::string* report = nullptr, const std::string& password = "");

// Renders page `page` of a PDF with pdftocairo at 72 dpi and answers the raw RGB pixels
// (3 bytes a pixel, rows top to bottom); width and height are set. Empty on failure.
std::string RenderPageRgb(const std::string& pdf, int page, int& width, int& height, const std::string& password = "");
// What pdftocairo and mutool draw print while rendering every page of a PDF (warnings and
// errors about its content); empty when both render it silently. mutool's notice that it was
// built without colour management is left out. Pages are drawn at `dpi` dots per inch.
std::string PdfRenderComplaints(const std::string& pdf, int dpi = 36);
// Page 1 of a PDF as RenderPageRgb draws it, after checking (as test expectations) that
// `qpdf --check` passes cleanly and that pdftocairo and mutool draw it at `dpi` without a word.
std::string RenderCheckedPage(const std::string& pdf, int& width, int& height, int dpi = 36);
// Decodes an image file with ImageMagick into raw RGB pixels.
std::string DecodeImageRgb(const std::string& image, int& width, int& height);

// The path of an internal tool built beside the tests.
std::string ToolPath(const std::string& name);

}  // namespace kestrane::test
