// File names as a host program passes them: UTF-8 bytes that reach the file system unchanged.
// Non-ASCII source and target names (characters of two, three and four bytes) convert through
// every way a source is opened — a PNG, every page of a TIFF, a TIFF drawn whole through the
// GDI+ module, a metafile, the page count — and the PDF appears under exactly the target's
// bytes; a name that is not valid UTF-8 names no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::Conversion;
using kestrane::test::FileExists;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;
using kestrane::test::WriteFile;

// "Größe ünïcödé 图" and the musical G clef U+1D11E (four bytes in UTF-8).
const std::string kGerman = "Gr\xC3\xB6\xC3\x9F" "e \xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9 \xE5\x9B\xBE";
const std::string kClef = "\xF0\x9D\x84\x9E";

// The names in the folder, as bytes.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().native());
  return names;
}

class FileNamesTest : public ::testing::Test {
 protected:
  // An ImageMagick picture made under an ASCII name, then given the UTF-8 name.
  std::string Make(const std::string& name, const std::string& arguments, const std::string& extension) {
    const std::string made = dir_.File("made" + extension);
    EXPECT_EQ(RunCommand(tool::kConvert + " " + arguments + " " + ShellQuote(made)), 0);
    const std::string path = dir_.File(name);
    EXPECT_EQ(std::rename(made.c_str(), path.c_str()), 0);
    return path;
  }

  TempDir dir_;
};

TEST_F(FileNamesTest, NonAsciiNamesConvertUnderExactlyTheirBytes) {
  const std::string png = Make(kGerman + ".png", "-size 30x20 xc:#3060C0", ".png");
  const std::string tiff = Make(kClef + " Seiten " + kGerman + ".tif",
                                "-size 30x20 xc:#3060C0 -size 20x30 xc:#C03060 -depth 8 -compress none", ".tif");
  const std::string emf = dir_.File(kGerman + " " + kClef + ".emf");
  ASSERT_TRUE(WriteFile(emf, kestrane::test::BuildEmf(40, 30, {})));
  const auto count = kestrane::test::LoadGetTIFFcount();
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(tiff.c_str()), 2);

  const struct {
    const char* what;
    std::string source;
    std::string target;  // empty: the default target, source + ".pdf"
    int tiff_page;
  } cases[] = {
      {"PNG", png, kGerman + " " + kClef + ".pdf", 0},
      {"TIFF, every page", tiff, "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8 " + kClef + ".pdf", 99999},
      {"TIFF, page 2", tiff, kClef + kClef + ".pdf", 2},
      {"TIFF drawn whole through the GDI+ module", tiff, kClef + " whole.pdf", -1},
      {"EMF", emf, "", 0},
      {"PNG, default target", png, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::set<std::string> before = NamesIn(dir_.Path());
    const std::string target = c.target.empty() ? c.source + ".pdf" : dir_.File(c.target);
    EXPECT_EQ(Conversion({.source = c.source, .target = c.target.empty() ? "" : target, .tiff_page = c.tiff_page})
                  .Run(),
              1);
    std::set<std::string> expected = before;
    expected.insert(target.substr(dir_.Path().size() + 1));
    EXPECT_EQ(NamesIn(dir_.Path()), expected);  // exactly the target's bytes, and nothing else
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
  }
}

// A target name that is not valid UTF-8 cannot be written (9008) and leaves nothing, though the
// same bytes would make a name on disk; a source name that is not valid UTF-8 is missing (9001)
// for both exports.
TEST_F(FileNamesTest, NamesThatAreNotUtf8NameNoFile) {
  const std::string png = Make(kGerman + ".png", "-size 30x20 xc:#3060C0", ".png");
  for (const char* name : {"bad\xFF.pdf", "bad\xC3(.pdf", "bad\xED\xA0\x80.pdf", "bad\xF0\x9D\x84.pdf"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(name)));
    const std::set<std::string> before = NamesIn(dir_.Path());
    EXPECT_EQ(Conversion({.source = png, .target = dir_.File(name)}).Run(), 9008);
    EXPECT_EQ(NamesIn(dir_.Path()), before);
  }
  const std::string bad_source = dir_.File("bad\xF0\x9D\x84.tif");  // a 4-byte character cut short
  ASSERT_TRUE(WriteFile(bad_source, kestrane::test::ReadFile(png)));
  ASSERT_TRUE(FileExists(bad_source));
  EXPECT_EQ(Conversion({.source = bad_source, .target = dir_.File("out.pdf")}).Run(), 9001);
  EXPECT_EQ(kestrane::test::LoadGetTIFFcount()(bad_source.c_str()), 9001);
  EXPECT_FALSE(FileExists(dir_.File("out.pdf")));
}

// A target that is a symbolic link is written through: the file it names gets the PDF and keeps
// its permission bits, and the link stays; a dangling link makes the file it names. A link, or a
// default target, that names the source is the source itself (9003), which keeps its bytes.
TEST_F(FileNamesTest, LinkedTargetsAreWrittenThrough) {
  namespace fs = std::filesystem;
  const std::string png = Make("picture.png", "-size 30x20 xc:#3060C0", ".png");
  const std::string png_bytes = kestrane::test::ReadFile(png);
  fs::create_directory(dir_.File("files"));
  const std::string file = dir_.File("files/real.pdf");
  ASSERT_TRUE(WriteFile(file, "old"));
  fs::permissions(file, fs::perms(0600));
  fs::create_symlink("files/real.pdf", dir_.File("out.pdf"));
  fs::create_symlink("files/" + kGerman + ".pdf", dir_.File("dangling.pdf"));
  const std::set<std::string> top = NamesIn(dir_.Path());

  EXPECT_EQ(Conversion({.source = png, .target = dir_.File("out.pdf")}).Run(), 1);
  EXPECT_EQ(Conversion({.source = png, .target = dir_.File("dangling.pdf")}).Run(), 1);
  EXPECT_EQ(NamesIn(dir_.Path()), top);
  EXPECT_EQ(NamesIn(dir_.File("files")), (std::set<std::string>{"real.pdf", kGerman + ".pdf"}));
  for (const char* link : {"out.pdf", "dangling.pdf"}) EXPECT_TRUE(fs::is_symlink(dir_.File(link))) << link;
  EXPECT_EQ(fs::status(file).permissions(), fs::perms(0600));
  for (const std::string& written : {file, dir_.File("files/" + kGerman + ".pdf")}) {
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(written, &report)) << written << report;
  }

  fs::create_symlink("picture.png", dir_.File("source.pdf"));
  fs::create_symlink("picture.png", dir_.File("picture.png.pdf"));
  EXPECT_EQ(Conversion({.source = png, .target = dir_.File("source.pdf")}).Run(), 9003);
  EXPECT_EQ(Conversion({.source = png, .target = ""}).Run(), 9003);
  EXPECT_EQ(kestrane::test::ReadFile(png), png_bytes);
}

}  // namespace
