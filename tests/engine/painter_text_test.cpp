// Text state, text runs, highlight and decoration lines, and text measuring of the painter.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/pdf_document.h"
#include "engine/pdf_font.h"
#include "engine/pdf_page_tree.h"
#include "engine/pdf_painter.h"
#include "engine/pdf_structure.h"
#include "support/test_support.h"

namespace kestrane {
namespace {

const char kFreshTextState[] = "0 Tr\n/F1 10 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\n";

class PainterTextTest : public ::testing::Test {
 protected:
  PainterTextTest() : font_(&store_, "F1") { font_.SetStandardFont("Helvetica", 5); }

  // A painter with Helvetica (F1) at 10 whose state lines are all pending.
  TPDFPainter Fresh() {
    TPDFPainter painter;
    painter.SetFont(&font_, 10);
    return painter;
  }

  TPDFStructure store_;
  TPDFFont font_;
};

TEST_F(PainterTextTest, RunOnFreshPainter) {
  TPDFPainter painter = Fresh();
  painter.DrawText(100, 700, 0, "AB");
  EXPECT_EQ(painter.Buffer(), std::string(kFreshTextState) + "BT\n1 0 0 1 100 700 Tm\n(AB)Tj\nET\n");
  // Unchanged state: the next run continues the same text object.
  painter.DrawText(100, 680, 0, "C");
  EXPECT_EQ(painter.Buffer(), std::string(kFreshTextState) +
                                  "BT\n1 0 0 1 100 700 Tm\n(AB)Tj\n1 0 0 1 100 680 Tm\n(C)Tj\nET\n");
}

struct RunCase {
  const char* name;
  std::function<void(TPDFPainter&)> setup;
  std::string text;
  std::vector<double> advances;
  double angle;
  const char* written;  // from the text object on
  std::vector<double> offsets = {};
};

TEST_F(PainterTextTest, RunsWrittenLines) {
  const RunCase cases[] = {
      // Helvetica's A and B are 667/1000 wide: at 10 points the advances pull B left by 1.67
      // points, 167 thousandths of the size.
      {"advances as adjustments of one string", nullptr, "AB", {5, 6}, 0,
       "BT\n1 0 0 1 100 700 Tm\n[(A)167 (B)]TJ\nET\n"},
      {"advances equal to the widths need no adjustment", nullptr, "AAB", {6.67, 6.67, 9}, 0,
       "BT\n1 0 0 1 100 700 Tm\n[(AAB)]TJ\nET\n"},
      {"adjustments are in the scaled size",
       [](TPDFPainter& p) { p.SetHorizontalScaling(200); }, "AB", {13.34, 0}, 0,
       "BT\n1 0 0 1 100 700 Tm\n[(AB)]TJ\nET\n"},
      {"a single advance keeps the text whole", nullptr, "AB", {5}, 0,
       "BT\n1 0 0 1 100 700 Tm\n(AB)Tj\nET\n"},
      {"centre alignment", [](TPDFPainter& p) { p.SetTextAlignment(TPDFPainter::kAlignCentre); },
       "AB", {5, 6}, 0, "BT\n1 0 0 1 94.5 700 Tm\n[(A)167 (B)]TJ\nET\n"},
      // Missing advances are the font widths (C is 722/1000 of 10 points).
      {"missing advances use font widths", [](TPDFPainter& p) { p.SetTextAlignment(TPDFPainter::kAlignCentre); },
       "ABC", {5, 6}, 0, "BT\n1 0 0 1 90.89 700 Tm\n[(A)167 (B)67 (C)]TJ\nET\n"},
      {"right alignment with one advance", [](TPDFPainter& p) { p.SetTextAlignment(TPDFPainter::kAlignRight); },
       "AB", {5}, 0, "BT\n1 0 0 1 88.33 700 Tm\n(AB)Tj\nET\n"},
      // "(" is 333/1000 wide: an advance of 5 points pushes the next one right.
      {"escaped text in an adjusted run", nullptr, "((", {5, 5}, 0,
       "BT\n1 0 0 1 100 700 Tm\n[(\\()-167 (\\()]TJ\nET\n"},
      {"escaped text", nullptr, "(a\\b)\t\xC8", {}, 0, "BT\n1 0 0 1 100 700 Tm\n(\\(a\\\\b\\)\\t\xC8)Tj\nET\n"},
      // Offsets place each glyph within its advance: the first through the text matrix, the
      // next from where the one before stands (10 - 6.67 on from A's 6.67 here).
      {"glyphs at the ends of their advances", nullptr, "AB", {10, 10}, 0,
       "BT\n1 0 0 1 103.33 700 Tm\n[(A)-333 (B)]TJ\nET\n", {3.33, 3.33}},
      {"one glyph at the end of its advance", nullptr, "A", {10}, 0, "BT\n1 0 0 1 103.33 700 Tm\n(A)Tj\nET\n",
       {3.33}},
      // Alignment goes by the advances: the run is 11 points wide, whatever the offsets.
      {"centre alignment of placed glyphs", [](TPDFPainter& p) { p.SetTextAlignment(TPDFPainter::kAlignCentre); },
       "AB", {5, 6}, 0, "BT\n1 0 0 1 95.5 700 Tm\n[(A)267 (B)]TJ\nET\n", {1, 0}},
  };
  for (const auto& c : cases) {
    TPDFPainter painter = Fresh();
    if (c.setup) c.setup(painter);
    painter.DrawText(100, 700, c.angle, c.text, c.advances, c.offsets);
    const std::string& written = painter.Buffer();
    EXPECT_EQ(written.substr(written.find("BT\n")), c.written) << c.name;
  }
}

// The adjustments of a run are counted from the widths readers give its bytes: a TrueType
// font's /MissingWidth (750) for a byte below its FirstChar, such as a tab; where readers go by
// metrics of their own (a byte a standard font's encoding leaves without a glyph), the glyphs
// after the byte start a line of their own at their place.
TEST_F(PainterTextTest, AdjustmentsCountTheWidthsReadersGiveEachByte) {
  TPDFFont arial(&store_, "F2"), symbol(&store_, "F3");
  arial.SetTrueTypeFont("Arial");
  symbol.SetStandardFont("Symbol", 13);
  ASSERT_GT(arial.FirstChar(), 9);
  ASSERT_EQ(arial.CharWidth('A'), 667);
  const struct {
    const char* what;
    TPDFFont* font;
    std::string text;
    std::vector<double> advances;
    const char* written;
  } cases[] = {
      // 7.5 points reached after the tab where 3 were wanted: 4.5 points, 450 thousandths, back.
      {"TrueType tab", &arial, "A\tB", {5, 3, 6}, "[(A)167 (\\t)450 (B)]TJ\n"},
      {"standard font tab", &font_, "A\tAB", {5, 3, 5, 6}, "[(A)167 (\\t)]TJ\n8 0 Td\n[(A)167 (B)]TJ\n"},
      {"byte WinAnsiEncoding leaves empty", &font_, "\x81" "B", {4, 6}, "[(\x81)]TJ\n4 0 Td\n[(B)]TJ\n"},
      {"Symbol tab", &symbol, "a\tb", {5, 3, 6}, "[(a)131 (\\t)]TJ\n8 0 Td\n[(b)]TJ\n"},
  };
  for (const auto& c : cases) {
    TPDFPainter painter;
    painter.SetFont(c.font, 10);
    painter.DrawText(100, 700, 0, c.text, c.advances);
    EXPECT_EQ(painter.Buffer().substr(painter.Buffer().find("BT\n")),
              std::string("BT\n1 0 0 1 100 700 Tm\n") + c.written + "ET\n")
        << c.what;
  }
}

// A run is aligned and decorated at the widths readers draw its bytes at: a TrueType font's
// /MissingWidth (750) for a byte below its FirstChar, with or without advances. At 10 points
// Arial's A and B are 6.67 points wide, a control byte 7.5.
TEST_F(PainterTextTest, AlignmentAndDecorationMeasureTheWidthsReadersDraw) {
  TPDFFont arial(&store_, "F2");
  arial.SetTrueTypeFont("Arial");
  ASSERT_GT(arial.FirstChar(), 1);
  ASSERT_EQ(arial.CharWidth('A'), 667);
  ASSERT_EQ(arial.CharWidth('B'), 667);
  const struct {
    const char* what;
    int alignment;
    std::string text;
    std::vector<double> advances;
    const char* start;      // the text matrix
    const char* underline;  // from the start to the end of the run
  } cases[] = {
      {"right", TPDFPainter::kAlignRight, "\1\1AB", {}, "71.66 700 Tm", "71.66 698.75 m 100 698.75 l S"},
      {"centre", TPDFPainter::kAlignCentre, "\1\1AB", {}, "85.83 700 Tm", "85.83 698.75 m 114.17 698.75 l S"},
      {"left", TPDFPainter::kAlignLeft, "AB\1\1", {}, "100 700 Tm", "100 698.75 m 128.34 698.75 l S"},
      {"right, one advance", TPDFPainter::kAlignRight, "A\1B", {5}, "80.83 700 Tm", "80.83 698.75 m 100 698.75 l S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPDFPainter painter;
    painter.SetFont(&arial, 10);
    painter.SetTextAlignment(c.alignment);
    painter.SetDecoration(TPDFPainter::kUnderline);
    painter.DrawText(100, 700, 0, c.text, c.advances);
    const std::string& written = painter.Buffer();
    EXPECT_NE(written.find(std::string("\n1 0 0 1 ") + c.start + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find(std::string("\n") + c.underline + "\n"), std::string::npos) << written;
  }
}

TEST_F(PainterTextTest, RotatedRunIsSavedAndRestored) {
  TPDFPainter painter = Fresh();
  painter.SetDecoration(TPDFPainter::kUnderline);
  painter.DrawText(100, 700, 900, "AB");
  EXPECT_EQ(painter.Buffer(),
            "q\n1 0 0 1 100 700 cm\n0 1 -1 0  0 0 cm\n" + std::string(kFreshTextState) +
                "BT\n1 0 0 1 0 0 Tm\n(AB)Tj\nET\n"
                // The underline lies under the run in its own frame.
                "0 0 0 RG\n1  w 0 J 0 j\n[] 0 d\n0 -1.25 m 13.34 -1.25 l S\nQ\n");
  // Q took back every state line of the run: the next run writes them again, and may not
  // continue into the text object behind the Q.
  const std::string before = painter.Buffer();
  painter.DrawText(0, 0, 0, "C");
  EXPECT_EQ(painter.Buffer().substr(before.size()),
            std::string(kFreshTextState) + "BT\n1 0 0 1 0 0 Tm\n(C)Tj\nET\n"
            "0 0 0 RG\n1  w 0 J 0 j\n[] 0 d\n0 -1.25 m 7.22 -1.25 l S\n");
  // State lines written before a rotated run stay written after it.
  const std::string unrotated = painter.Buffer();
  painter.SetDecoration(TPDFPainter::kDecorationNone);
  painter.DrawText(0, 0, 300, "D");
  painter.DrawText(0, 0, 0, "E");
  EXPECT_EQ(painter.Buffer().substr(unrotated.size()),
            "q\n1 0 0 1 0 0 cm\n0.866 0.5 -0.5 0.866  0 0 cm\nBT\n1 0 0 1 0 0 Tm\n(D)Tj\nET\nQ\n"
            "BT\n1 0 0 1 0 0 Tm\n(E)Tj\nET\n");
}

// Many rotated runs leave the page's transformation as it was: a box drawn after 500 runs at
// 30 degrees covers exactly its own pixels, in its own colour.
TEST(PainterTextRendering, BoxAfterManyRotatedRunsLandsInPlace) {
  TPDFDocument document;
  document.NewDocument();
  TPDFPageTree& tree = *document.PageTree();
  TPDFFont* font = document.AddStandardFont(4);
  ASSERT_NE(font, nullptr);
  tree.AddFontResource(*font);
  TPDFPainter& painter = tree.Painter();
  painter.SetFont(font, 12);
  painter.SetTextColor(0, 0, 1);
  painter.SetFillColor(1, 0, 0);
  for (int i = 0; i < 500; ++i) painter.DrawText(100, 200, 300, "rotated");
  painter.DrawBox(true, false, 300, 700, 40, 40);  // top-left corner; pixels 300..339 x 92..131

  test::TempDir dir;
  const std::string path = dir.File("rotated.pdf");
  ASSERT_TRUE(document.SaveToFile(path));
  std::string report;
  EXPECT_TRUE(test::QpdfCheckClean(path, &report)) << report;
  int width = 0, height = 0;
  const std::string rgb = test::RenderPageRgb(path, 1, width, height);
  ASSERT_EQ(width, 612);
  ASSERT_EQ(height, 792);
  auto pixel = [&](int x, int y) {
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x%02x%02x", static_cast<unsigned char>(rgb[at]),
                  static_cast<unsigned char>(rgb[at + 1]), static_cast<unsigned char>(rgb[at + 2]));
    return std::string(hex);
  };
  int wrong = 0;
  for (int y = 90; y < 134; ++y)
    for (int x = 298; x < 342; ++x) {
      const bool inside = x >= 300 && x < 340 && y >= 92 && y < 132;
      const std::string expected = inside ? "ff0000" : "ffffff";
      if (pixel(x, y) != expected && ++wrong <= 5) ADD_FAILURE() << x << "," << y << ": " << pixel(x, y);
    }
  EXPECT_EQ(wrong, 0);
  // The runs themselves were drawn, in their own colour.
  EXPECT_NE(rgb.find(std::string("\x00\x00\xff", 3)), std::string::npos);
}

TEST_F(PainterTextTest, HighlightAndDecorations) {
  TPDFPainter painter = Fresh();
  painter.SetHighlightKind(TPDFPainter::kHighlightBox);
  painter.SetDecoration(TPDFPainter::kDoubleUnderline);
  painter.DrawText(100, 700, 0, "AB");
  EXPECT_EQ(painter.Buffer(),
            "0 0 0 RG\n0.5 0.5 0.5 rg\n1 w\n[] 0 d\n99.5 697.75 14.34 11.56 re\nf\n" +
                std::string(kFreshTextState) +
                "BT\n1 0 0 1 100 700 Tm\n(AB)Tj\nET\n"
                "0 0 0 RG\n1  w 0 J 0 j\n[] 0 d\n100 698.75 m 113.34 698.75 l S\n"
                "100 697.5 m 113.34 697.5 l S\n");

  const struct {
    int kind;
    const char* line;
  } kinds[] = {{TPDFPainter::kStrikeThrough, "100 703 m 113.34 703 l S"},
               {TPDFPainter::kOverLine, "100 708.43 m 113.34 708.43 l S"}};
  for (const auto& k : kinds) {
    TPDFPainter p = Fresh();
    p.SetDecoration(k.kind);
    p.DrawText(100, 700, 0, "AB");
    EXPECT_NE(p.Buffer().find(std::string("\n") + k.line + "\n"), std::string::npos) << k.kind;
  }
}

TEST_F(PainterTextTest, StateLinesBetweenTextAndShapes) {
  TPDFPainter painter = Fresh();
  painter.SetFillColor(1, 0, 0);
  painter.DrawBox(true, false, 0, 10, 10, 10);
  painter.DrawText(0, 0, 0, "A");
  painter.LoadContent("");
  // The text colour replaced the red fill: the next box writes its colour again.
  painter.DrawBox(true, false, 0, 10, 10, 10);
  EXPECT_EQ(painter.Buffer(), "1 0 0 rg\n0 0 10 10 re\nf\n");
  painter.LoadContent("");
  painter.DrawText(0, 0, 0, "A");
  EXPECT_EQ(painter.Buffer(), "0 0 0 rg\nBT\n1 0 0 1 0 0 Tm\n(A)Tj\nET\n");

  TPDFPainter stroking = Fresh();
  stroking.SetTextRenderMode(1);
  stroking.SetTextColor(0, 0, 1);
  stroking.DrawText(0, 0, 0, "A");
  EXPECT_EQ(stroking.Buffer(), "1 Tr\n0 0 0 RG\n1 w\n[] 0 d\n/F1 10 Tf\n0 0 1 rg\n100 Tz\n0 Ts\n"
                               "0 Tw 0 Tc\nBT\n1 0 0 1 0 0 Tm\n(A)Tj\nET\n");
}

TEST_F(PainterTextTest, SettersAndMeasures) {
  TPDFPainter painter;
  EXPECT_EQ(painter.TextWidth("AB"), 0);
  EXPECT_EQ(painter.FontBBoxHeight(), 0);
  painter.SetFont(&font_, 0);
  EXPECT_EQ(painter.FontSize(), 1);
  painter.SetTextRenderMode(9);
  painter.SetFont(&font_, 10);
  painter.SetHorizontalScaling(138);
  EXPECT_NEAR(painter.TextWidth(" a"), 11.5092, 1e-9);
  EXPECT_NEAR(painter.TextAscent(), 7.18, 1e-9);
  EXPECT_NEAR(painter.TextDescent(), -2.07, 1e-9);
  EXPECT_NEAR(painter.FontBBoxHeight(), 11.56, 1e-9);
  EXPECT_NEAR(painter.FontBBoxValue(1), -1.66, 1e-9);
  EXPECT_NEAR(painter.FontBBoxValue(4), -2.25, 1e-9);
  EXPECT_EQ(painter.FontBBoxValue(5), 0);
  painter.DrawText(0, 0, 0, "");
  EXPECT_EQ(painter.Buffer().substr(0, 5), "0 Tr\n");
  EXPECT_EQ(CountWords("a b  c"), 4);
  EXPECT_EQ(CountWords(""), 1);
}

TEST_F(PainterTextTest, StateTextNamesTheFontByItsTablePosition) {
  TPDFStructure other_store;
  TPDFFont other(&other_store, "F2");
  other.SetStandardFont("Courier", 1);
  std::vector<TPDFFont*> fonts = {&other, &font_};
  auto attach = [&fonts](TPDFPainter& p) {
    p.SetFontTable(
        [&fonts](const TPDFFont* f) {
          for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == f) return static_cast<int>(i + 1);
          return 0;
        },
        [&fonts](int i) { return i >= 1 && i <= static_cast<int>(fonts.size()) ? fonts[i - 1] : nullptr; });
  };
  TPDFPainter painter;
  attach(painter);
  painter.SetFont(&font_, 12);
  const std::string state = painter.StateToString();
  EXPECT_EQ(state.substr(0, 10), "2\t12.0000\t");

  TPDFPainter restored;
  attach(restored);
  restored.StateFromString(state);
  EXPECT_EQ(restored.Font(), &font_);
  EXPECT_EQ(restored.FontSize(), 12);
  EXPECT_EQ(restored.StateToString(), state);
  restored.DrawText(0, 0, 0, "A");
  EXPECT_NE(restored.Buffer().find("/F1 12 Tf\n"), std::string::npos);

  // A position outside the table gives no font.
  fonts.resize(1);
  TPDFPainter shorter;
  attach(shorter);
  shorter.StateFromString(state);
  EXPECT_EQ(shorter.Font(), nullptr);
}

}  // namespace
}  // namespace kestrane
