/*
 * Feeds hand-built PDF text to the cross-reference reader and records what its callbacks report:
 * each entry, each section offset entered and each trailer. Cases cover classic tables, unfiltered
 * cross-reference streams, hybrid files whose table names a stream through /XRefStm, /Prev chains
 * that loop or point at garbage, and counts or widths too large for the bytes present. The hybrid
 * file is also loaded, saved and checked with qpdf.
 */
#include "engine/xref_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/pdf_containers.h"
#include "engine/pdf_document.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

// Holds everything the callbacks of one ReadSection call reported, plus its result and the
// reader's hybrid flag.
struct Recorded {
  std::vector<std::string> entries;  // "number offset generation kind"
  std::vector<int64_t> sections;
  int trailers = 0;
  bool ok = false;
  bool hybrid = false;
};

// Hooks every callback before reading. A negative start means reading begins at the offset
// FindStartXRef returns.
Recorded ReadAll(const std::string& source, int64_t start = -1) {
  Recorded r;
  TPDFXRefReader reader(source);
  reader.on_entry = [&](int32_t n, int64_t o, int32_t g, char k) {
    r.entries.push_back(std::to_string(n) + " " + std::to_string(o) + " " + std::to_string(g) + " " + k);
  };
  reader.on_trailer = [&](const std::string&) { ++r.trailers; };
  reader.on_section = [&](int64_t o) { r.sections.push_back(o); };
  r.ok = reader.ReadSection(start >= 0 ? start : reader.FindStartXRef());
  r.hybrid = reader.hybrid;
  return r;
}

// Builds a file tail that points the reader at the section beginning at byte xref.
std::string Tail(size_t xref) { return "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }

// A cross-reference stream object without filter: entries given as raw bytes.
std::string XRefStream(const std::string& number, const std::string& keys, const std::string& data) {
  // /Length is the exact data size, so the raw entry bytes are read without a filter.
  return number + " 0 obj\n<< /Type /XRef " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         data + "\nendstream\nendobj\n";
}

TEST(XRefReader, ClassicTableWithSubsectionsAndSingleLineFeeds) {
  std::string pdf = "%PDF-1.4\n";
  const size_t xref = pdf.size();
  // Entry lines end with one line feed, 19 bytes instead of the usual 20. The second subsection
  // starts at 3, so its two lines become objects 3 and 4.
  pdf += "xref\n0 1\n0000000000 65535 f\n3 2\n0000000017 00000 n\n0000000042 00002 n\n";
  pdf += "trailer\n<< /Size 5 >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.entries, (std::vector<std::string>{"3 17 0 n", "4 42 2 n"}));  // number 0 is never reported
  EXPECT_EQ(r.trailers, 1);
}

TEST(XRefReader, ChainsEndAtASectionAlreadyRead) {
  // A table whose /Prev names itself and whose /XRefStm names itself too.
  std::string pdf = "%PDF-1.4\n";
  const size_t xref = pdf.size();
  pdf += "xref\n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Prev " + std::to_string(xref) +
         " /XRefStm " + std::to_string(xref) + " >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.entries.size(), 1u);
  // The table is entered only once: the /Prev and the /XRefStm that point back at it are both
  // skipped without failing the read.
  EXPECT_EQ(r.sections, (std::vector<int64_t>{static_cast<int64_t>(xref)}));
}

TEST(XRefReader, PrevToGarbageFailsTheChain) {
  std::string pdf = "%PDF-1.4\nsome garbage here" + std::string(60, '.') + "\n";
  const size_t xref = pdf.size();
  pdf += "xref\n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Prev 12 >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_FALSE(r.ok);
  // Offset 12 lands inside the garbage line, so the read fails. The expected record lists both
  // offsets in chain order, then their negatives from the innermost outward.
  EXPECT_EQ(r.sections, (std::vector<int64_t>{static_cast<int64_t>(xref), 12, -12, -static_cast<int64_t>(xref)}));
  // /Prev 0 or below means none.
  std::string none = "%PDF-1.4\n";
  const size_t at = none.size();
  none += "xref\n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Prev -5 >>\n" + Tail(at);
  EXPECT_TRUE(ReadAll(none).ok);
}

// A classic table entry line: ten-digit offset, five-digit generation, kind.
std::string TableLine(size_t offset, char kind) {
  char line[32];
  // Each entry is a ten-digit offset, space, five-digit generation, space, kind, space and line
  // feed: 20 bytes.
  std::snprintf(line, sizeof line, "%010zu 00000 %c \n", offset, kind);
  return line;
}

// A hybrid file made the way an update that keeps old readers working writes it: the original
// objects with their own table, then an update whose table lists the new page as free and whose
// /XRefStm names a cross-reference stream placing the page in an object stream.
struct HybridFile {
  std::string pdf;
  size_t catalog = 0, pages = 0, object_stream = 0, stream_section = 0, old_table = 0, new_table = 0;
};

HybridFile MakeHybridFile() {
  HybridFile f;
  std::string& pdf = f.pdf;
  pdf = "%PDF-1.5\n";
  f.catalog = pdf.size();
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  f.pages = pdf.size();
  pdf += "2 0 obj\n<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>\nendobj\n";
  f.old_table = pdf.size();
  // The original table covers objects 0 to 2. The pages node's only kid, object 3, has no in-use
  // entry in this table.
  pdf += "xref\n0 3\n" + TableLine(0, 'f') + TableLine(f.catalog, 'n') + TableLine(f.pages, 'n') +
         "trailer\n<< /Size 3 /Root 1 0 R >>\n";
  const std::string members = "3 0 ";
  const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 60 40 ] >>";
  f.object_stream = pdf.size();
  // The object stream has one member: the header "3 0 " places object 3 at offset 0, and /First
  // skips those 4 header bytes.
  pdf += "4 0 obj\n<< /Type /ObjStm /N 1 /First " + std::to_string(members.size()) + " /Length " +
         std::to_string(members.size() + page.size()) + " >>\nstream\n" + members + page + "\nendstream\nendobj\n";
  f.stream_section = pdf.size();
  // Object 3 is member 0 of object stream 4.
  pdf += XRefStream("5", "/Size 6 /W [1 2 1] /Index [3 1] /Root 1 0 R", std::string("\x02\x00\x04\x00", 4));
  f.new_table = pdf.size();
  // The update table has subsections 0 and 3 to 5: 3 free, 4 the object stream, 5 the
  // cross-reference stream. Its trailer names that stream by /XRefStm and the original table by
  // /Prev.
  pdf += "xref\n0 1\n" + TableLine(0, 'f') + "3 3\n" + TableLine(0, 'f') + TableLine(f.object_stream, 'n') +
         TableLine(f.stream_section, 'n') + "trailer\n<< /Size 6 /Root 1 0 R /XRefStm " +
         std::to_string(f.stream_section) + " /Prev " + std::to_string(f.old_table) + " >>\n" + Tail(f.new_table);
  return f;
}

TEST(XRefReader, HybridTableReadsItsStreamBeforeTheOlderSections) {
  const HybridFile f = MakeHybridFile();
  test::TempDir dir;
  const std::string path = dir.File("hybrid.pdf");
  ASSERT_TRUE(test::WriteFile(path, f.pdf));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(path, &report)) << report;  // a well-formed hybrid file

  const Recorded r = ReadAll(f.pdf);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.hybrid);
  auto n = [](size_t v) { return static_cast<int64_t>(v); };
  // The stream named by /XRefStm is read right after its table and before the /Prev chain goes on.
  EXPECT_EQ(r.sections, (std::vector<int64_t>{n(f.new_table), n(f.stream_section), n(f.old_table)}));
  EXPECT_EQ(r.entries, (std::vector<std::string>{
                           "3 0 0 f", "4 " + std::to_string(f.object_stream) + " 0 n",
                           "5 " + std::to_string(f.stream_section) + " 0 n",  // the table
                           "3 4 0 c",                                         // its stream
                           "1 " + std::to_string(f.catalog) + " 0 n",          // the older table
                           "2 " + std::to_string(f.pages) + " 0 n"}));
  // One trailer per section, the stream's own dictionary included.
  EXPECT_EQ(r.trailers, 3);

  // Loaded, the page comes from the object stream although the table lists it as free.
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(f.pdf));
  EXPECT_EQ(document.PageCount(), 1);
  auto* page = As<TPDFDictionary>(document.ResolveReference(3, 0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TypeValue(), "Page");
  // Saving and checking again shows that the written file is still well formed.
  ASSERT_TRUE(test::WriteFile(path, document.SaveToString()));
  EXPECT_TRUE(test::QpdfCheckClean(path, &report)) << report;
}

TEST(XRefReader, XRefStmBelowOneNamesNoSection) {
  std::string pdf = "%PDF-1.4\n";
  const size_t catalog = pdf.size();
  pdf += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Note (a long enough catalog text) >>\nendobj\n";
  const size_t pages = pdf.size();
  pdf += "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n";
  const size_t xref = pdf.size();
  // Zero, and a negative value whose size reaches inside the catalog, both count as no stream
  // section.
  for (const int64_t value : {int64_t{0}, -static_cast<int64_t>(catalog + 30)}) {
    SCOPED_TRACE(value);
    const std::string file = pdf + "xref\n0 3\n" + TableLine(0, 'f') + TableLine(catalog, 'n') + TableLine(pages, 'n') +
                             "trailer\n<< /Size 3 /Root 1 0 R /XRefStm " + std::to_string(value) + " >>\n" + Tail(xref);
    const Recorded r = ReadAll(file);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.hybrid);
    EXPECT_EQ(r.sections, (std::vector<int64_t>{static_cast<int64_t>(xref)}));
    // No section boundary inside the catalog cuts it short.
    TPDFDocument document;
    ASSERT_TRUE(document.LoadFromString(file));
    auto* note = As<TPDFString>(document.RootDictionary()->GetValue("Note", true));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetValue(), "a long enough catalog text");
  }
}

TEST(XRefReader, HugeCountsAreClampedToTheBytesPresent) {
  std::string pdf = "%PDF-1.4\n";
  const size_t xref = pdf.size();
  pdf += "xref\n0 2000000000\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_TRUE(r.ok);
  EXPECT_LT(r.entries.size(), 10u);
  // The count is cut to the lines actually present. Object 0 is skipped, so object 1 at offset 9
  // comes first.
  EXPECT_EQ(r.entries.at(0), "1 9 0 n");
}

TEST(XRefReader, StreamEntriesIndexWidthsAndTypes) {
  std::string pdf = "%PDF-1.5\n";
  const size_t at = pdf.size();
  // /Index [3 2 10 1]: 3 in use at 0x0102, 4 in object stream 7 index 5, 10 of unknown type 3.
  const std::string data = std::string("\x01\x01\x02\x00", 4) + std::string("\x02\x00\x07\x05", 4) +
                           std::string("\x03\x00\x00\x00", 4);
  pdf += XRefStream("9", "/Size 11 /W [1 2 1] /Index [3 2 10 1]", data) + Tail(at);
  const Recorded r = ReadAll(pdf);
  EXPECT_TRUE(r.ok);
  // With /W [1 2 1] the type-1 entry reads offset 0x0102 = 258. The type-2 entry gives stream 7 as
  // offset and index 5 as generation. Unknown type 3 comes out with zero fields and a space as
  // kind.
  EXPECT_EQ(r.entries, (std::vector<std::string>{"3 258 0 n", "4 7 5 c", "10 0 0  "}));
  EXPECT_EQ(r.trailers, 1);
}

TEST(XRefReader, StreamWithBadWidthsOrHugeSizeGivesNoOrFewEntries) {
  for (const std::string keys : {"/Size 3 /W [1 5 1]", "/Size 3 /W [1 -1 1]", "/Size 3 /W [0 0 0]",
                                 "/Size 2147483648 /W [1 2 1]"}) {
    std::string pdf = "%PDF-1.5\n";
    const size_t at = pdf.size();
    // Eight bytes hold two 4-byte entries. The key sets give widths that are too wide, negative or
    // zero, or a /Size beyond int32.
    pdf += XRefStream("9", keys, std::string("\x01\x00\x09\x00\x01\x00\x0a\x00", 8)) + Tail(at);
    const Recorded r = ReadAll(pdf);
    EXPECT_TRUE(r.ok) << keys;
    EXPECT_LE(r.entries.size(), 1u) << keys;  // entry 0 is never reported; at most entry 1
  }
}

TEST(XRefReader, StartXRefIsTheNumberBeforeTheLastEof) {
  std::string pdf = "%PDF-1.4\nstartxref\n11\n%%EOF\nstartxref\n  1234 \r\n\r\n%%EOF\n";
  TPDFXRefReader reader(pdf);
  // The last startxref wins, and the spaces around its number and the CRLF lines are skipped.
  EXPECT_EQ(reader.FindStartXRef(), 1234);
  const std::string none = "%PDF-1.4\nno end here\n";
  // With no startxref the result is 0.
  EXPECT_EQ(TPDFXRefReader(none).FindStartXRef(), 0);
}

}  // namespace
}  // namespace kestrane
