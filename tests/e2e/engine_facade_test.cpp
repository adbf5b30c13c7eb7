// The engine facade's own rules: units and origins, paper names, page sizes that cannot be
// written, the permission word and the checks of Encrypt, file-name checks.
#include "library/engine_facade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/file_functions.h"
#include "engine/pdf_document.h"
#include "engine/pdf_security_handler.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::TEngineFacade;

// The numbers show unit 1 scaling by 72 / 25.4 (210 becomes 595.2756 points) and unit 2 scaling by
// 72. The page keeps its physical size when the unit changes, and the getters report it in the
// current unit.
TEST(EngineFacadeTest, UnitsAndOrigins) {
  TEngineFacade facade;
  EXPECT_EQ(facade.SetMeasurementUnits(1), 1);
  EXPECT_EQ(facade.SetPageDimensions(210, 297), 1);
  EXPECT_NEAR(facade.PageWidth(), 210, 1e-9);
  EXPECT_NEAR(facade.PageHeight(), 297, 1e-9);
  EXPECT_EQ(facade.SetMeasurementUnits(0), 1);
  EXPECT_NEAR(facade.PageWidth(), 595.2756, 1e-4);
  EXPECT_NEAR(facade.PageHeight(), 841.8898, 1e-4);

  facade.SetPageDimensions(612, 792);
  // Origin 1 measures Y down from the top, so on a 792-point page Y 100 becomes 792 - 100 = 692,
  // while X is unchanged.
  facade.SetOrigin(1);
  EXPECT_EQ(facade.YToPoints(0), 792);
  EXPECT_EQ(facade.YToPoints(100), 692);
  EXPECT_EQ(facade.XToPoints(10), 10);
  // Origin 3 measures X from the right edge, so 612 - 12 = 600, and Y counts up from the bottom as
  // given.
  facade.SetOrigin(3);
  EXPECT_EQ(facade.XToPoints(12), 600);
  EXPECT_EQ(facade.YToPoints(12), 12);
  facade.SetOrigin(7);  // means 0
  EXPECT_EQ(facade.XToPoints(12), 12);
  facade.SetMeasurementUnits(2);
  EXPECT_NEAR(facade.LengthToPoints(1), 72, 1e-9);
  facade.SetMeasurementUnits(9);  // means points
  EXPECT_EQ(facade.LengthToPoints(1), 1);
}

TEST(EngineFacadeTest, PaperNames) {
  struct Case {
    const char* name;
    int answer;
    double width, height;
  };
  // Names ignore case, and LANDSCAPE may stand before or after the name, separated by a tab.
  // LANDSCAPE swaps the sides, except for LEDGER, which is already wider than tall. Refused names
  // answer 0 and leave the default 612 x 792.
  const Case cases[] = {
      {"A4", 1, 595.2756, 841.8898},
      {"a4 landscape", 1, 841.8898, 595.2756},
      {"LANDSCAPE\tA3 ", 1, 1190.5512, 841.8898},
      {"LEDGER", 1, 1224, 792},
      {"LEDGER LANDSCAPE", 1, 1224, 792},
      {"letter", 1, 612, 792},
      {" A4", 0, 612, 792},  // no trimming without the word LANDSCAPE
      {"A11", 0, 612, 792},
      {"", 0, 612, 792},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TEngineFacade facade;
    EXPECT_EQ(facade.SetPageSize(c.name), c.answer);
    EXPECT_NEAR(facade.PageWidth(), c.width, 1e-4);
    EXPECT_NEAR(facade.PageHeight(), c.height, 1e-4);
  }
  // The paper table holds exactly 49 entries.
  EXPECT_EQ(kestrane::PaperSizeTable().size(), 49u);
}

TEST(EngineFacadeTest, PageSizesThatCannotBeWrittenAreRefused) {
  TEngineFacade facade;
  facade.SetPageDimensions(300, 200);
  // Zero, negative, NaN, infinite, huge and tiny sides are all refused. Each refusal leaves the
  // earlier 300 x 200 in place, so a failed call never changes the page.
  for (const auto& size : std::vector<std::pair<double, double>>{
           {0, 100}, {100, 0}, {-5, 100}, {100, -1e9}, {NAN, 100}, {100, INFINITY}, {1e16, 100}, {0.00001, 100}}) {
    SCOPED_TRACE(std::to_string(size.first) + " x " + std::to_string(size.second));
    EXPECT_EQ(facade.SetPageDimensions(size.first, size.second), 0);
    EXPECT_EQ(facade.PageWidth(), 300);
    EXPECT_EQ(facade.PageHeight(), 200);
  }
  // 64-bit sizes beyond the 32-bit range are written as they are.
  EXPECT_EQ(facade.SetPageDimensions(4294967296.0 + 20, 10), 1);
}

TEST(EngineFacadeTest, PermissionWordAndEncryptChecks) {
  // Arguments one to four and eight grant bits 0 to 3 and bit 7, which gives 0x8F. Apart from that
  // low byte, only bits 16 to 23 may be set, as the mask check below shows.
  const uint32_t word = TEngineFacade::Permissions(1, 1, 1, 1, 0, 0, 0, 1);
  EXPECT_EQ(word & 0xFFu, 0x8Fu);
  EXPECT_TRUE(kestrane::PermissionWordIsValid(word));
  EXPECT_EQ(word & 0xFF00FF00u, 0u);
  EXPECT_EQ(TEngineFacade::Permissions(2, 5, -1, 0, 0, 0, 0, 0) & 0xFFu, 0u);  // only 1 grants

  TEngineFacade facade;
  kestrane::Failure why;
  // Flipping bit 1 alone makes the word fail its validity check, so Encrypt answers 0 and reports
  // why through the Failure it is given.
  EXPECT_EQ(facade.Encrypt("o", "u", 1, word ^ 0x2u, &why), 0);  // a bit changed without its check byte
  EXPECT_EQ(why.kind, kestrane::FailureKind::EncryptFailed);
  EXPECT_EQ(why.message, kestrane::TPDFDocument::kCheckByteWrong);
  // Strength 3 is out of range here, and a refused call leaves the document unencrypted.
  EXPECT_EQ(facade.Encrypt("o", "u", 3, word, &why), 0);
  EXPECT_EQ(why.message, kestrane::TPDFDocument::kStrengthOutOfRange);
  EXPECT_EQ(facade.Encrypted(), 0);
  // Strength 2 succeeds, clears the Failure and raises the document version to 1.6.
  EXPECT_EQ(facade.Encrypt("o", "u", 2, word, &why), 1);
  EXPECT_FALSE(why);
  EXPECT_EQ(facade.Encrypted(), 1);
  EXPECT_EQ(facade.SelectedDocument()->Version(), "1.6");
  EXPECT_EQ(facade.Encrypt("o", "u", 7, word, &why), 0);  // already encrypted, before the strength
  EXPECT_EQ(why.message, kestrane::TPDFDocument::kAlreadyEncrypted);
}

TEST(EngineFacadeTest, SwitchesAndOpenAction) {
  // Each switch accepts only its listed values. An out-of-range value answers 0 and keeps the
  // earlier setting, as compress_images staying 0 after the value 2 shows.
  TEngineFacade facade;
  EXPECT_EQ(facade.CompressImages(2), 0);
  EXPECT_EQ(facade.SelectedDocument()->compress_images, 0);
  EXPECT_EQ(facade.CompressImages(1), 1);
  EXPECT_EQ(facade.SelectedDocument()->compress_images, 1);
  EXPECT_EQ(facade.CompressFonts(-1), 0);
  // Page 1601 and -3 are refused for the open action, while -1 is accepted.
  EXPECT_EQ(facade.SetOpenActionDestination(1, 1601), 0);
  EXPECT_EQ(facade.SetOpenActionDestination(1, -3), 0);
  EXPECT_EQ(facade.SetOpenActionDestination(1, -1), 1);
  EXPECT_EQ(facade.SetTransparency(101), 0);
  EXPECT_EQ(facade.SetTransparency(0), 1);
  // With no image selected, the width reads 0 and drawing is refused.
  EXPECT_EQ(facade.SelectImage(nullptr), 0);
  EXPECT_EQ(facade.ImageWidth(), 0);
  EXPECT_EQ(facade.DrawImage(0, 0, 10, 10), 0);
}

// A name must be valid UTF-8 to name a file, and then reaches the system byte for byte.
TEST(EngineFacadeTest, FileNamesAreCheckedStrictly) {
  // Multi-byte characters pass only when fully formed: surrogates, cut lead bytes and stray
  // continuation bytes all fail.
  EXPECT_TRUE(kestrane::IsUsableFileName("plain/name.pdf"));
  EXPECT_TRUE(kestrane::IsUsableFileName("caf\xC3\xA9 \xF0\x9F\x98\x80.jpg"));  // 2- and 4-byte characters
  EXPECT_FALSE(kestrane::IsUsableFileName(""));
  EXPECT_FALSE(kestrane::IsUsableFileName(std::string("a\0b.jpg", 7)));
  EXPECT_FALSE(kestrane::IsUsableFileName("caf\xE9x.jpg"));  // Windows-1252 byte
  EXPECT_FALSE(kestrane::IsUsableFileName("\xC3"));          // lead byte cut short
  EXPECT_FALSE(kestrane::IsUsableFileName("a\x80z"));        // stray continuation byte
  EXPECT_FALSE(kestrane::IsUsableFileName("\xED\xA0\x80"));  // encoded surrogate

  // The file really exists under its Windows-1252 name, so each refusal below comes from the name
  // check, not from a missing file.
  kestrane::test::TempDir dir;
  const std::string name = dir.File("caf\xE9x.JPG");
  ASSERT_EQ(kestrane::test::RunCommand(tool::kConvert + " -size 4x4 xc:red " + kestrane::test::ShellQuote(name)), 0);
  TEngineFacade facade;
  EXPECT_EQ(facade.AddImageFromFile(name, 0), nullptr);
  EXPECT_EQ(facade.OpenTiffPages(name), 0);
  EXPECT_EQ(facade.LoadFromFile(dir.File("missing.pdf")), 0);
  // A save under an invalid name answers 0 and creates nothing on disk.
  EXPECT_EQ(facade.SaveToFile(dir.File("\xFF.pdf")), 0);
  EXPECT_FALSE(kestrane::test::FileExists(dir.File("\xFF.pdf")));

  // The same image under a valid non-ASCII name loads, and the document saves and loads again
  // under a name with a 4-byte character.
  const std::string good = dir.File("Gr\xC3\xB6\xC3\x9F" "e \xE5\x9B\xBE.JPG");
  // Renaming the same bytes to a valid UTF-8 name makes the image load.
  ASSERT_EQ(std::rename(name.c_str(), good.c_str()), 0);
  EXPECT_NE(facade.AddImageFromFile(good, 0), nullptr);
  const std::string target = dir.File("\xF0\x9F\x98\x80 out.pdf");
  EXPECT_EQ(facade.SaveToFile(target), 1);
  EXPECT_TRUE(kestrane::test::QpdfCheckClean(target));
  TEngineFacade reader;
  EXPECT_EQ(reader.LoadFromFile(target), 1);
  // The loaded document records the name exactly as given, including the 4-byte character.
  EXPECT_EQ(reader.SelectedDocument()->file_name, target);
}

}  // namespace
