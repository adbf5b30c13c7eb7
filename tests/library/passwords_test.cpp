// Passwords outside ASCII: the readers that follow the PDF standard (mupdf, qpdf) turn a typed
// password into PDFDocEncoding before hashing it, so a password whose characters all have a
// PDFDocEncoding code is stored that way. Poppler's command-line tools hash the typed bytes as
// they stand; they open such a file when given the PDFDocEncoding bytes. A password with any
// other character keeps its UTF-8 bytes, which qpdf and poppler open.
#include <gtest/gtest.h>

#include <string>

#include "library/password_encoding.h"
#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::QpdfCheckClean;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;

TEST(PasswordBytes, PdfDocEncodingWhereEveryCharacterHasACode) {
  const struct {
    std::string text, bytes;
  } cases[] = {
      {"plain pw", "plain pw"},
      {"\xE2\x82\xAC", "\xA0"},                                  // euro sign
      {"Caf\xC3\xA9 \xE2\x80\xA2 \xC5\x92", "Caf\xE9 \x80 \x96"},  // e acute, bullet, OE
      {"\xCB\x98\xEF\xAC\x81", "\x18\x93"},                      // breve, fi ligature
      // Outside PDFDocEncoding, or not UTF-8: the bytes as given.
      {"\xCE\xA9mega \xE2\x82\xAC", "\xCE\xA9mega \xE2\x82\xAC"},  // Greek capital omega
      {"no\xC2\xA0" "break", "no\xC2\xA0" "break"},                // no-break space (0xA0 is the euro)
      {"soft\xC2\xAD", "soft\xC2\xAD"},                            // soft hyphen: no code
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF\x80 bytes", "\xFF\x80 bytes"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(kestrane::PasswordBytes(c.text), c.bytes) << c.text;
}

// Each encryption the export offers, opened with the password typed as UTF-8.
TEST(Passwords, ReadersOpenTheConversionWithTheTypedPassword) {
  TempDir dir;
  const std::string png = dir.File("picture.png");
  ASSERT_EQ(RunCommand(tool::kConvert + " -size 40x30 xc:#3060C0 " + ShellQuote(png)), 0);
  const std::string user = "\xE2\x82\xAC" "uro", user_pdfdoc = "\xA0uro";
  const std::string owner = "\xC5\x92uvre \xC3\xA9t\xC3\xA9", owner_pdfdoc = "\x96uvre \xE9t\xE9";
  const std::string outside = "\xCE\xA9mega";

  auto opens = [](const std::string& command) { return RunCommand(command + " >/dev/null 2>&1") == 0; };
  for (int encryption : {1, 2, 3}) {
    SCOPED_TRACE(encryption);
    const std::string pdf = dir.File("locked" + std::to_string(encryption) + ".pdf");
    ASSERT_EQ((kestrane::test::Conversion{.source = png, .target = pdf, .encryption = encryption,
                                          .master_password = owner, .user_password = user}.Run()),
              1);
    const std::string file = " " + ShellQuote(pdf);
    for (const std::string& password : {user, owner}) {
      std::string report;
      EXPECT_TRUE(QpdfCheckClean(pdf, &report, password)) << report;
      EXPECT_TRUE(opens(tool::kMutool + " draw -o /dev/null -p " + ShellQuote(password) + file)) << password;
    }
    EXPECT_FALSE(opens(tool::kMutool + " draw -o /dev/null -p wrong" + file));
    const std::string render = tool::kPdfToCairo + " -png -singlefile ";
    EXPECT_TRUE(opens(render + "-upw " + ShellQuote(user_pdfdoc) + file + " " + ShellQuote(dir.File("u"))));
    EXPECT_TRUE(opens(render + "-opw " + ShellQuote(owner_pdfdoc) + file + " " + ShellQuote(dir.File("o"))));
    EXPECT_FALSE(opens(render + "-upw wrong" + file + " " + ShellQuote(dir.File("w"))));

    // A password with a character outside PDFDocEncoding keeps its UTF-8 bytes.
    const std::string other = dir.File("other" + std::to_string(encryption) + ".pdf");
    ASSERT_EQ((kestrane::test::Conversion{.source = png, .target = other, .encryption = encryption,
                                          .master_password = outside, .user_password = outside}.Run()),
              1);
    std::string report;
    EXPECT_TRUE(QpdfCheckClean(other, &report, outside)) << report;
    EXPECT_TRUE(opens(render + "-upw " + ShellQuote(outside) + " " + ShellQuote(other) + " " + ShellQuote(dir.File("x"))));
  }
}

}  // namespace
