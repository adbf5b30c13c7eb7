// Files qpdf encrypts, opened by the engine with the user and the owner password.
#include <gtest/gtest.h>

#include <sys/wait.h>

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

struct Output {
  int status = -1;
  std::string text;
};

Output RunCommand(const std::string& command) {
  Output out;
  out.status = test::RunCommand(command, &out.text);
  return out;
}

std::string Quote(const std::string& text) { return "'" + text + "'"; }

std::string BinaryBytes() {
  std::string bytes;
  for (int i = 0; i < 2000; ++i) bytes.push_back(static_cast<char>((i * 91 + i / 5) & 0xFF));
  return bytes;
}

const char kContent[] = "1 0 0 rg 20 20 300 200 re f\n";

// A plain file with strings in the information dictionary and in the catalog, a content
// stream and a binary stream that the catalog names.
void WritePlainSample(const std::string& path) {
  TPDFDocument d;
  d.NewDocument();
  TPDFStructure& s = d.Store();
  d.SetInfo("Title", "Plain title");
  d.SetInfo("Subject", std::string("bytes \x01\xff\x80 (end)", 15));
  TPDFStream* content = s.NewStream(kContent);
  const int content_number = d.AddObject(content)->number;
  As<TPDFDictionary>(d.ResolveReference(2, 0))->SetValue("Contents", s.NewIndRef(content_number, 0));
  TPDFStream* binary = s.NewStream(BinaryBytes());
  binary->Dictionary()->SetValue("Label", s.NewString("stream label"));
  d.RootDictionary()->SetValue("KestraneData", d.AddObjectRef(binary));
  d.RootDictionary()->SetValue("KestraneNote", s.NewString("catalog note", TPDFString::kHex));
  ASSERT_TRUE(d.SaveToFile(path));
}

std::string StringAt(TPDFDictionary* dictionary, const char* key) {
  auto* string = dictionary ? As<TPDFString>(dictionary->GetValue(key, true)) : nullptr;
  return string ? string->GetValue() : std::string("<missing>");
}

// The loaded document holds the sample's strings and streams in plain.
void ExpectSampleContent(TPDFDocument& d) {
  TPDFDictionary* info = As<TPDFDictionary>(d.Trailer()->GetValue("Info", true));
  EXPECT_EQ(StringAt(info, "Title"), "Plain title");
  EXPECT_EQ(StringAt(info, "Subject"), std::string("bytes \x01\xff\x80 (end)", 15));
  TPDFDictionary* root = As<TPDFDictionary>(d.Trailer()->GetValue("Root", true));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(StringAt(root, "KestraneNote"), "catalog note");
  auto* binary = As<TPDFStream>(root->GetValue("KestraneData", true));
  ASSERT_NE(binary, nullptr);
  EXPECT_TRUE(binary->GetDecodedData() == BinaryBytes());
  EXPECT_EQ(StringAt(binary->Dictionary(), "Label"), "stream label");
  auto* page = As<TPDFDictionary>(As<TPDFArray>(As<TPDFDictionary>(root->GetValue("Pages", true))
                                                    ->GetValue("Kids", true))->GetItem(0));
  TPDFDictionary* page_dictionary = As<TPDFDictionary>(Resolve(page ? static_cast<TPDFObject*>(page) : nullptr));
  if (!page_dictionary) {
    auto* kids = As<TPDFArray>(As<TPDFDictionary>(root->GetValue("Pages", true))->GetValue("Kids", true));
    page_dictionary = As<TPDFDictionary>(Resolve(kids->GetItem(0)));
  }
  ASSERT_NE(page_dictionary, nullptr);
  // Selecting the page may have added the engine's own content stream after ours.
  TPDFObject* contents = page_dictionary->GetValue("Contents", true);
  if (auto* array = As<TPDFArray>(contents)) contents = Resolve(array->GetItem(0));
  auto* content = As<TPDFStream>(contents);
  ASSERT_NE(content, nullptr) << page_dictionary->ToText();
  EXPECT_EQ(content->GetDecodedData(), kContent);
}

struct QpdfCase {
  const char* name;
  const char* arguments;  // between --encrypt and --
  const char* extra;      // further qpdf options
  int revision;
};

const QpdfCase kQpdfCases[] = {
    {"rc4-40", "--allow-weak-crypto --encrypt usr own 40 --print=n --modify=n", "", 2},
    {"rc4-128", "--allow-weak-crypto --encrypt usr own 128 --use-aes=n --extract=n --accessibility=n", "", 3},
    {"aes-128", "--encrypt usr own 128 --use-aes=y --print=low --modify=annotate", "", 4},
    {"aes-128-objstm", "--encrypt usr own 128 --use-aes=y", "--object-streams=generate", 4},
    {"rc4-128-no-user", "--allow-weak-crypto --encrypt '' own 128 --use-aes=n --print=none", "", 3},
};

TEST(EncryptionOpen, QpdfEncryptedFilesOpenWithEitherPassword) {
  test::TempDir folder;
  const std::string plain = folder.File("plain.pdf");
  WritePlainSample(plain);
  ASSERT_EQ(RunCommand(tool::kQpdf + " --check " + Quote(plain)).status, 0);
  for (const QpdfCase& c : kQpdfCases) {
    SCOPED_TRACE(c.name);
    const std::string encrypted = folder.File(std::string(c.name) + ".pdf");
    Output made = RunCommand(std::string(tool::kQpdf + " ") + c.extra + " " + c.arguments + " -- " + Quote(plain) + " " +
                             Quote(encrypted));
    ASSERT_EQ(made.status, 0) << made.text;
    const bool has_user = std::string(c.arguments).find("''") == std::string::npos;

    for (const char* password : {"usr", "own"}) {
      if (!has_user && std::string(password) == "usr") continue;
      SCOPED_TRACE(password);
      TPDFDocument d;
      d.password_to_try = password;
      ASSERT_TRUE(d.LoadFromFile(encrypted));
      EXPECT_EQ(d.EncryptionState(), 0);  // decrypted on loading
      ExpectSampleContent(d);
      // Saved again, the file is plain and whole.
      const std::string saved = folder.File("saved.pdf");
      ASSERT_TRUE(d.SaveToFile(saved));
      Output check = RunCommand(tool::kQpdf + " --check " + Quote(saved));
      EXPECT_EQ(check.status, 0) << check.text;
      EXPECT_NE(check.text.find("File is not encrypted"), std::string::npos) << check.text;
    }

    // Without a password: recognised, the empty user password works only without one. A
    // catalog inside an encrypted object stream cannot be read without the password.
    if (std::string(c.extra).empty()) {
      TPDFDocument d;
      ASSERT_TRUE(d.LoadFromFile(encrypted));
      EXPECT_EQ(d.EncryptionState(), 1);
      EXPECT_EQ(d.encryption.revision, c.revision);
      EXPECT_EQ(d.working_password.empty(), has_user);
      EXPECT_TRUE(d.CheckOwnerPassword("own"));
      EXPECT_FALSE(d.CheckOwnerPassword("usr"));
      EXPECT_EQ(d.CheckUserPassword("usr"), has_user);
    }

    // A wrong password is refused and the document stays encrypted (or, with the catalog in
    // an encrypted object stream, does not load).
    {
      TPDFDocument d;
      d.password_to_try = "wrong";
      if (!std::string(c.extra).empty()) {
        EXPECT_FALSE(d.LoadFromFile(encrypted));
        continue;
      }
      ASSERT_TRUE(d.LoadFromFile(encrypted));
      EXPECT_EQ(d.EncryptionState(), 1);
      // Loading ends by trying the empty password, which opens a file without a user password.
      EXPECT_EQ(d.working_password.empty(), has_user);
      if (has_user) {
        TPDFDictionary* info = As<TPDFDictionary>(d.Trailer()->GetValue("Info", true));
        EXPECT_NE(StringAt(info, "Title"), "Plain title");
      }
    }
  }
}

TEST(EncryptionOpen, RoundtripToolDecryptsWithPassword) {
  test::TempDir folder;
  const std::string plain = folder.File("plain.pdf");
  WritePlainSample(plain);
  const std::string tool = std::string(KESTRANE_TOOLS_DIR) + "/pdf_roundtrip";
  for (const QpdfCase& c : kQpdfCases) {
    SCOPED_TRACE(c.name);
    const std::string encrypted = folder.File("in.pdf");
    const std::string out = folder.File("out.pdf");
    ASSERT_EQ(RunCommand(std::string(tool::kQpdf + " ") + c.extra + " " + c.arguments + " -- " + Quote(plain) + " " +
                         Quote(encrypted)).status, 0);
    Output run = RunCommand(Quote(tool) + " " + Quote(encrypted) + " " + Quote(out) + " own");
    ASSERT_EQ(run.status, 0) << run.text;
    Output check = RunCommand(tool::kQpdf + " --check " + Quote(out));
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_NE(check.text.find("File is not encrypted"), std::string::npos) << check.text;
    TPDFDocument d;
    ASSERT_TRUE(d.LoadFromFile(out));
    ExpectSampleContent(d);
  }
}

}  // namespace
}  // namespace kestrane

namespace kestrane {
namespace {

// A file encrypted without a user password opens without one, even when its catalog sits in
// an encrypted object stream, and is written back still encrypted and readable.
TEST(EncryptionOpen, NoUserPasswordOpensAndStaysEncrypted) {
  test::TempDir folder;
  const std::string plain = folder.File("plain.pdf");
  WritePlainSample(plain);
  const std::string encrypted = folder.File("in.pdf");
  const std::string out = folder.File("out.pdf");
  for (const char* mode : {"128 --use-aes=y", "128 --use-aes=n"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(RunCommand(std::string(tool::kQpdf + " --allow-weak-crypto --object-streams=generate --encrypt '' owner ") + mode + " -- " +
                         Quote(plain) + " " + Quote(encrypted)).status, 0);
    const std::string tool = std::string(KESTRANE_TOOLS_DIR) + "/pdf_roundtrip";
    Output run = RunCommand(Quote(tool) + " " + Quote(encrypted) + " " + Quote(out));
    ASSERT_EQ(run.status, 0) << run.text;
    Output check = RunCommand(tool::kQpdf + " --check " + Quote(out));
    EXPECT_EQ(check.status, 0) << check.text;
    EXPECT_EQ(check.text.find("WARNING"), std::string::npos) << check.text;
    EXPECT_EQ(check.text.find("File is not encrypted"), std::string::npos) << check.text;
    Output decrypted = RunCommand(tool::kQpdf + " --decrypt " + Quote(out) + " " + Quote(folder.File("plain-again.pdf")));
    ASSERT_EQ(decrypted.status, 0) << decrypted.text;
    TPDFDocument d;
    ASSERT_TRUE(d.LoadFromFile(folder.File("plain-again.pdf")));
    ExpectSampleContent(d);
  }
}

}  // namespace
}  // namespace kestrane
