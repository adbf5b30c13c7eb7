// The blank document, numbering, information entries, version and the writer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <regex>
#include <vector>

#include "engine/pdf_document.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

using test::TempDir;

// A blank document starts at object number 1 and saves to the version 1.4 header plus a second
// comment line.
TEST(PdfDocument, BlankDocumentLayout) {
  TPDFDocument document;
  ASSERT_EQ(document.NewDocument(), 1);
  const std::string file = document.SaveToString();
  // rfind from position 0 can only match at the start, making this a starts-with check.
  ASSERT_EQ(file.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
  // Objects 1 to 5 in order, then a six-line table.
  size_t at = 0;
  // Each search begins at the previous hit, so objects 1 to 5 must appear in increasing order.
  for (int n = 1; n <= 5; ++n) {
    const size_t next = file.find("\n" + std::to_string(n) + " 0 obj\n", at);
    ASSERT_NE(next, std::string::npos) << n;
    at = next;
  }
  const size_t xref = file.find("xref\n0 6\n");
  ASSERT_NE(xref, std::string::npos);
  // xref + 9 skips "xref\n0 6\n"; every cross-reference line is exactly 20 bytes, so six lines
  // span 120.
  const std::string table = file.substr(xref + 9, 6 * 20);
  EXPECT_EQ(table.substr(0, 20), "0000000000 65535 f \n");
  for (int line = 1; line < 6; ++line) {
    const std::string entry = table.substr(static_cast<size_t>(line) * 20, 20);
    const size_t offset = std::stoul(entry.substr(0, 10));
    // The first ten digits are a byte offset that must land on "N 0 obj" for line N; the compared
    // length is the digits of N plus six for " 0 obj".
    EXPECT_EQ(file.compare(offset, std::to_string(line).size() + 6, std::to_string(line) + " 0 obj"), 0) << line;
    EXPECT_EQ(entry.substr(10), " 00000 n \n");
  }
  std::smatch m;
  // The /ID array holds two strings of 32 hex digits, which are equal for a new document.
  const std::regex trailer("trailer\n<<\n/Size 6\n/Root 3 0 R\n/Info 4 0 R\n/ID \\[ <([0-9A-F]{32})> <([0-9A-F]{32})> \\]\n>>\n");
  ASSERT_TRUE(std::regex_search(file, m, trailer)) << file.substr(xref);
  EXPECT_EQ(m[1], m[2]);
  EXPECT_NE(file.find("/LC /vIZI"), std::string::npos);
  const size_t startxref = file.find("startxref\n");
  // startxref must give the offset of the xref keyword itself, not of the table lines.
  EXPECT_EQ(std::stoul(file.substr(startxref + 10)), xref);
  EXPECT_EQ(file.substr(file.size() - 6), "%%EOF\n");
}

// NewDocument made objects 1 to 5, so the two unchecked additions take 6 and 7 and the next two 8
// and 9. /Size is one past the highest number, 10.
TEST(PdfDocument, NumberingContinuesFromTheHighest) {
  TPDFDocument document;
  document.NewDocument();
  document.AddObject(document.Store().NewNull());
  document.AddObject(document.Store().NewNull());
  EXPECT_EQ(document.AddObject(document.Store().NewNull())->number, 8);
  EXPECT_EQ(document.AddObject(document.Store().NewNull())->number, 9);
  EXPECT_EQ(document.Trailer()->GetInteger("Size", 0), 10);
}

TEST(PdfDocument, InformationEntries) {
  TPDFDocument document;
  document.NewDocument();
  document.SetInfo("Title", "First");
  TPDFString* title = As<TPDFString>(document.InfoDictionary()->GetValue("Title"));
  ASSERT_NE(title, nullptr);
  // Setting a key again rewrites the existing string object instead of storing a new one, so the
  // earlier pointer still sees the new text.
  document.SetInfo("Title", "Second");
  EXPECT_EQ(As<TPDFString>(document.InfoDictionary()->GetValue("Title")), title);
  EXPECT_EQ(title->GetValue(), "Second");
  // Empty text deletes the entry instead of storing an empty string.
  document.SetInfo("Title", "");
  EXPECT_EQ(document.InfoDictionary()->GetValue("Title"), nullptr);
  // A document with /Encrypt keeps its information as it is.
  TPDFDocument encrypted;
  encrypted.NewDocument();
  encrypted.Trailer()->SetValue("Encrypt", encrypted.Store().NewDictionary());
  encrypted.SetInfo("Author", "Nobody");
  // With /Encrypt present the call adds nothing, so Author stays absent.
  EXPECT_EQ(encrypted.InfoDictionary()->GetValue("Author"), nullptr);
}

// A requested version replaces the current one only when it is higher and well-formed. "1.10" and
// "16" leave 1.4 in place, while current texts that are empty, "1" or "x.y" give way to any valid
// request.
TEST(PdfDocument, VersionIsOnlyRaised) {
  struct Case {
    const char* current;
    const char* asked;
    const char* expected;
  } cases[] = {{"1.4", "1.6", "1.6"}, {"1.7", "1.6", "1.7"}, {"1.4", "1.3", "1.4"},
               {"1.4", "1.10", "1.4"}, {"1.4", "16", "1.4"},  {"", "1.5", "1.5"},
               {"1", "1.3", "1.3"},    {"x.y", "1.3", "1.3"}};
  for (const Case& c : cases) {
    TPDFDocument document;
    document.SetVersionText(c.current);
    document.SetVersion(c.asked);
    EXPECT_EQ(document.Version(), c.expected) << c.current << " <- " << c.asked;
  }
}

// Only "1.7" reaches the header as given; "", "1.10", "x.y" and "2" all fall back to %PDF-1.4.
TEST(PdfDocument, HeaderVersionIsAlwaysDigitPointDigit) {
  for (const char* version : {"1.7", "", "1.10", "x.y", "2"}) {
    TPDFDocument document;
    document.NewDocument();
    document.SetVersionText(version);
    const std::string expected = std::string(version) == "1.7" ? "%PDF-1.7\n" : "%PDF-1.4\n";
    EXPECT_EQ(document.SaveToString().rfind(expected, 0), 0u) << version;
  }
}

// The new object takes number 6 after the five blank-document objects, so the table has seven
// lines. Its generation of 70000 cannot fit five digits and is written as 65535.
TEST(PdfDocument, WriterSkipsNumbersOutsideTheTableAndClampsGenerations) {
  TPDFDocument document;
  document.NewDocument();
  TPDFIndObj* big = document.AddObject(document.Store().NewNumeric(1));
  big->generation = 70000;
  const std::string file = document.SaveToString();
  const size_t xref = file.find("xref\n0 7\n");
  ASSERT_NE(xref, std::string::npos);
  EXPECT_NE(file.find(" 65535 n \n", xref), std::string::npos);
  // Every table line is 20 bytes.
  const size_t trailer = file.find("trailer\n");
  // A span divisible by 20 and equal to seven lines shows no line grew, for example with a
  // six-digit generation.
  EXPECT_EQ((trailer - (xref + 9)) % 20, 0u);
  EXPECT_EQ((trailer - (xref + 9)) / 20, 7u);
}

// The target already exists with mode 0640; after saving it must keep that mode and pass the qpdf
// check.
TEST(PdfDocument, SaveToFileIsCleanAndAtomic) {
  TempDir dir;
  TPDFDocument document;
  document.NewDocument();
  document.SetInfo("Title", "Atomic");
  const std::string path = dir.File("out.pdf");
  ASSERT_TRUE(test::WriteFile(path, "old content"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(document.SaveToFile(path));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(path, &report)) << report;
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);

  // A missing folder and an empty path both fail. The listing afterwards shows neither attempt
  // left a temporary file beside out.pdf.
  const std::string missing = dir.File("no/such/folder/out.pdf");
  EXPECT_FALSE(document.SaveToFile(missing));
  EXPECT_FALSE(document.SaveToFile(""));
  std::string listing;
  // ls -A also lists names starting with a dot, so hidden leftovers would show in the listing.
  test::RunCommand("ls -A " + test::ShellQuote(dir.Path()), &listing);
  EXPECT_EQ(listing, "out.pdf\n");
}

TEST(PdfDocument, FailedSaveLeavesTheOldTarget) {
  TempDir dir;
  const std::string path = dir.File("keep.pdf");
  ASSERT_TRUE(test::WriteFile(path, "old content"));
  TPDFDocument document;
  document.NewDocument();
  // A cycle of direct objects under the trailer cannot be written.
  TPDFArray* a = document.Store().NewEmptyArray();
  TPDFArray* b = document.Store().NewEmptyArray();
  a->Add(b);
  b->Add(a);
  document.AddObject(a);
  // The failure must come before the target is touched: its old content stays, and no temporary
  // file remains in the folder.
  EXPECT_FALSE(document.SaveToFile(path));
  EXPECT_EQ(test::ReadFile(path), "old content");
  std::string listing;
  test::RunCommand("ls -A " + test::ShellQuote(dir.Path()), &listing);
  EXPECT_EQ(listing, "keep.pdf\n");
}

TEST(PdfDocument, DocumentIdIsMadeWhenMissing) {
  TPDFDocument document;
  document.NewDocument();
  TPDFArray* id = document.DocumentID();
  // Repeated calls return the same array rather than making a new ID each time.
  EXPECT_EQ(document.DocumentID(), id);
  // Once /ID is replaced by a non-array value, a new two-item array is made whose first string
  // holds 16 bytes.
  document.Trailer()->SetValue("ID", document.Store().NewNull());
  TPDFArray* made = document.DocumentID();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->Count(), 2);
  EXPECT_EQ(As<TPDFString>(made->GetItem(0))->GetValue().size(), 16u);
}

// Many table records naming one offset: only the object the text there starts with is read
// from it; the others hold just the header, so loading and saving stay linear.
TEST(PdfDocumentLoading, ManyRecordsAtOneOffsetReadTheTextOnce) {
  TPDFDocument source;
  source.NewDocument();
  // Reading this 100000-byte stream once per record for 3000 records would touch about 300 million
  // bytes.
  const std::string data(100000, 'x');
  TPDFIndObj* big = source.AddObject(source.Store().NewStream(data));
  const int big_number = big->number;
  std::string pdf = source.SaveToString();
  // Records for numbers up to 3000 all at the big stream's offset, in a table that replaces
  // the file's own.
  const size_t offset = pdf.find("\n" + std::to_string(big_number) + " 0 obj") + 1;
  const size_t old_xref = pdf.rfind("\nxref\n") + 1;
  const size_t trailer = pdf.find("trailer", old_xref);
  std::string table = pdf.substr(old_xref, trailer - old_xref);
  const int count = 3000;
  std::regex size_line("xref\n0 [0-9]+\n");
  // The subsection count and later /Size become 3000. The appended lines cover numbers
  // big_number+1 to 2999, all naming the same offset.
  table = std::regex_replace(table, size_line, "xref\n0 " + std::to_string(count) + "\n");
  char entry[32];
  // %010zu pads the offset to ten digits, which with " 00000 n \n" makes a 20-byte line.
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
  for (int number = big_number + 1; number < count; ++number) table += entry;
  std::string tail = pdf.substr(trailer);
  tail = std::regex_replace(tail, std::regex("/Size [0-9]+"), "/Size " + std::to_string(count));
  // startxref keeps the table's old position, since every byte before it is unchanged.
  tail = std::regex_replace(tail, std::regex("startxref\n[0-9]+"), "startxref\n" + std::to_string(old_xref));
  pdf = pdf.substr(0, old_xref) + table + tail;

  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(pdf));
  int others = 0;
  for (const auto& object : document.IndirectObjects()) {
    if (object->source_offset != static_cast<int64_t>(offset)) continue;
    if (object->number == big_number) {
      auto* stream = As<TPDFStream>(object->Value());
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(stream->GetRawData(), data);
    } else {
      ++others;
      // A source length under 16 shows these records kept about an "N 0 obj" header's worth of
      // text, not the stream.
      EXPECT_LT(object->source_length, 16);
      EXPECT_EQ(object->Value()->Kind(), TPDFKind::Null);
    }
  }
  // The numbers from big_number+1 to 2999 count to count - 1 - big_number.
  EXPECT_EQ(others, count - 1 - big_number);
  const std::string saved = document.SaveToString();
  // A copy of the stream per record would add some 300 million bytes; 200000 leaves room for only
  // about two.
  EXPECT_LT(saved.size(), pdf.size() + 200000u);
}

// A /Count far above the pages the tree holds: looking up a reference that is no page ends
// at the first page the tree cannot give.
TEST(PdfDocumentLoading, PageNumberOfStopsBehindTheLastPage) {
  TPDFDocument document;
  document.NewDocument();
  TPDFDictionary* pages = document.PagesDictionary();
  auto* kids = As<TPDFArray>(pages->GetValue("Kids", true));
  ASSERT_NE(kids, nullptr);
  auto* first = As<TPDFIndRef>(kids->GetItem(0));
  ASSERT_NE(first, nullptr);
  // /Count becomes the largest 32-bit int while the tree still holds one page.
  pages->SetValue("Count", document.Store().NewNumeric(2147483647.0));
  // The real first page is still found as page 1.
  EXPECT_EQ(document.PageNumberOf(first), 1);
  const TPDFDictionary* root = document.RootDictionary();
  // The catalog is no page, so the lookup gives 0 instead of walking on toward the claimed count.
  EXPECT_EQ(document.PageNumberOf(document.Store().NewIndRef(root->ObjectNumber(), root->Generation())), 0);
}

// An object stream whose offset table runs back and forth between two offsets: each member's
// text ends at the next greater offset, and of the members sharing an offset only one gets it.
TEST(PdfDocumentLoading, ObjectStreamMembersOutOfOrderShareNoText) {
  const int members = 2000;
  const std::string big = "(" + std::string(200000, 'a') + ")";
  std::string table;
  // Member i sits at offset 5 when i is even and 0 when odd. Offset 0 is the text "null " and
  // offset 5 the 200002-byte string.
  for (int i = 0; i < members; ++i) table += std::to_string(10 + i) + " " + (i % 2 == 0 ? "5" : "0") + " ";
  const std::string data = table + "null " + big;
  std::string pdf = "%PDF-1.5\n";
  // rows is indexed by object number; its last slot is the cross-reference stream itself, and
  // unset rows stay type 0, free.
  std::vector<std::array<int64_t, 3>> rows(static_cast<size_t>(10 + members + 1), {0, 0, 0});
  auto add = [&](int number, const std::string& body) {
    rows[static_cast<size_t>(number)] = {1, static_cast<int64_t>(pdf.size()), 0};
    pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 60 40 ] >>");
  add(4, "<< /Type /ObjStm /N " + std::to_string(members) + " /First " + std::to_string(table.size()) + " /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
  // Type 2 rows name object stream 4 and the member's index inside it.
  for (int i = 0; i < members; ++i) rows[static_cast<size_t>(10 + i)] = {2, 4, i};
  const size_t xref = pdf.size();
  rows.back() = {1, static_cast<int64_t>(xref), 0};
  std::string entries;
  for (const auto& [type, a, b] : rows) {
    entries += static_cast<char>(type);
    // With /W [1 4 2] each row is one type byte, a four-byte big-endian field and a two-byte
    // big-endian field.
    for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((a >> shift) & 255);
    entries += static_cast<char>(b >> 8);
    entries += static_cast<char>(b & 255);
  }
  pdf += std::to_string(rows.size() - 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(rows.size()) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(pdf));
  int long_texts = 0, members_seen = 0;
  for (const auto& object : document.IndirectObjects()) {
    if (!object->compressed) continue;
    ++members_seen;
    const std::string text = document.GetObjectSource(*object);
    if (text.size() > 1000) ++long_texts;
    // Member 2008 is i = 1998, the last even member at offset 5, and the one expected to hold the
    // whole string.
    if (object->number == 10 + members - 2) {
      auto* value = As<TPDFString>(object->Value());
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->GetValue().size(), 200000u);
    }
  }
  EXPECT_EQ(members_seen, members);
  // If every even member got text up to the end, 1000 would be long; only one may be.
  EXPECT_EQ(long_texts, 1);
}

}  // namespace
}  // namespace kestrane

namespace kestrane {
namespace {

// One huge object number does not make a table of millions of free lines: a long run of unused
// numbers starts a new subsection, short gaps stay free lines.
TEST(PdfDocument, SparseNumbersWriteSubsections) {
  TempDir dir;
  TPDFDocument document;
  document.NewDocument();
  TPDFIndObj* far = document.AddObject(document.Store().NewNumeric(5));
  // Renumbering after AddObject moves this object far above the rest. The root's /Far reference
  // lets the reloaded document be checked through it.
  far->number = 8000000;
  document.RootDictionary()->SetValue("Far", document.Store().NewIndRef(8000000, 0));
  TPDFIndObj* near = document.AddObject(document.Store().NewNumeric(6));
  near->number = 9;  // 6, 7 and 8 stay free lines
  const std::string file = document.SaveToString();
  // A full table to 8000000 would be about 160 million bytes (8000001 lines of 20), far above
  // 4000.
  EXPECT_LT(file.size(), 4000u);
  // The first subsection covers 0 to 9, keeping 6 to 8 as free lines. Number 8000000 gets its own
  // one-line subsection, and /Size is one above it.
  EXPECT_NE(file.find("xref\n0 10\n"), std::string::npos);
  EXPECT_NE(file.find("\n8000000 1\n"), std::string::npos);
  EXPECT_NE(file.find("/Size 8000001"), std::string::npos);
  const std::string path = dir.File("sparse.pdf");
  ASSERT_TRUE(test::WriteFile(path, file));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(path, &report)) << report;
  TPDFDocument loaded;
  ASSERT_TRUE(loaded.LoadFromString(file));
  // The number is reached through the reference, so loading had to read the far subsection
  // correctly.
  auto* number = As<TPDFNumeric>(loaded.RootDictionary()->GetValue("Far", true));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetValue(), 5);
}

}  // namespace
}  // namespace kestrane
