// Documents the engine encrypts, checked with qpdf and pdftocairo.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

// Holds a command's exit status, -1 until a command has run, and its captured output.
struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command, answering its exit status and standard output (and error).
Output RunCommand(const std::string& command) {
  Output out;
  out.status = test::RunCommand(command, &out.text);
  return out;
}

using test::ReadFile;


// 3000 bytes where byte i is (i * 37 + i / 7) & 0xFF, e.g. i = 7 gives 260 & 0xFF = 4, so the
// stream holds binary values that the decrypted copy must match exactly.
std::string BinaryBytes() {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 37 + i / 7) & 0xFF));
  return bytes;
}

// Its text is searched for in the saved file: "re f" must not appear once the stream is encrypted.
const char kContent[] = "0 0 1 rg 10 10 200 100 re f\n";

// A page with a filled rectangle, information strings and a binary stream; answers the
// object numbers of the two streams.
void BuildSample(TPDFDocument& d, int& content_number, int& binary_number) {
  d.NewDocument();
  TPDFStructure& s = d.Store();
  d.SetInfo("Title", "Secret title");
  d.SetInfo("Author", "Somebody (with parentheses)");
  TPDFStream* content = s.NewStream(kContent);
  content_number = d.AddObject(content)->number;
  // The code takes object 2, generation 0, of the new document as the page dictionary whose
  // Contents it replaces.
  TPDFDictionary* page = As<TPDFDictionary>(d.ResolveReference(2, 0));
  page->SetValue("Contents", s.NewIndRef(content_number, 0));
  TPDFStream* binary = s.NewStream(BinaryBytes());
  binary_number = d.AddObject(binary)->number;
  d.RootDictionary()->SetValue("KestraneData", s.NewIndRef(binary_number, 0));
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

TEST(EncryptionInterop, EngineEncryptedFilesReadInQpdfAndPoppler) {
  // Modes 0, 1 and 2 are expected to give revisions 2, 3 and 4 with 5-, 16- and 16-byte keys, mode
  // 2 using AESv2; low and high are the permission bytes passed to Encrypt and p the P value qpdf
  // must report.
  struct Case {
    int mode;
    uint8_t low, high;
    const char* user;
    int revision;
    int32_t p;
    size_t key_length;
  } cases[] = {
      {0, 15, 15, "user", 2, -4, 5},       {0, 0, 0, "", 2, -64, 5},
      {0, 5, 0, "user", 2, -52, 5},        {1, 15, 8, "user", 3, -1796, 16},
      {1, 14, 8, "", 3, -1800, 16},        {1, 15, 15, "user", 3, -4, 16},
      {2, 15, 15, "", 4, -4, 16},          {2, 3, 2, "user", 4, -3372, 16},
      {2, 0, 0, "user", 4, -3904, 16},
  };
  test::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " P " + std::to_string(c.p) + " user '" + c.user + "'");
    TPDFDocument d;
    int content_number = 0, binary_number = 0;
    BuildSample(d, content_number, binary_number);
    // Encrypt answers 1 on success; the owner password is the same in every case.
    ASSERT_EQ(d.Encrypt("owner pw", c.user, c.mode, c.low, c.high), 1);
    const std::string path = folder.File("encrypted.pdf");
    ASSERT_TRUE(d.SaveToFile(path));
    const std::string file = ReadFile(path);
    // Neither the title nor the content operators may appear in plain in the saved bytes.
    EXPECT_EQ(file.find("Secret title"), std::string::npos);
    EXPECT_EQ(file.find("re f"), std::string::npos);

    const std::string user = "--password=" + Quote(c.user) + " ";
    const std::string owner = "--password='owner pw' ";
    Output shown = RunCommand(tool::kQpdf + " --show-encryption-key --show-encryption " + user + Quote(path));
    ASSERT_EQ(shown.status, 0) << shown.text;
    EXPECT_NE(shown.text.find("R = " + std::to_string(c.revision) + "\n"), std::string::npos) << shown.text;
    EXPECT_NE(shown.text.find("P = " + std::to_string(c.p) + "\n"), std::string::npos) << shown.text;
    const size_t key_at = shown.text.find("Encryption key = ");
    ASSERT_NE(key_at, std::string::npos) << shown.text;
    const size_t key_end = shown.text.find('\n', key_at);
    // The key is printed in hex, two characters per byte, after the 17-character prefix
    // "Encryption key = ": a 5-byte key gives 10 characters.
    EXPECT_EQ(key_end - key_at - 17, 2 * c.key_length) << shown.text;
    EXPECT_EQ(shown.text.find("AESv2") != std::string::npos, c.mode == 2) << shown.text;
    // The two permission lines follow the bits with values 1 and 8 in low, e.g. low 5 allows
    // low-resolution printing but not annotation changes.
    EXPECT_EQ(shown.text.find("print low resolution: allowed") != std::string::npos, (c.low & 1) != 0);
    EXPECT_EQ(shown.text.find("modify annotations: allowed") != std::string::npos, (c.low & 8) != 0);

    for (const std::string& password : {user, owner}) {
      Output check = RunCommand(tool::kQpdf + " --check " + password + Quote(path));
      EXPECT_EQ(check.status, 0) << check.text;
      EXPECT_EQ(check.text.find("WARNING"), std::string::npos) << check.text;
    }
    // A wrong password is only expected to fail when a user password is set.
    if (*c.user) {
      EXPECT_NE(RunCommand(tool::kQpdf + " --check --password=wrong " + Quote(path)).status, 0);
    }

    // qpdf decrypts every string and stream to what the engine held.
    const std::string plain = folder.File("plain.pdf");
    // The decrypted copy must check clean and report that it is not encrypted.
    ASSERT_EQ(RunCommand(tool::kQpdf + " --decrypt " + user + Quote(path) + " " + Quote(plain)).status, 0);
    Output checked = RunCommand(tool::kQpdf + " --check " + Quote(plain));
    EXPECT_EQ(checked.status, 0) << checked.text;
    EXPECT_NE(checked.text.find("File is not encrypted"), std::string::npos) << checked.text;
    // The check relies on the information dictionary being object 4; qpdf prints the parentheses
    // inside the author string escaped.
    Output info = RunCommand(tool::kQpdf + " --show-object=4 " + user + Quote(path));
    EXPECT_NE(info.text.find("/Title (Secret title)"), std::string::npos) << info.text;
    EXPECT_NE(info.text.find("/Author (Somebody \\(with parentheses\\))"), std::string::npos) << info.text;
    // Raw stream data is printed decrypted but not run through filters, so it must equal the exact
    // bytes the engine was given.
    const std::string stream_show = tool::kQpdf + " --raw-stream-data " + user + "--show-object=";
    EXPECT_EQ(RunCommand(stream_show + std::to_string(content_number) + " " + Quote(path)).text, kContent);
    // Compared through EXPECT_TRUE so a failure does not print 3000 binary bytes.
    EXPECT_TRUE(RunCommand(stream_show + std::to_string(binary_number) + " " + Quote(path)).text == BinaryBytes());

    // Poppler renders with the user password, and refuses a wrong one when one is set.
    const std::string image = folder.File("page");
    // pdftocairo renders at 72 dpi into page.png with the user password, which may be empty.
    Output render = RunCommand(tool::kPdfToCairo + " -r 72 -png -singlefile -upw " + Quote(c.user) + " " + Quote(path) + " " + Quote(image));
    EXPECT_EQ(render.status, 0) << render.text;
    EXPECT_FALSE(ReadFile(image + ".png").empty());
    if (*c.user) {
      // With a wrong user password pdftocairo must exit with an error.
      EXPECT_NE(RunCommand(tool::kPdfToCairo + " -png -singlefile -upw wrong " + Quote(path) + " " + Quote(image + "x")).status, 0);
    }
  }
}

}  // namespace
}  // namespace kestrane
