/*
 * Tests TFirstPassWriter end to end by saving real files into a temporary folder and checking them
 * with external tools. SaveChecked makes qpdf --check report neither an error nor a warning.
 * InfoField then pulls single fields out of pdfinfo's text report. The file tests cover the
 * version header, the document information entries and their encodings, the defaults filled in on
 * save, and how a failed save behaves. The remaining tests exercise the writer's setters and their
 * return codes in memory, including a document whose trailer holds an /Encrypt entry.
 */
#include "firstpass/first_pass_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane::firstpass {
namespace {

// Runs the command through the shell with stderr merged into stdout, and returns everything it
// printed. *status receives the raw value from pclose. If popen fails, the result is empty and
// *status is left as it was.
std::string RunCommand(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  if (status) *status = rc;
  return out;
}

// The value of one field of pdfinfo's report, blanks after the colon removed.
std::string InfoField(const std::string& report, const std::string& field) {
  // A field is matched only at the start of a line: either right after a newline, or at the very
  // start of the report when the search for a newline-prefixed match fails.
  const size_t at = report.find("\n" + field + ":");
  // Example: in "Title:   Foo\nAuthor: x", "Title" has no newline before it but starts the report,
  // so start is 0. The value then begins at 9 and the line ends at 12, which gives "Foo".
  const size_t start = at == std::string::npos ? (report.rfind(field + ":", 0) == 0 ? 0 : std::string::npos) : at + 1;
  // "<missing>" stands for a field that does not appear, so it stays distinct from a field whose
  // value is empty.
  if (start == std::string::npos) return "<missing>";
  size_t value = report.find_first_not_of(' ', start + field.size() + 1);
  const size_t end = report.find('\n', start);
  // A field with nothing but blanks before the line end yields an empty string. On the last line,
  // end is npos and substr runs to the end of the report.
  if (value == std::string::npos || value > end) value = end;
  return report.substr(value, end - value);
}

std::string ReadFile(const std::string& path) {
  // The file is read in binary mode so that encoded bytes come back unchanged. A file that cannot
  // be opened reads as empty.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh folder under /tmp and removes it afterwards together with everything
// written in it.
class FirstPassWriterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in pattern in place, so folder_ is copied only after that call
    // succeeds.
    char pattern[] = "/tmp/kestrane_firstpass_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Saves and checks the file with qpdf: no errors and no warnings.
  std::string SaveChecked(TFirstPassWriter& writer, const std::string& name) {
    // Failures are recorded as expectations, so the test goes on after a bad save. The path is
    // wrapped in single quotes for the shell, so file names used here must not contain a quote.
    const std::string path = folder_ + "/" + name;
    EXPECT_EQ(writer.SaveToFile(path), 1);
    int status = -1;
    const std::string report = RunCommand(tool::kQpdf + " --check '" + path + "'", &status);
    EXPECT_EQ(status, 0) << report;
    EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
    return path;
  }

  std::string folder_;
};

TEST_F(FirstPassWriterFiles, VersionHeaderAndCompressedContent) {
  // Each accepted version must appear as the whole first line "%PDF-x.y" and also as the version
  // pdfinfo reports. CompressContent is switched on so that the check also covers compressed
  // content.
  for (const char* version : {"1.3", "1.4", "1.6"}) {
    TFirstPassWriter writer;
    EXPECT_EQ(writer.SetInformation(0, version), 1);
    EXPECT_EQ(writer.CompressContent(), 1);
    const std::string path = SaveChecked(writer, std::string("v") + version + ".pdf");
    EXPECT_EQ(ReadFile(path).rfind(std::string("%PDF-") + version + "\n", 0), 0u);
    EXPECT_EQ(InfoField(RunCommand(tool::kPdfInfo + " '" + path + "'"), "PDF version"), version);
  }
}

TEST_F(FirstPassWriterFiles, InformationEntriesReachTheFile) {
  // One title fits in Windows-1252 and the other needs Unicode, so the two files exercise the two
  // storage forms checked at the end. Keys 1 to 6 are the entries that pdfinfo reads back as
  // Author, Title, Subject, Keywords, Creator and Producer.
  struct Case {
    const char* title;
    const char* file;
  } cases[] = {{"Caf\xC3\xA9 \xE2\x82\xAC \xC5\x92uvre", "latin.pdf"},
               {"\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC", "unicode.pdf"}};
  for (const Case& c : cases) {
    TFirstPassWriter writer;
    writer.CompressImages(1);
    writer.SetOrigin(0);
    writer.SetMeasurementUnits(0);
    EXPECT_EQ(writer.SetInformation(1, "Ann \xC3\x85ngstr\xC3\xB6m"), 1);
    EXPECT_EQ(writer.SetInformation(2, c.title), 1);
    EXPECT_EQ(writer.SetInformation(3, "Subject line"), 1);
    EXPECT_EQ(writer.SetInformation(4, "one, two"), 1);
    EXPECT_EQ(writer.SetInformation(5, "Kestrane"), 1);
    EXPECT_EQ(writer.SetInformation(6, "Producer \xE2\x80\x94 setting"), 1);
    EXPECT_EQ(writer.GetInformation(2), c.title);
    const std::string path = SaveChecked(writer, c.file);
    // -enc UTF-8 makes pdfinfo print the entries as UTF-8, so they compare directly with the UTF-8
    // text that was set.
    const std::string info = RunCommand(tool::kPdfInfo + " -enc UTF-8 '" + path + "'");
    EXPECT_EQ(InfoField(info, "Title"), c.title) << info;
    EXPECT_EQ(InfoField(info, "Author"), "Ann \xC3\x85ngstr\xC3\xB6m") << info;
    EXPECT_EQ(InfoField(info, "Subject"), "Subject line") << info;
    EXPECT_EQ(InfoField(info, "Keywords"), "one, two") << info;
    EXPECT_EQ(InfoField(info, "Creator"), "Kestrane") << info;
    EXPECT_EQ(InfoField(info, "Producer"), "Producer \xE2\x80\x94 setting") << info;
  }
  // The Windows-1252 title is stored as PDFDocEncoding bytes, the other as UTF-16BE.
  EXPECT_NE(ReadFile(folder_ + "/latin.pdf").find("Caf\xE9 \xA0 \x96uvre"), std::string::npos);
  // FE FF is the UTF-16BE mark, and 04 1F is the first character of the Cyrillic title.
  EXPECT_NE(ReadFile(folder_ + "/unicode.pdf").find("\xFE\xFF\x04\x1F"), std::string::npos);
}

TEST_F(FirstPassWriterFiles, DefaultsFilledInOnSave) {
  TFirstPassWriter writer;
  // An empty author is accepted and reads back empty before the save. In the saved file, however,
  // "Kestrane" appears as the author.
  EXPECT_EQ(writer.SetInformation(1, ""), 1);
  EXPECT_EQ(writer.GetInformation(1), "");
  const std::string path = SaveChecked(writer, "defaults.pdf");
  const std::string info = RunCommand(tool::kPdfInfo + " '" + path + "'");
  EXPECT_EQ(InfoField(info, "Author"), "Kestrane") << info;
  EXPECT_EQ(InfoField(info, "Producer"), TFirstPassWriter::kDefaultProducer) << info;
  EXPECT_NE(InfoField(info, "CreationDate"), "<missing>") << info;
  // Key 8 is not settable, but after a save it reads back as a date in "D:" form.
  EXPECT_EQ(writer.GetInformation(8).rfind("D:", 0), 0u);
}

TEST_F(FirstPassWriterFiles, FailedSaveAnswersZeroAndLeavesNothing) {
  TFirstPassWriter writer;
  // A save into a folder that does not exist answers 0.
  EXPECT_EQ(writer.SaveToFile(folder_ + "/missing/out.pdf"), 0);
  // A folder in the target's place cannot be replaced: no temporary file is left either.
  const std::string blocked = folder_ + "/blocked.pdf";
  std::filesystem::create_directory(blocked);
  std::ofstream(blocked + "/keep") << "x";
  EXPECT_EQ(writer.SaveToFile(blocked), 0);
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  // Only the blocked folder is left in the test folder, which shows that the failed save did not
  // leave a temporary file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
  EXPECT_EQ(writer.SaveToFile(""), 0);

  // A successful save replaces an existing file whole and keeps its permission bits.
  const std::string target = folder_ + "/old.pdf";
  // The old content is longer than nothing, so a partial overwrite would show up as leftover
  // bytes. The header check below requires the whole file to be new.
  std::ofstream(target) << "old content that is longer than nothing";
  ::chmod(target.c_str(), 0640);
  EXPECT_EQ(writer.SaveToFile(target), 1);
  // A writer with no version set writes a 1.4 header.
  EXPECT_EQ(ReadFile(target).rfind("%PDF-1.4\n", 0), 0u);
  struct stat st {};
  ::stat(target.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// Key 0 is the version. "1.3" and "1.6" are accepted, while "1.9", text with a leading blank and
// empty text answer 0. After any rejected text, 1.6 is reported, even when 1.3 had been accepted
// just before.
TEST(FirstPassWriter, SetInformationResults) {
  TFirstPassWriter writer;
  struct VersionCase {
    const char* text;
    const char* version;
    int answer;
  } versions[] = {{"1.9", "1.6", 0}, {"1.3", "1.3", 1}, {" 1.3", "1.6", 0}, {"1.6", "1.6", 1}, {"", "1.6", 0}};
  for (const VersionCase& c : versions) {
    EXPECT_EQ(writer.SetInformation(0, c.text), c.answer) << c.text;
    EXPECT_EQ(writer.GetInformation(0), c.version) << c.text;
  }
  const std::string title = writer.GetInformation(2);
  // Key 8 and keys outside the known range answer 0 and leave the title as it was. Key 9 reads
  // back empty.
  for (int key : {8, -1, 100}) {
    EXPECT_EQ(writer.SetInformation(key, "x"), 0);
    EXPECT_EQ(writer.GetInformation(2), title);
  }
  EXPECT_EQ(writer.GetInformation(9), "");

  // Text that is not UTF-8 is stored as Windows-1252 bytes and reads back the same.
  EXPECT_EQ(writer.SetInformation(2, "\x8C"), 1);
  EXPECT_EQ(As<TPDFString>(writer.SelectedDocument()->InfoDictionary()->GetValue("Title", true))->GetValue(), "\x96");

  // A date given as "YYYY-MM-DD hh:mm:ss" is stored as "D:YYYYMMDDhhmmss". An impossible day, a
  // negative field or a malformed year throws EConvertError and keeps the earlier date.
  EXPECT_EQ(writer.SetInformation(7, "2021-03-04 05:06:07"), 1);
  EXPECT_EQ(writer.GetInformation(7), "D:20210304050607");
  for (const char* bad : {"2021-02-30", "2021-03-04 -1:06", "2021-03-04 05:-6", "2021-03-04 05:06:-7", "+021-03-04"})
    EXPECT_THROW(writer.SetInformation(7, bad), EConvertError) << bad;
  EXPECT_EQ(writer.GetInformation(7), "D:20210304050607");
}

TEST(FirstPassWriter, SwitchesAndEncryptedDocument) {
  TFirstPassWriter writer;
  TFirstPassDocument& document = *writer.SelectedDocument();
  // Only 0 and 1 are taken as switch values. CompressImages(2) answers 0 and leaves the earlier 1
  // in place.
  EXPECT_EQ(writer.CompressImages(1), 1);
  EXPECT_EQ(writer.CompressImages(2), 0);
  EXPECT_EQ(document.compress_images, 1);
  EXPECT_EQ(writer.CompressFonts(-1), 0);
  // An origin of 7 still answers 1 but stores 0, while 3 is kept as given.
  EXPECT_EQ(writer.SetOrigin(7), 1);
  EXPECT_EQ(document.origin, 0);
  EXPECT_EQ(writer.SetOrigin(3), 1);
  EXPECT_EQ(document.origin, 3);
  // Unit 1 gives 25.4/72 (millimetres per point), unit 2 gives 1/72 (inches per point), and the
  // unknown unit 5 falls back to 1.0.
  EXPECT_EQ(writer.SetMeasurementUnits(1), 1);
  EXPECT_EQ(document.unit_factor, 0.3527777777777778);
  EXPECT_EQ(writer.SetMeasurementUnits(2), 1);
  EXPECT_EQ(document.unit_factor, 0.013888888888888888);
  EXPECT_EQ(writer.SetMeasurementUnits(5), 1);
  EXPECT_EQ(document.unit_factor, 1.0);
  EXPECT_EQ(writer.GetImagePageCount("/nonexistent"), 0);
  // A new document has one page, so page 2 answers 0.
  EXPECT_EQ(writer.SelectPage(1), 1);
  EXPECT_EQ(writer.SelectPage(2), 0);
  EXPECT_NE(writer.SelectedFont(), nullptr);

  TFirstPassWriter encrypted;
  TFirstPassDocument& locked = *encrypted.SelectedDocument();
  locked.Clear();
  TPDFDictionary* encrypt = locked.Store().NewDictionary();
  encrypt->SetValue("Filter", locked.Store().NewName("Standard"));
  // With a /Standard /Encrypt entry in the trailer, Encrypted() answers 2 and changes to the
  // information entries are refused.
  locked.Trailer()->SetValue("Encrypt", encrypt);
  EXPECT_EQ(encrypted.Encrypted(), 2);
  EXPECT_EQ(encrypted.SetInformation(2, "x"), 0);
}

}  // namespace
}  // namespace kestrane::firstpass
