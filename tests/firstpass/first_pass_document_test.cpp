/*
 * Checks the first-pass document: the saved layout of a new document, how gaps and deleted objects
 * appear in the cross-reference table, and the order of the object list. It also checks how /V and
 * /R of an encryption dictionary map to a state and key length, and how information entries are
 * stored and read back. XRefLines pulls the last table out of the saved text so its lines can be
 * compared.
 */
#include <gtest/gtest.h>


#include "firstpass/first_pass_document.h"
#include "firstpass/first_pass_writer.h"

namespace kestrane::firstpass {
namespace {

// The cross-reference lines of a written file, without their line ends.
std::vector<std::string> XRefLines(const std::string& file) {
  std::vector<std::string> lines;
  // rfind picks the last table. start + 5 skips "xref\n", so the next line feed ends the
  // subsection header.
  const size_t start = file.rfind("xref\n0 ");
  if (start == std::string::npos) return lines;
  size_t at = file.find('\n', start + 5) + 1;
  // Each entry takes 20 bytes, and the first 18 hold the offset, generation and kind without the
  // two-byte line end.
  while (file.compare(at, 7, "trailer") != 0 && at + 20 <= file.size()) {
    lines.push_back(file.substr(at, 18));
    at += 20;
  }
  return lines;
}

TEST(FirstPassDocument, NewDocumentLayout) {
  TFirstPassWriter writer;
  TFirstPassDocument& document = *writer.SelectedDocument();
  const std::string file = document.SaveToString();
  // The header is the version line followed by a comment line of high bytes.
  ASSERT_EQ(file.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
  const auto lines = XRefLines(file);
  // Object 0 plus six objects.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "0000000000 65535 f");
  for (size_t i = 1; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(10), " 00000 n") << i;
    // Each offset points at "i 0 obj".
    const size_t offset = std::stoul(lines[i].substr(0, 10));
    // The compared length is the digits of i plus the 6 characters of " 0 obj".
    EXPECT_EQ(file.compare(offset, std::to_string(i).size() + 6, std::to_string(i) + " 0 obj"), 0) << i;
  }
  EXPECT_NE(file.find("/LC /vOVO"), std::string::npos);
  const size_t font = file.find("/Font <<\n/cSQDF");
  ASSERT_NE(font, std::string::npos);
  // 15 is the length of "/Font <<\n/cSQDF". The next 8 characters must be lowercase hex, followed
  // by a reference to object 6.
  const std::string name = file.substr(font + 15, 8);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos) << name;
  EXPECT_EQ(file.compare(font + 23, 7, " 6 0 R\n"), 0);
  EXPECT_NE(file.find("/BaseFont /Helvetica"), std::string::npos);
  const size_t startxref = file.rfind("startxref\n");
  // startxref holds the offset of the last table.
  EXPECT_EQ(std::stoul(file.substr(startxref + 10)), file.rfind("xref\n0 "));
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

TEST(FirstPassDocument, DeletedGapsAndTrailerKeys) {
  TFirstPassDocument document;
  TPDFStructure& s = document.Store();
  auto one = std::make_unique<TFirstPassObject>();
  one->number = 1;
  one->value = s.NewNumeric(1);
  auto three = std::make_unique<TFirstPassObject>();
  three->number = 3;
  three->value = s.NewNumeric(3);
  three->MarkDeleted();
  auto three_again = std::make_unique<TFirstPassObject>();
  three_again->number = 3;
  // The deleted object 3 goes in before object 1, yet the saved table still lists entries by
  // number.
  ASSERT_TRUE(document.InsertObject(three));
  ASSERT_TRUE(document.InsertObject(one));
  EXPECT_FALSE(document.InsertObject(three_again));
  EXPECT_NE(three_again, nullptr);  // refused: the caller keeps it
  document.Trailer()->SetValue("XRefStm", s.NewNumeric(1234));

  const std::string file = document.SaveToString();
  const auto lines = XRefLines(file);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1].substr(10), " 00000 n");
  // Number 2 was never inserted, so its line is a free entry with offset 0.
  EXPECT_EQ(lines[2], "0000000000 00000 f");
  // The deleted object is written, its line is free but keeps the offset.
  const size_t offset = std::stoul(lines[3].substr(0, 10));
  EXPECT_EQ(lines[3].substr(10), " 00000 f");
  EXPECT_EQ(file.compare(offset, 7, "3 0 obj"), 0);
  EXPECT_NE(file.find("/XRefStm 1234"), std::string::npos);
}

TEST(FirstPassDocument, ObjectListOrder) {
  TFirstPassObjectList list;
  for (auto [n, g] : {std::pair{5, 0}, {2, 0}, {5, 3}, {9, 1}}) {
    auto object = std::make_unique<TFirstPassObject>();
    object->number = n;
    object->generation = g;
    list.Add(object);
  }
  ASSERT_EQ(list.Count(), 4);
  // Objects are ordered by number, so number 2, added second, comes first, and the two number-5
  // objects follow at 1 and 2.
  EXPECT_EQ(list.Items(0)->number, 2);
  EXPECT_EQ(list.Items(1)->generation, 3);  // higher generation first
  EXPECT_EQ(list.Items(2)->generation, 0);
  EXPECT_EQ(list.HighestNumber(), 9);
  // NextNumber is one past the highest number.
  EXPECT_EQ(list.NextNumber(), 10);
  EXPECT_NE(list.Find(5, 3), nullptr);
  // Find needs both the number and the generation to match.
  EXPECT_EQ(list.Find(5, 1), nullptr);
}

TEST(FirstPassDocument, EncryptionStates) {
  struct Case {
    int v, r;
    int state, bits;
  } cases[] = {{4, 4, 1, 128}, {5, 5, 2, 0}, {1, 2, 1, 40}, {2, 3, 1, 128}, {4, 3, 2, 0}};
  for (const Case& c : cases) {
    TFirstPassDocument document;
    TPDFStructure& s = document.Store();
    TPDFDictionary* encrypt = s.NewDictionary();
    encrypt->SetValue("Filter", s.NewName("Standard"));
    encrypt->SetValue("V", s.NewNumeric(c.v));
    encrypt->SetValue("R", s.NewNumeric(c.r));
    encrypt->SetValue("Length", s.NewNumeric(128));
    document.Trailer()->SetValue("Encrypt", document.AddObjectRef(encrypt));
    EXPECT_EQ(document.EncryptionState(), c.state) << c.v;
    EXPECT_EQ(document.Encryption().key_bits, c.bits) << c.v;
    // Nothing is set or read on an encrypted document.
    document.SetInfo("Title", "x");
    EXPECT_EQ(document.GetInfo("Title"), "");
  }
  TFirstPassDocument document;
  document.Trailer()->SetValue("Encrypt", document.AddObjectRef(document.Store().NewNumeric(1)));
  // An /Encrypt that resolves to a number rather than a dictionary gives state 0.
  EXPECT_EQ(document.EncryptionState(), 0);
}

TEST(FirstPassDocument, InformationEntries) {
  TFirstPassDocument document;
  document.NewDocument();
  document.SetInfo("Title", "Caf\xE9 \x80 \x8C");
  auto* title = As<TPDFString>(document.InfoDictionary()->GetValue("Title", true));
  ASSERT_NE(title, nullptr);
  // The stored string differs from the input at the bytes 0x80 and 0x8C, and GetInfo maps them
  // back to the original text.
  EXPECT_EQ(title->GetValue(), "Caf\xE9 \xA0 \x96");
  EXPECT_EQ(document.GetInfo("Title"), "Caf\xE9 \x80 \x8C");
  document.SetInfo("Title", "");
  // Setting an empty value removes the key.
  EXPECT_EQ(document.InfoDictionary()->GetValue("Title"), nullptr);
}

}  // namespace
}  // namespace kestrane::firstpass
