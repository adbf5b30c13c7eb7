// Drawing on a document that qpdf encrypted and the engine loaded without a password: the old
// content, a box drawn on page 1 and a new page with its own box survive the save, which stays
// encrypted and reads clean in qpdf and poppler; a second save after more drawing as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/pdf_document.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_painter.h"
#include "library/engine_facade.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace kestrane {
namespace {

using test::RunCommand;
using test::ShellQuote;

// A page of 200 x 200 points whose unmarked content stream paints a blue square at 20..80.
std::string ForeignPdf() {
  const std::string content = "0 0 1 rg 20 20 60 60 re f\n";
  const std::string bodies[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 200 200 ] /Contents 4 0 R /Resources << >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Title (A title that stays readable) >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string table = "xref\n0 6\n0000000000 65535 f \n";
  for (int i = 0; i < 5; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", pdf.size());
    table += line;
    pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  return pdf + table + "trailer\n<< /Size 6 /Root 1 0 R /Info 5 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
}

// The same page made by the engine: its content stream carries the engine's own mark, so
// drawing on the loaded file continues that stream.
bool WriteEnginePdf(const std::string& path) {
  TEngineFacade facade;
  return facade.SetPageDimensions(200, 200) == 1 && facade.SetFillColor(0, 0, 1) == 1 &&
         facade.DrawBox(20, 80, 60, 60, 1) == 1 && facade.SaveToFile(path) == 1;
}

// pdftocairo's pixels of one page at 72 dpi; `messages` holds what it printed.
std::string Render(const std::string& pdf, int page, int& width, int& height, std::string& messages) {
  test::TempDir dir;
  const std::string base = dir.File("page");
  if (RunCommand(tool::kPdfToCairo + " -r 72 -png -singlefile -f " + std::to_string(page) + " -l " + std::to_string(page) +
                     " " + ShellQuote(pdf) + " " + ShellQuote(base),
                 &messages) != 0)
    return {};
  return test::DecodeImageRgb(base + ".png", width, height);
}

std::string PixelAt(const std::string& rgb, int width, int x, int y) {
  const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
  if (at + 3 > rgb.size()) return "none";
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(rgb[at]),
                static_cast<unsigned char>(rgb[at + 1]), static_cast<unsigned char>(rgb[at + 2]));
  return hex;
}

TEST(EncryptedDrawing, BoxesOnALoadedEncryptedDocumentAreSavedEncrypted) {
  test::TempDir dir;
  const std::string foreign = dir.File("foreign.pdf");
  const std::string engine = dir.File("engine.pdf");
  ASSERT_TRUE(test::WriteFile(foreign, ForeignPdf()));
  ASSERT_TRUE(WriteEnginePdf(engine));
  const struct {
    const char* name;
    const char* arguments;
  } ciphers[] = {
      {"rc4-40", "--allow-weak-crypto --encrypt '' own 40 --"},
      {"rc4-128", "--allow-weak-crypto --encrypt '' own 128 --use-aes=n --"},
      {"aes-128", "--encrypt '' own 128 --use-aes=y --"},
  };
  for (const std::string& source : {foreign, engine}) {
    for (const auto& cipher : ciphers) {
      SCOPED_TRACE(source + " " + cipher.name);
      const std::string encrypted = dir.File("encrypted.pdf");
      const std::string out = dir.File("out.pdf");
      std::string report;
      // The engine's stream stays uncompressed, so that drawing continues it.
      const std::string keep = source == engine ? "--compress-streams=n " : "";
      ASSERT_EQ(RunCommand(tool::kQpdf + " " + keep + cipher.arguments + " " + ShellQuote(source) + " " +
                               ShellQuote(encrypted), &report), 0) << report;

      TEngineFacade facade;
      ASSERT_EQ(facade.LoadFromFile(encrypted), 1);
      ASSERT_EQ(facade.Encrypted(), 1);
      ASSERT_EQ(facade.SelectPage(1), 1);
      facade.SetFillColor(1, 0, 0);
      facade.DrawBox(120, 180, 40, 40, 1);  // top-left corner (120, 180): pixels 120..159 x 20..59
      ASSERT_EQ(facade.NewPage(), 2);
      facade.SetFillColor(0, 0.5, 0);
      facade.DrawBox(10, 190, 30, 30, 1);  // pixels 10..39 x 10..39
      ASSERT_EQ(facade.SaveToFile(out), 1);

      EXPECT_TRUE(test::QpdfCheckClean(out, &report)) << report;
      EXPECT_NE(report.find("R = "), std::string::npos) << "not encrypted: " << report;
      EXPECT_TRUE(test::QpdfCheckClean(out, &report, "own")) << report;

      int width = 0, height = 0;
      std::string messages;
      const std::string first = Render(out, 1, width, height, messages);
      EXPECT_EQ(messages, "");
      ASSERT_EQ(width, 200);
      EXPECT_EQ(PixelAt(first, width, 50, 150), "0000ff");   // the old content
      EXPECT_EQ(PixelAt(first, width, 140, 40), "ff0000");   // the new box
      EXPECT_EQ(PixelAt(first, width, 140, 150), "ffffff");
      const std::string second = Render(out, 2, width, height, messages);
      EXPECT_EQ(messages, "");
      ASSERT_EQ(width, 200);
      EXPECT_EQ(PixelAt(second, width, 25, 25), "008000");
      EXPECT_EQ(PixelAt(second, width, 50, 150), "ffffff");
      if (source == foreign) {
        ASSERT_EQ(RunCommand(tool::kPdfInfo + " " + ShellQuote(out), &report), 0);
        EXPECT_NE(report.find("A title that stays readable"), std::string::npos) << report;
      }

      // Saving left everything drawable: one more box and a second save.
      facade.DrawBox(160, 190, 30, 30, 1);  // pixels 160..189 x 10..39
      ASSERT_EQ(facade.SaveToFile(out), 1);
      EXPECT_TRUE(test::QpdfCheckClean(out, &report)) << report;
      const std::string again = Render(out, 2, width, height, messages);
      EXPECT_EQ(messages, "");
      EXPECT_EQ(PixelAt(again, width, 25, 25), "008000");
      EXPECT_EQ(PixelAt(again, width, 175, 25), "008000");

      // Straight through the engine: page 1 is selected, in plain, as soon as the file loads.
      TPDFDocument document;
      ASSERT_TRUE(document.LoadFromFile(encrypted));
      document.PageTree()->Painter().SetFillColor(1, 0, 0);
      document.PageTree()->Painter().DrawBox(true, false, 120, 60, 40, 40);
      ASSERT_TRUE(document.SaveToFile(out));
      EXPECT_TRUE(test::QpdfCheckClean(out, &report)) << report;
      const std::string direct = Render(out, 1, width, height, messages);
      EXPECT_EQ(messages, "");
      EXPECT_EQ(PixelAt(direct, width, 50, 150), "0000ff");
      EXPECT_EQ(PixelAt(direct, width, 140, 160), "ff0000");
    }
  }
}

}  // namespace
}  // namespace kestrane
