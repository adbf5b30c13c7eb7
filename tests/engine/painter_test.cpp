// Paths, boxes, lines, images, clipping, state lines and the state text of the painter.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "engine/pdf_image.h"
#include "engine/pdf_painter.h"

namespace kestrane {
namespace {

// Numbers are cut, not rounded, at four decimals (2.99999 gives 2.9999, 0.00001 gives 0), with no
// trailing zeros and a closing blank. NaN and infinity give 0, and SetPrecision changes the
// decimal count.
TEST(PainterNumbers, FormatNumberCutsAndEndsInBlank) {
  TPDFPainter painter;
  const struct {
    double value;
    const char* text;
  } cases[] = {{612, "612 "},      {0.5, "0.5 "},    {1.0 / 3, "0.3333 "},
               {-2.25, "-2.25 "},  {2.99999, "2.9999 "}, {0.00001, "0 "},
               {100, "100 "},      {std::numeric_limits<double>::quiet_NaN(), "0 "},
               {std::numeric_limits<double>::infinity(), "0 "}};
  for (const auto& c : cases) EXPECT_EQ(painter.FormatNumber(c.value), c.text) << c.value;
  painter.SetPrecision(2);
  EXPECT_EQ(painter.FormatNumber(1.0 / 3), "0.33 ");
}

// Non-empty loaded text gets a blank appended, and GetContent adds a final newline. Empty text
// writes nothing, and a terminator of 0 adds no ending of its own.
TEST(PainterBuffer, ContentAndLoading) {
  TPDFPainter painter;
  EXPECT_EQ(painter.GetContent(), "\n");
  painter.LoadContent("q\n");
  EXPECT_EQ(painter.Buffer(), "q\n ");
  EXPECT_EQ(painter.GetContent(), "q\n \n");
  painter.LoadContent("");
  EXPECT_EQ(painter.Buffer(), "");
  painter.WriteLine("", '\n');
  EXPECT_EQ(painter.Buffer(), "");
  painter.WriteLine("abc", 0);
  EXPECT_EQ(painter.GetContent(), "abc\n");
}

// The first box writes stroke colour, fill colour, width and dash before itself, and the second
// writes only the box. After RestoreState's Q, every state line is written again. Boxes take the
// top edge, so y 700 with height 50 gives re at 650.
TEST(PainterBox, FreshBoxWritesStateOnceThenOnlyTheBox) {
  TPDFPainter painter;
  painter.DrawBox(true, false, 10, 700, 100, 50);
  EXPECT_EQ(painter.Buffer(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 650 100 50 re\nf\n");
  painter.DrawBox(true, false, 10, 700, 100, 50);
  EXPECT_EQ(painter.Buffer(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n10 650 100 50 re\nf\n"
                              "10 650 100 50 re\nf\n");
  painter.RestoreState();
  painter.DrawBox(false, true, 0, 10, 10, 10);
  EXPECT_EQ(painter.Buffer().substr(painter.Buffer().rfind("Q\n")),
            "Q\n0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n0 0 10 10 re\nS\n");
}

// Each case starts from a painter whose state lines have all been written once.
struct OperationCase {
  const char* name;
  std::function<void(TPDFPainter&)> run;
  const char* written;
};

TEST(PainterOperations, WrittenLines) {
  TPDFImage image;
  image.resource_name = "Im1";
  image.width = 100;
  image.height = 50;
  TPDFImage stencil;
  stencil.resource_name = "Im2";
  stencil.mask_kind = 1;
  // Colours are clamped to 0..1, and a dash of 0.05 is written as solid. Paint, clip and end calls
  // with no open path write nothing, and a second ClipPath adds nothing. Images are placed by
  // width, height and bottom-left inside q/Q. A stencil writes the pending fill inside q and again
  // after Q.
  const OperationCase cases[] = {
      {"clamped fill colour", [](TPDFPainter& p) { p.SetFillColor(1.5, -0.2, 0.25); p.DrawBox(true, false, 0, 1, 1, 1); },
       "1 0 0.25 rg\n0 0 1 1 re\nf\n"},
      {"line colour", [](TPDFPainter& p) { p.SetLineColor(1, 0.5, 0); p.DrawLine(0, 0, 100, 50); },
       "1 0.5 0 RG\n0 0 m 100 50 l S\n"},
      {"line width", [](TPDFPainter& p) { p.SetLineWidth(0.5); p.DrawLine(0, 0, 1, 1); },
       "0.5  w 0 J 0 j\n0 0 m 1 1 l S\n"},
      {"dash", [](TPDFPainter& p) { p.SetDash(3, 1.5); p.DrawLine(0, 0, 1, 1); },
       "[ 3 1.5 ] 0 d\n0 0 m 1 1 l S\n"},
      {"dash below threshold", [](TPDFPainter& p) { p.SetDash(0.05, 3); p.DrawLine(0, 0, 1, 1); },
       "[] 0 d\n0 0 m 1 1 l S\n"},
      {"box with fill and stroke", [](TPDFPainter& p) { p.DrawBox(true, true, 5, 20, 10, 5); },
       "5 15 10 5 re\nB\n"},
      {"box with neither is ended", [](TPDFPainter& p) { p.DrawBox(false, false, 5, 20, 10, 5); },
       "5 15 10 5 re\nn\n"},
      {"path filled", [](TPDFPainter& p) { p.StartPath(10, 20); p.LineTo(30, 40); p.CurveTo(1, 2, 3, 4, 5, 6); p.ClosePath(); p.PaintPath(true, false); },
       "10 20 m\n30 40 l\n1 2 3 4 5 6 c\nh\nf\n"},
      {"path even-odd both", [](TPDFPainter& p) { p.StartPath(1, 2); p.MoveTo(3, 4); p.LineTo(5, 6); p.PaintPathEvenOdd(true, true); },
       "1 2 m\n3 4 m\n5 6 l\nB*\n"},
      {"path even-odd fill", [](TPDFPainter& p) { p.StartPath(1, 2); p.PaintPathEvenOdd(true, false); }, "1 2 m\nf*\n"},
      {"path with neither is ended", [](TPDFPainter& p) { p.StartPath(1, 2); p.LineTo(3, 4); p.PaintPath(false, false); },
       "1 2 m\n3 4 l\nn\n"},
      {"paint without a path", [](TPDFPainter& p) { p.SetFillColor(1, 0, 0); p.PaintPath(true, false); p.DrawBox(true, false, 0, 1, 1, 1); },
       "0 0 1 1 re\nf\n"},
      {"close and end without a path", [](TPDFPainter& p) { p.ClosePath(); p.EndPathNoPaint(); p.PaintPath(true, false); }, ""},
      {"end without paint", [](TPDFPainter& p) { p.StartPath(1, 2); p.EndPathNoPaint(); p.PaintPath(false, true); }, "1 2 m\nn\nS\n"},
      {"clip", [](TPDFPainter& p) { p.StartPath(10, 20); p.LineTo(30, 40); p.ClipPath(); p.ClipPath(); }, "10 20 m\n30 40 l\nW n\n"},
      {"clip even-odd", [](TPDFPainter& p) { p.StartPath(10, 20); p.ClipPathEvenOdd(); }, "10 20 m\nW* n\n"},
      {"image", [&image](TPDFPainter& p) { p.DrawImage(image, 10, 700, 100, 50); },
       "q\n100 0 0 50 10 650 cm\n/Im1 Do\nQ\n"},
      {"stencil image with pending fill", [&stencil](TPDFPainter& p) { p.SetFillColor(1, 0, 0); p.DrawImage(stencil, 0, 10, 10, 10); p.DrawBox(true, false, 0, 1, 1, 1); },
       "q\n1 0 0 rg\n10 0 0 10 0 0 cm\n/Im2 Do\nQ\n1 0 0 rg\n0 0 1 1 re\nf\n"},
      {"skewed image", [&image](TPDFPainter& p) { p.DrawSkewedImage(image, 10, 700, 100, 50, 0.5, 0.25); },
       "q\n1 -0.5 -0.25 1 10 650 cm\n100 0 0 50 0 0 cm\n/Im1 Do\nQ\n"},
      {"graphics state and save", [](TPDFPainter& p) { p.SetGraphicsState("GS1"); p.SaveState(); }, "/GS1 gs\nq\n"},
  };
  for (const auto& c : cases) {
    TPDFPainter painter;
    // A zero box and a zero line write every state line, including cap and join; LoadContent("")
    // then leaves each case only its own output.
    painter.DrawBox(true, true, 0, 0, 0, 0);
    painter.DrawLine(0, 0, 0, 0);
    painter.LoadContent("");
    c.run(painter);
    EXPECT_EQ(painter.Buffer(), c.written) << c.name;
  }
}

// Box, line, image, save, restore, a paint with an open path and Reset notify: seven calls.
// SetGraphicsState and a paint with nothing open do not. Reset also empties the buffer.
TEST(PainterOperations, NotifiesAfterDrawing) {
  TPDFPainter painter;
  int calls = 0;
  painter.SetChangeCallback([&calls](TPDFPainter&) { ++calls; });
  TPDFImage image;
  image.resource_name = "Im1";
  painter.SetGraphicsState("GS1");   // no notification
  painter.DrawBox(true, false, 0, 0, 1, 1);
  painter.DrawLine(0, 0, 1, 1);
  painter.DrawImage(image, 0, 0, 1, 1);
  painter.SaveState();
  painter.RestoreState();
  painter.PaintPath(true, false);    // nothing open: no notification
  painter.StartPath(0, 0);
  painter.PaintPath(true, false);
  painter.Reset();
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(painter.Buffer(), "");
}

// Reset empties the buffer and marks state unwritten but keeps the open path, so the later paint
// writes the state lines and then the old path.
TEST(PainterOperations, PathSurvivesReset) {
  TPDFPainter painter;
  painter.StartPath(1, 2);
  painter.LineTo(3, 4);
  painter.Reset();
  painter.PaintPath(false, true);
  EXPECT_EQ(painter.Buffer(), "0 0 0 RG\n1 1 1 rg\n1 w\n[] 0 d\n1 2 m\n3 4 l\nS\n");
}

// The state text is tab-separated and starts with the font's table position (0 without a table)
// and the size. Reading it back gives the same text and marks every state line pending.
TEST(PainterState, TextRoundTripRestoresStringsAndMarksPending) {
  TPDFPainter painter;
  painter.SetFillColor(1, 0, 0);
  painter.SetLineColor(0, 1, 0);
  painter.SetLineWidth(2);
  painter.SetDash(3, 1.5);
  painter.SetTextColor(0, 0, 1);
  painter.SetHighlightColor(1, 1, 0);
  painter.SetHorizontalScaling(80);
  painter.SetTextRenderMode(2);
  painter.SetTextAlignment(TPDFPainter::kAlignRight);
  painter.SetDecoration(TPDFPainter::kDoubleUnderline);
  painter.SetHighlightKind(TPDFPainter::kHighlightRoundBox);
  const std::string state = painter.StateToString();
  EXPECT_EQ(state.substr(0, 9), "0\t0.0000\t");
  EXPECT_NE(state.find("\t80.0000\t80 Tz\t"), std::string::npos);

  TPDFPainter other;
  other.StateFromString(state);
  EXPECT_EQ(other.StateToString(), state);
  // Everything is pending: a box writes all four state lines with the restored values.
  other.DrawBox(true, false, 0, 1, 1, 1);
  EXPECT_EQ(other.Buffer(), "0 1 0 RG\n1 0 0 rg\n2  w 0 J 0 j\n[ 3 1.5 ] 0 d\n0 0 1 1 re\nf\n");
}

// Empty, short, non-numeric and overflowing state text must leave no font and a finite size.
TEST(PainterState, BrokenStateTextGivesDefaultsWithoutFont) {
  const char* texts[] = {"", "\t\t\t", "7\tabc\tx", "99999999999999999999\tnan\t"};
  for (const char* text : texts) {
    TPDFPainter painter;
    // Any font maps to position 1, but every position lookup gives null, so any font number read
    // yields no font.
    painter.SetFontTable([](const TPDFFont*) { return 1; }, [](int) -> TPDFFont* { return nullptr; });
    painter.StateFromString(text);
    EXPECT_EQ(painter.Font(), nullptr) << text;
    EXPECT_TRUE(std::isfinite(painter.FontSize())) << text;
  }
}

}  // namespace
}  // namespace kestrane
