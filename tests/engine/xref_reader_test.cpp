#include "engine/xref_reader.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrane {
namespace {

struct Recorded {
  std::vector<std::string> entries;  // "number offset generation kind"
  std::vector<int64_t> sections;
  int trailers = 0;
  bool ok = false;
};

Recorded ReadAll(const std::string& source, int64_t start = -1) {
  Recorded r;
  TPDFXRefReader reader(source);
  reader.OnEntry = [&](int32_t n, int64_t o, int32_t g, char k) {
    r.entries.push_back(std::to_string(n) + " " + std::to_string(o) + " " + std::to_string(g) + " " + k);
  };
  reader.OnTrailer = [&](const std::string&) { ++r.trailers; };
  reader.OnSection = [&](int64_t o) { r.sections.push_back(o); };
  r.ok = reader.ReadSection(start >= 0 ? start : reader.FindStartXRef());
  return r;
}

std::string Tail(size_t xref) { return "startxref\n" + std::to_string(xref) + "\n%%EOF\n"; }

// A cross-reference stream object without filter: entries given as raw bytes.
std::string XRefStream(const std::string& number, const std::string& keys, const std::string& data) {
  return number + " 0 obj\n<< /Type /XRef " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" +
         data + "\nendstream\nendobj\n";
}

TEST(XRefReader, ClassicTableWithSubsectionsAndSingleLineFeeds) {
  std::string pdf = "%PDF-1.4\n";
  const size_t xref = pdf.size();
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
  EXPECT_EQ(r.sections, (std::vector<int64_t>{static_cast<int64_t>(xref)}));
}

TEST(XRefReader, PrevToGarbageFailsTheChain) {
  std::string pdf = "%PDF-1.4\nsome garbage here" + std::string(60, '.') + "\n";
  const size_t xref = pdf.size();
  pdf += "xref\n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Prev 12 >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.sections, (std::vector<int64_t>{static_cast<int64_t>(xref), 12, -12, -static_cast<int64_t>(xref)}));
  // /Prev 0 or below means none.
  std::string none = "%PDF-1.4\n";
  const size_t at = none.size();
  none += "xref\n1 1\n0000000009 00000 n \ntrailer\n<< /Size 2 /Prev -5 >>\n" + Tail(at);
  EXPECT_TRUE(ReadAll(none).ok);
}

TEST(XRefReader, HugeCountsAreClampedToTheBytesPresent) {
  std::string pdf = "%PDF-1.4\n";
  const size_t xref = pdf.size();
  pdf += "xref\n0 2000000000\n0000000000 65535 f \n0000000009 00000 n \ntrailer\n<< /Size 2 >>\n" + Tail(xref);
  const Recorded r = ReadAll(pdf);
  EXPECT_TRUE(r.ok);
  EXPECT_LT(r.entries.size(), 10u);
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
  EXPECT_EQ(r.entries, (std::vector<std::string>{"3 258 0 n", "4 7 5 c", "10 0 0  "}));
  EXPECT_EQ(r.trailers, 1);
}

TEST(XRefReader, StreamWithBadWidthsOrHugeSizeGivesNoOrFewEntries) {
  for (const std::string keys : {"/Size 3 /W [1 5 1]", "/Size 3 /W [1 -1 1]", "/Size 3 /W [0 0 0]",
                                 "/Size 2147483648 /W [1 2 1]"}) {
    std::string pdf = "%PDF-1.5\n";
    const size_t at = pdf.size();
    pdf += XRefStream("9", keys, std::string("\x01\x00\x09\x00\x01\x00\x0a\x00", 8)) + Tail(at);
    const Recorded r = ReadAll(pdf);
    EXPECT_TRUE(r.ok) << keys;
    EXPECT_LE(r.entries.size(), 1u) << keys;  // entry 0 is never reported; at most entry 1
  }
}

TEST(XRefReader, StartXRefIsTheNumberBeforeTheLastEof) {
  std::string pdf = "%PDF-1.4\nstartxref\n11\n%%EOF\nstartxref\n  1234 \r\n\r\n%%EOF\n";
  TPDFXRefReader reader(pdf);
  EXPECT_EQ(reader.FindStartXRef(), 1234);
  const std::string none = "%PDF-1.4\nno end here\n";
  EXPECT_EQ(TPDFXRefReader(none).FindStartXRef(), 0);
}

}  // namespace
}  // namespace kestrane
