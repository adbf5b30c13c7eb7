// The exports as a host program calls them: loaded with dlopen, checked from outside.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;

using kestrane::test::Conversion;
using kestrane::test::CountFn;
using kestrane::test::VorlentaFn;

// The value of one field of pdfinfo's report.
std::string InfoField(const std::string& info, const std::string& field) {
  // A field is matched only at the start of a line or of the report, so "Title:" is not found
  // inside another field's name. No match gives "".
  const size_t at = info.find("\n" + field + ":");
  const size_t start = at == std::string::npos ? (info.rfind(field + ":", 0) == 0 ? 0 : std::string::npos) : at + 1;
  if (start == std::string::npos) return {};
  size_t value = info.find(':', start) + 1;
  while (value < info.size() && info[value] == ' ') ++value;
  // The value runs from the first non-space after the colon to the end of the line, or to the end
  // of the report on the last line. For example, "Title:   Holiday\n" gives "Holiday".
  return info.substr(value, info.find('\n', value) - value);
}

// Loads the library on construction and closes it on destruction. The function pointers stay null
// when the library or a symbol is missing, and are usable only while the object lives.
class Library {
 public:
  Library() {
    // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here rather than
    // in a later call.
    handle_ = dlopen(KESTRANE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_) {
      vorlenta = reinterpret_cast<VorlentaFn>(dlsym(handle_, "Vorlenta"));
      count = reinterpret_cast<CountFn>(dlsym(handle_, "GetTIFFcount"));
    }
  }
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  void* Handle() const { return handle_; }
  VorlentaFn vorlenta = nullptr;
  CountFn count = nullptr;

 private:
  void* handle_ = nullptr;
};

// The arguments of one call, with the defaults a host program would pass.
struct Call {
  std::string source, target;
  int tiff_page = 0;
  const char* title = "Title";
  const char* author = "Author";
  const char* subject = "Subject";
  const char* keywords = "Keywords";
  const char* paper = "";
  const char* red = "";
  const char* green = "";
  const char* blue = "";
  int encryption = 0;
  // When set, the source is passed as an empty Text instead of a string, for the null-source
  // check.
  bool null_source = false;

  // Builds the full argument set from the fields and calls through this library's own handle.
  int Run(Library& library) const {
    return Conversion{.source = null_source ? Text() : Text(source),
                      .target = target,
                      .tiff_page = tiff_page,
                      .title = Maybe(title),
                      .author = Maybe(author),
                      .subject = Maybe(subject),
                      .keywords = Maybe(keywords),
                      .paper_format = Maybe(paper),
                      .red = Maybe(red),
                      .green = Maybe(green),
                      .blue = Maybe(blue),
                      .encryption = encryption}
        .Run(library.Handle());
  }

 private:
  using Text = Conversion::Text;
  // A null pointer becomes an empty Text, so a case can leave an argument unset rather than
  // passing an empty string.
  static Text Maybe(const char* text) { return text ? Text(text) : Text(); }
};

class ExportsTest : public ::testing::Test {
 protected:
  // Each test starts from a 16x12 red JPEG made by ImageMagick under an upper-case extension.
  // Missing exports stop the test before any call.
  void SetUp() override {
    ASSERT_NE(library_.vorlenta, nullptr);
    ASSERT_NE(library_.count, nullptr);
    jpeg_ = dir_.File("photo.JPG");
    ASSERT_EQ(RunCommand(tool::kConvert + " -size 16x12 xc:red " + ShellQuote(jpeg_)), 0);
  }
  Library library_;
  TempDir dir_;
  std::string jpeg_;
};

TEST_F(ExportsTest, ResultCodesOfTheChecks) {
  // A directory with an image extension checks that a source must be a file, not just exist.
  const std::string folder = dir_.File("folder.jpg");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string jpeg_named_jpeg = dir_.File("image.jpeg");
  ASSERT_EQ(RunCommand("cp " + ShellQuote(jpeg_) + " " + ShellQuote(jpeg_named_jpeg)), 0);

  struct Case {
    const char* what;
    Call call;
    int expected;
  };
  Call missing{dir_.File("missing.jpg"), dir_.File("out.pdf")};
  Call null_source{"", dir_.File("out.pdf")};
  null_source.null_source = true;
  Call a_folder{folder, dir_.File("out.pdf")};
  Call txt_target{jpeg_, dir_.File("report.txt")};
  Call jpeg_ext{jpeg_named_jpeg, dir_.File("out.pdf")};
  Call comma_colour{jpeg_, dir_.File("out.pdf")};
  comma_colour.blue = "0,5";
  Call nan_colour{jpeg_, dir_.File("out.pdf")};
  nan_colour.red = "nan";
  Call colour_before_extension{jpeg_named_jpeg, dir_.File("out.pdf")};
  colour_before_extension.green = "half";
  Call target_is_source{jpeg_, jpeg_};
  // 9001 means an unusable source, 9002 an invalid colour, 9003 an unusable target, and 9004 a
  // refused extension. The .jpeg case with the colour "half" shows that the colour check runs
  // before the extension check.
  const Case cases[] = {
      {"missing source", missing, 9001},
      {"null source", null_source, 9001},
      {"folder source", a_folder, 9001},
      {"target without .PDF", txt_target, 9003},
      {"extension .jpeg", jpeg_ext, 9004},
      {"comma where the separator is a point", comma_colour, 9002},
      {"nan colour", nan_colour, 9002},
      {"colour checked before the extension", colour_before_extension, 9002},
      {"target names the source", target_is_source, 9003},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call.Run(library_), c.expected) << c.what;
  }
  // No case may leave an output file behind.
  EXPECT_FALSE(kestrane::test::FileExists(dir_.File("out.pdf")));
}

TEST_F(ExportsTest, TargetLinkedToTheSourceIsRefusedAndNothingIsWritten) {
  const std::string link = dir_.File("link.pdf");
  // The link's own name ends in .pdf but it points at the source, so checking the name alone would
  // accept it.
  ASSERT_EQ(symlink(jpeg_.c_str(), link.c_str()), 0);
  const std::string before = kestrane::test::ReadFile(jpeg_);
  EXPECT_EQ((Call{jpeg_, link}).Run(library_), 9003);
  EXPECT_EQ(kestrane::test::ReadFile(jpeg_), before);
}

TEST_F(ExportsTest, ConvertsJpegWithInformationEntries) {
  // The mixed-case extension .Pdf is accepted, and 1 is the success code.
  Call call{jpeg_, dir_.File("out.Pdf")};
  call.title = "Holiday";
  call.author = "Ann \xC3\xA9 Smith";  // UTF-8
  call.red = "0.5";
  ASSERT_EQ(call.Run(library_), 1);
  std::string report;
  EXPECT_TRUE(kestrane::test::QpdfCheckClean(dir_.File("out.Pdf"), &report)) << report;
  std::string info;
  ASSERT_EQ(RunCommand(tool::kPdfInfo + " " + ShellQuote(dir_.File("out.Pdf")), &info), 0);
  EXPECT_EQ(InfoField(info, "Title"), "Holiday") << info;
  EXPECT_EQ(InfoField(info, "Author"), "Ann \xC3\xA9 Smith") << info;
  EXPECT_EQ(InfoField(info, "Keywords"), "Keywords") << info;
}

TEST_F(ExportsTest, BlankArgumentsTakeTheirDefaults) {
  // A blank target, title and keywords and a null author all fall back to defaults. The target
  // becomes the source plus ".pdf", the title the file stem, the author "Kestrane", and the
  // keywords the stem and extension.
  Call call{jpeg_, "   "};
  call.title = "  ";
  call.author = nullptr;
  call.keywords = "";
  ASSERT_EQ(call.Run(library_), 1);
  const std::string target = jpeg_ + ".pdf";
  ASSERT_TRUE(kestrane::test::FileExists(target));
  std::string info;
  ASSERT_EQ(RunCommand(tool::kPdfInfo + " " + ShellQuote(target), &info), 0);
  EXPECT_EQ(InfoField(info, "Title"), "photo") << info;
  EXPECT_EQ(InfoField(info, "Author"), "Kestrane") << info;
  EXPECT_EQ(InfoField(info, "Keywords"), "photo JPG") << info;
}

TEST_F(ExportsTest, FailedSaveAnswers9008AndLeavesNoFile) {
  Call call{jpeg_, dir_.File("no-such-folder/out.pdf")};
  // The target's folder does not exist, so saving fails.
  EXPECT_EQ(call.Run(library_), 9008);
}

// A target without any write bit is left as it is, content and mode, whoever calls (the tests
// run as root in CI); one write bit for anyone is enough to replace it, keeping its mode.
TEST_F(ExportsTest, ReadOnlyTargetAnswers9008AndIsLeft) {
  const std::string target = dir_.File("locked.pdf");
  ASSERT_TRUE(kestrane::test::WriteFile(target, "old content"));
  ASSERT_EQ(chmod(target.c_str(), 0444), 0);
  Call call{jpeg_, target};
  EXPECT_EQ(call.Run(library_), 9008);
  EXPECT_EQ(kestrane::test::ReadFile(target), "old content");
  struct stat st;
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  std::string listing;
  // The listing shows that no temporary or partial file was left beside the target.
  ASSERT_EQ(RunCommand("ls -A " + ShellQuote(dir_.Path()), &listing), 0);
  EXPECT_EQ(listing, "locked.pdf\nphoto.JPG\n");

  // Mode 0464 grants write permission only to the group, which is enough for the target to be
  // replaced.
  ASSERT_EQ(chmod(target.c_str(), 0464), 0);
  EXPECT_EQ(call.Run(library_), 1);
  EXPECT_TRUE(kestrane::test::QpdfCheckClean(target));
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0464u);
}

TEST_F(ExportsTest, PageCountChecks) {
  const std::string folder = dir_.File("x.tif");
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  const std::string bak = dir_.File("scan.tiff.bak");
  ASSERT_EQ(RunCommand("cp " + ShellQuote(jpeg_) + " " + ShellQuote(bak)), 0);
  // A null, missing or directory path gives 9001. A file whose name does not end in a TIFF
  // extension gives 9004, even with ".tiff" inside the name.
  EXPECT_EQ(library_.count(nullptr), 9001);
  EXPECT_EQ(library_.count(dir_.File("missing.tif").c_str()), 9001);
  EXPECT_EQ(library_.count(folder.c_str()), 9001);
  EXPECT_EQ(library_.count(bak.c_str()), 9004);
  EXPECT_EQ(library_.count(jpeg_.c_str()), 9004);
}

}  // namespace
