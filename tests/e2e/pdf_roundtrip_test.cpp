// Loading and saving whole PDF files made by independent producers, and broken files.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <regex>
#include <vector>

#include "codecs/flate.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::FileExists;
using test::ReadFile;
using test::RunCommand;
using test::ShellQuote;
using test::WriteFile;

// The tool's exit status; a sanitizer report ends it with 86, apart from the 1 of a file that
// does not load.
int Roundtrip(const std::string& in, const std::string& out) {
  // The VAR=value prefixes are shell assignments for this command only. ${X:+$X:} keeps any
  // options already set and adds the colon only when they exist. For example, detect_leaks=0
  // becomes detect_leaks=0:exitcode=86, so a sanitizer report is told apart from the tool's own
  // exit 1.
  return RunCommand("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}exitcode=86 "
                    "UBSAN_OPTIONS=${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}exitcode=86 " +
                    ShellQuote(test::ToolPath("pdf_roundtrip")) + " " + ShellQuote(in) + " " + ShellQuote(out));
}

int PageCount(const std::string& pdf) {
  std::string output;
  // stderr is discarded so only the number reaches atoi. Any status other than 0 or 3 gives -1,
  // which callers treat as not countable.
  const int status = RunCommand(tool::kQpdf + " --show-npages " + ShellQuote(pdf) + " 2>/dev/null", &output);
  if (status != 0 && status != 3) return -1;  // 3: counted, with warnings about the file
  return std::atoi(output.c_str());
}

// A PDF with a classic table from object bodies numbered 1, 2, ...; `trailer` holds extra keys.
std::string BuildPdf(const std::vector<std::string>& bodies, const std::string& trailer) {
  // Each object's byte offset is taken before its text is appended, so the table points at the "N
  // 0 obj" line.
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  // The subsection starts at object 0, which is the free-list head. Four bodies therefore give "0
  // 5" and /Size 5, which the huge-subsection and huge-size-count cases rewrite by exact text.
  pdf += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (size_t offset : offsets) {
    // Each entry is exactly 20 bytes: ten offset digits, space, five generation digits, space,
    // "n", space, newline.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R " + trailer + " >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string Stream(const std::string& keys, const std::string& data) {
  // /Length is the exact byte count of the data, which is written raw with no filter applied.
  return "<< " + keys + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects 1 to 3 form a one-page tree whose page draws from object 4. Callers therefore pass the
// content stream as the fourth body.
const char* const kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const char* const kPages = "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>";
const char* const kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 60 40 ] /Contents 4 0 R >>";

class PdfRoundtrip : public ::testing::Test {
 protected:
  // Runs once for the whole suite, and every test shares these files. gs.pdf has three
  // 200x200-point pages, each with a label and a coloured bar. img2pdf.pdf holds one 48x32
  // gradient image. Tool exit codes are not checked here; a missing file fails later at the
  // FileExists assertion.
  static void SetUpTestSuite() {
    dir_ = std::make_unique<test::TempDir>();
    const std::string ps = dir_->File("pages.ps");
    WriteFile(ps,
              "%!PS\n/Helvetica findfont 20 scalefont setfont\n"
              "1 1 3 { /i exch def 10 170 moveto (Page ) show i 3 string cvs show\n"
              "0.3 i mul 0.2 0.5 setrgbcolor 20 20 i 40 mul 100 rectfill showpage } for\n");
    RunCommand(tool::kGhostscript + " -q -dNOPAUSE -dBATCH -dSAFER -dDEVICEWIDTHPOINTS=200 -dDEVICEHEIGHTPOINTS=200 -dFIXEDMEDIA "
               "-sDEVICE=pdfwrite -sOutputFile=" + ShellQuote(File("gs.pdf")) +
               " " + ShellQuote(ps));
    RunCommand(tool::kConvert + " -size 48x32 gradient:red-blue " + ShellQuote(dir_->File("image.png")));
    RunCommand(tool::kImg2Pdf + " " + ShellQuote(dir_->File("image.png")) + " -o " + ShellQuote(File("img2pdf.pdf")));
  }
  static void TearDownTestSuite() { dir_.reset(); }
  static std::string File(const std::string& name) { return dir_->File(name); }

  // The engine's copy passes qpdf --check and shows the same pages with the same pixels.
  // `reference` (default: the input) is what the pages must look like.
  static void ExpectSameDocument(const std::string& in, std::string reference = "") {
    SCOPED_TRACE(in);
    if (reference.empty()) reference = in;
    ASSERT_TRUE(FileExists(in));
    const std::string out = in + ".out.pdf";
    ASSERT_EQ(Roundtrip(in, out), 0);
    std::string report;
    EXPECT_TRUE(test::QpdfCheckClean(out, &report)) << report;
    const int pages = PageCount(reference);
    ASSERT_GT(pages, 0);
    EXPECT_EQ(PageCount(out), pages);
    for (int page = 1; page <= pages; ++page) {
      int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
      const std::string expected = test::RenderPageRgb(reference, page, w1, h1);
      const std::string actual = test::RenderPageRgb(out, page, w2, h2);
      ASSERT_FALSE(expected.empty());
      EXPECT_EQ(w1, w2);
      EXPECT_EQ(h1, h2);
      // The comparison is byte-for-byte on the whole RGB buffer, with no per-channel tolerance.
      EXPECT_TRUE(expected == actual) << "page " << page << " differs";
    }
  }

  static std::unique_ptr<test::TempDir> dir_;
};

// The suite-wide folder lives from SetUpTestSuite to TearDownTestSuite.
std::unique_ptr<test::TempDir> PdfRoundtrip::dir_;

// Output file name and the outside program that makes it, with its arguments (the file name is
// appended); no program for the two reference files.
struct Producer {
  const char* name;
  const std::string* program;
  const char* arguments;  // "@" stands for the Ghostscript file, "#" for the img2pdf file
};

// The first two entries run nothing: the files made in SetUpTestSuite are round-tripped directly.
// pdfunite merges both reference files into one.
const Producer kProducers[] = {
    {"gs", nullptr, ""},
    {"img2pdf", nullptr, ""},
    {"qpdf", &tool::kQpdf, "@"},
    {"qpdf_object_streams", &tool::kQpdf, "--object-streams=generate @"},
    {"qpdf_uncompressed", &tool::kQpdf, "--compress-streams=n @"},
    {"qpdf_linearized", &tool::kQpdf, "--linearize @"},
    {"qpdf_linearized_object_streams", &tool::kQpdf, "--linearize --object-streams=generate @"},
    {"mutool_gg", &tool::kMutool, "clean -gg @"},
    {"mutool_decompressed", &tool::kMutool, "clean -d @"},
    {"mutool_ascii_hex", &tool::kMutool, "clean -a @"},
    {"mutool_linearized", &tool::kMutool, "clean -gg -l @"},
    {"pdfunite", &tool::kPdfUnite, "@ #"},
};

class PdfRoundtripProducers : public PdfRoundtrip, public ::testing::WithParamInterface<Producer> {};

TEST_P(PdfRoundtripProducers, SameDocumentAfterLoadAndSave) {
  const Producer& producer = GetParam();
  std::string file = File(std::string(producer.name) + ".pdf");
  if (producer.program) {
    std::string command = *producer.program + " " + producer.arguments;
    // Every "@" and "#" is replaced with the quoted path. The output path is appended last, after
    // the arguments.
    command = std::regex_replace(command, std::regex("@"), ShellQuote(File("gs.pdf")));
    command = std::regex_replace(command, std::regex("#"), ShellQuote(File("img2pdf.pdf")));
    RunCommand(command + " " + ShellQuote(file));
  }
  ExpectSameDocument(file);
}

// Each test is named after the producer, so names must use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Producers, PdfRoundtripProducers, ::testing::ValuesIn(kProducers),
                         [](const ::testing::TestParamInfo<Producer>& info) { return std::string(info.param.name); });

// The base file paints the whole page red. The update redefines object 4 to paint the left half
// blue, through a second table with a "0 1" free-entry subsection and a "4 1" subsection. Its
// /Prev points back at the first table.
TEST_F(PdfRoundtrip, IncrementalUpdateIsTakenFromTheUpdate) {
  std::string pdf = BuildPdf({kCatalog, kPages, kPage, Stream("", "1 0 0 rg 0 0 60 40 re f")}, "");
  const std::string base = File("base.pdf");
  WriteFile(base, pdf);
  // The +1 skips the newline, so prev is the offset of the "x" in the original "xref".
  const size_t prev = pdf.rfind("\nxref") + 1;
  const size_t update = pdf.size();
  pdf += "4 0 obj\n" + Stream("", "0 0 1 rg 0 0 30 40 re f") + "\nendobj\n";
  const size_t xref = pdf.size();
  char entry[32];
  std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", update);
  pdf += std::string("xref\n0 1\n0000000000 65535 f \n4 1\n") + entry + "trailer\n<< /Size 5 /Root 1 0 R /Prev " +
         std::to_string(prev) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const std::string updated = File("updated.pdf");
  WriteFile(updated, pdf);
  ExpectSameDocument(updated);
  int w = 0, h = 0;
  // w and h are reused because only the pixel buffers matter here. The copy must follow the
  // update, not the base.
  EXPECT_NE(test::RenderPageRgb(base, 1, w, h), test::RenderPageRgb(updated + ".out.pdf", 1, w, h));
}

TEST_F(PdfRoundtrip, JunkBeforeTheHeader) {
  const std::string gs = ReadFile(File("gs.pdf"));
  // Offsets count from the "%PDF-": a few bytes of junk, and more than the header search sees.
  WriteFile(File("junk-small.pdf"), "Junk:\r\n" + gs);
  WriteFile(File("junk-large.pdf"), std::string(1500, 'x') + "\n" + gs);
  ExpectSameDocument(File("junk-small.pdf"), File("gs.pdf"));
  ExpectSameDocument(File("junk-large.pdf"), File("gs.pdf"));
}

TEST_F(PdfRoundtrip, BrokenFilesLoadOrFailCleanly) {
  const std::string gs = ReadFile(File("gs.pdf"));
  const std::string content = Stream("", "0 0 1 rg 0 0 30 40 re f");
  std::vector<std::pair<std::string, std::string>> cases;
  // Outputs that keep what the input holds beyond qpdf's limits (copied as it stands).
  const std::string unchecked = "deep-nest";
  cases.emplace_back("truncated", gs.substr(0, gs.size() / 2));
  cases.emplace_back("truncated-tail", gs.substr(0, gs.size() - 30));
  cases.emplace_back("offsets-to-garbage",
                     std::regex_replace(gs, std::regex("[0-9]{10} 00000 n"), "0000000050 00000 n"));
  cases.emplace_back("empty", "");
  cases.emplace_back("header-only", "%PDF-1.4\n%%EOF\n");

  {  // /Prev naming the table itself, and a self-referencing /XRefStm.
    std::string pdf = BuildPdf({kCatalog, kPages, kPage, content}, "");
    const std::string at = std::to_string(pdf.rfind("\nxref") + 1);
    // prev-loop makes the table's /Prev name the table's own offset. xrefstm-self does the same
    // with /XRefStm.
    cases.emplace_back("prev-loop", std::regex_replace(pdf, std::regex("/Root 1 0 R"), "/Root 1 0 R /Prev " + at));
    cases.emplace_back("xrefstm-self", std::regex_replace(pdf, std::regex("/Root 1 0 R"), "/Root 1 0 R /XRefStm " + at));
  }
  cases.emplace_back("deep-nest", BuildPdf({kCatalog, kPages, kPage, content,
                                            "<< /Deep " + std::string(10000, '[') + " >>"}, ""));
  // A page count and /Size of 2^31 fall just past the signed 32-bit range. The regex removes
  // BuildPdf's "/Size 5 " so only the huge /Size stays in the trailer.
  cases.emplace_back("huge-size-count",
                     std::regex_replace(BuildPdf({kCatalog, "<< /Type /Pages /Kids [ 3 0 R ] /Count 2147483648 >>",
                                                  kPage, content}, "/Size 2147483648"),
                                        std::regex("/Size 5 "), ""));
  {
    std::string pdf = BuildPdf({kCatalog, kPages, kPage, content}, "");
    // The subsection claims two billion entries while only five follow.
    cases.emplace_back("huge-subsection", std::regex_replace(pdf, std::regex("xref\n0 5\n"), "xref\n0 2000000000\n"));
  }
  {  // Object stream members: offsets outside the data, and LZW data that fills its table.
    // Pairs are object number and offset from /First. The third member's offset, 99999, lies far
    // past the stream's data.
    const std::string members = "1 0 2 40 3 99999 ";
    const std::string objstm_body = Stream("/Type /ObjStm /N 3 /First " + std::to_string(members.size()),
                                           members + std::string(kCatalog) + "    " + kPages + " " + kPage);
    std::string noise;
    uint32_t x = 12345;
    // A fixed-seed linear congruential generator, keeping the top byte of each step, gives the
    // same 20000 noise bytes on every run.
    for (int i = 0; i < 20000; ++i) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
    const std::string lzw_body = Stream("/Type /ObjStm /N 3 /First 10 /Filter /LZWDecode", noise);
    for (const auto& [name, body] : {std::pair<std::string, std::string>{"objstm-offsets", objstm_body},
                                     {"objstm-lzw-table-full", lzw_body}}) {
      std::string pdf = "%PDF-1.5\n";
      const size_t o5 = pdf.size();
      pdf += "5 0 obj\n" + body + "\nendobj\n";
      const size_t o4 = pdf.size();
      pdf += "4 0 obj\n" + content + "\nendobj\n";
      const size_t xref = pdf.size();
      std::string entries;
      // Writes one row for /W [1 2 1]: a type byte, then a 2-byte big-endian field, then a 1-byte
      // field. For example, a = 0x0123 gives bytes 0x01, 0x23. The files stay far below 65536
      // bytes, so offsets fit in 2 bytes.
      auto add = [&](int type, int a, int b) {
        entries += static_cast<char>(type);
        entries += static_cast<char>(a >> 8);
        entries += static_cast<char>(a & 255);
        entries += static_cast<char>(b);
      };
      // Row 0 is the free head. Objects 1 to 3 are type 2, living in object stream 5 at indexes 0
      // to 2. Objects 4 and 5 are plain offsets, and row 6 is this cross-reference stream itself.
      add(0, 0, 255);
      add(2, 5, 0);
      add(2, 5, 1);
      add(2, 5, 2);
      add(1, static_cast<int>(o4), 0);
      add(1, static_cast<int>(o5), 0);
      add(1, static_cast<int>(xref), 0);
      pdf += "6 0 obj\n" + Stream("/Type /XRef /Size 7 /W [1 2 1] /Root 1 0 R", entries) + "\nendobj\nstartxref\n" +
             std::to_string(xref) + "\n%%EOF\n";
      cases.emplace_back(name, pdf);
    }
  }
  {  // A chain of object streams, each with its /Filter a member of the next one: opening one
     // opens the next, thousands deep.
    const int streams = 3000;
    std::string pdf = "%PDF-1.5\n";
    // Rows hold types 1 and 2 only; unset rows stay type 0, i.e. free. With 3000 streams, members
    // are 10, 12, ..., 6008 and their streams 11, ..., 6009. The last row, number 6011, is the
    // cross-reference stream; rows 5 to 9 and 6010 stay free.
    std::vector<std::array<int64_t, 3>> rows(static_cast<size_t>(11 + 2 * streams + 1), {0, 0, 0});
    auto add = [&](int number, const std::string& body) {
      rows[static_cast<size_t>(number)] = {1, static_cast<int64_t>(pdf.size()), 0};
      pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(1, kCatalog);
    add(2, kPages);
    add(3, kPage);
    add(4, content);
    for (int i = 0; i < streams; ++i) {
      const int member = 10 + 2 * i;
      const std::string head = std::to_string(member) + " 0 ";
      // The /Filter value names the next member, which can be read only by opening the next object
      // stream. The last stream has no /Filter, which ends the chain.
      const std::string filter = i + 1 < streams ? "/Filter " + std::to_string(member + 2) + " 0 R " : "";
      // /First is the length of the member header, e.g. "10 0 " gives 5 for the first stream.
      add(member + 1, Stream("/Type /ObjStm /N 1 /First " + std::to_string(head.size()) + " " + filter, head + "/Foo"));
      rows[static_cast<size_t>(member)] = {2, member + 1, 0};
    }
    const size_t xref = pdf.size();
    rows.back() = {1, static_cast<int64_t>(xref), 0};
    std::string entries;
    for (const auto& [type, a, b] : rows) {
      entries += static_cast<char>(type);
      // /W [1 4 1] needs a 4-byte big-endian middle field, written from the top byte down.
      for (int shift = 24; shift >= 0; shift -= 8) entries += static_cast<char>((a >> shift) & 255);
      entries += static_cast<char>(b);
    }
    pdf += std::to_string(rows.size() - 1) + " 0 obj\n" +
           Stream("/Type /XRef /Size " + std::to_string(rows.size()) + " /W [1 4 1] /Root 1 0 R", entries) +
           "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    cases.emplace_back("objstm-filter-chain", pdf);
  }
  {  // A zlib bomb as cross-reference stream data: only what the entries need is inflated.
    // 16 MiB of zeros compress to a small stream. Seven rows of 4 bytes need only 28 bytes of the
    // inflated data.
    const std::string bomb = DeflateString(std::string(16 << 20, '\0'));
    std::string pdf = BuildPdf({kCatalog, kPages, kPage, content}, "");
    // Cutting the file just before the classic "xref" lets object 6, the cross-reference stream,
    // take the table's place.
    pdf.resize(pdf.rfind("\nxref") + 1);
    const size_t xref = pdf.size();
    pdf += "6 0 obj\n" + Stream("/Type /XRef /Size 7 /W [1 2 1] /Filter /FlateDecode /Root 1 0 R", bomb) +
           "\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    cases.emplace_back("zlib-bomb", pdf);
  }

  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const std::string in = File("broken-" + name + ".pdf");
    WriteFile(in, data);
    const int status = Roundtrip(in, in + ".out.pdf");
    // Exit 0 (saved) and 1 (load refused) both pass. A sanitizer's 86, or death by signal, fails.
    EXPECT_TRUE(status == 0 || status == 1) << "exit status " << status;
    // The output is checked with qpdf only when a file was written, and never for the cases listed
    // in `unchecked`.
    if (status == 0 && name != unchecked) {
      EXPECT_TRUE(test::QpdfCheckClean(in + ".out.pdf"));
    }
  }
}

}  // namespace
}  // namespace kestrane
