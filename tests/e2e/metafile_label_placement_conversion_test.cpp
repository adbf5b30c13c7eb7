// Right-to-left labels where LibreOffice puts them: each label LibreOffice wrote as an EMF
// (tests/fixtures/README.md) is converted and drawn with pdftocairo beside LibreOffice's own PDF of
// the same drawing, stored with it. Measured from the guide lines the drawing has above the label,
// the label's ink starts and ends where LibreOffice's does, keeps LibreOffice's blanks between
// words and adds none, and holds as many joined pieces of ink (none of these labels has marks).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "support/ink.h"
#include "support/library_exports.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using namespace kestrane::test;

enum TAnchor { kStart, kMiddle, kEnd };

// A label of the fixtures: an SVG of 900 x (4 size + 40) units with two guide lines above the
// label, at the anchor's x and 100 units towards the middle, from y - 2.2 size to y - 1.3 size;
// the label in DejaVu Sans at x = 60, 450 or 840 for its anchor, y = 3 size + 20.
struct TLabel {
  const char* name;
  const char* text;
  int size;
  TAnchor anchor;
};

const TLabel kLabels[] = {
    {"libreoffice_label_1", "مرحبا بكم", 24, kStart},
    {"libreoffice_label_2", "קובץ PDF חדש", 28, kStart},
    {"libreoffice_label_3", "Total: 1,234.56 ر.س", 20, kStart},
    {"libreoffice_label_4", "این کتابخانه", 24, kEnd},
    {"libreoffice_label_5", "سلام دنیا", 32, kMiddle},
    {"libreoffice_label_6", "שלום עולם", 36, kEnd},
    {"libreoffice_label_7", "نسخه 3.2 منتشر شد", 18, kStart},
};

// A blank between two pieces of ink, in ems from the anchor.
struct TBlank {
  double from, to;
  double Width() const { return to - from; }
};

// What a drawing of a label shows, in ems from the anchor along the baseline.
struct TLabelInk {
  bool found = false;
  double pixels_per_unit = 0;
  double left = 0, right = 0;
  std::vector<TBlank> blanks;
  int pieces = 0;  // pieces of ink that reach the baseline: joined letters, not their dots or marks
};

// Which columns hold ink in rows [top, bottom).
std::vector<bool> InkedColumns(const TInk& ink, int top, int bottom) {
  std::vector<bool> columns(ink.width, false);
  for (int y = std::max(top, 0); y < std::min(bottom, ink.height); ++y) {
    for (int x = 0; x < ink.width; ++x) columns[x] = columns[x] || ink.At(x, y);
  }
  return columns;
}

TLabelInk Measure(const TInk& ink, const TLabel& label) {
  TLabelInk out;
  const double size = label.size, y = 3 * size + 20, height = 4 * size + 40;
  const double rough = ink.height / height;  // pixels per unit, near enough to find the guides
  // The guide lines: the anchor's and the one 100 units towards the middle.
  const std::vector<bool> guide_columns =
      InkedColumns(ink, int((y - 2.1 * size) * rough), int((y - 1.4 * size) * rough));
  std::vector<std::pair<int, int>> guides;  // first and last column of each
  for (int x = 0; x < ink.width; ++x) {
    if (!guide_columns[x]) continue;
    if (guides.empty() || guides.back().second + 1 < x) guides.push_back({x, x});
    guides.back().second = x;
  }
  if (guides.size() != 2) return out;
  const bool anchor_first = label.anchor != kEnd;
  const auto& anchor_guide = anchor_first ? guides[0] : guides[1];
  const auto& other_guide = anchor_first ? guides[1] : guides[0];
  const double anchor = (anchor_guide.first + anchor_guide.second) / 2.0;
  const double other = (other_guide.first + other_guide.second) / 2.0;
  out.pixels_per_unit = std::fabs(other - anchor) / 100;
  const double em = size * out.pixels_per_unit;
  // The guide's rows, from y - 2.2 size to y - 1.3 size, give the rows of the baseline.
  int guide_top = -1, guide_bottom = -1;
  for (int row = 0; row < int((y - 1.25 * size) * rough); ++row) {
    for (int x = anchor_guide.first; x <= anchor_guide.second; ++x) {
      if (!ink.At(x, row)) continue;
      if (guide_top < 0) guide_top = row;
      guide_bottom = row;
      break;
    }
  }
  if (guide_top < 0) return out;
  const double rows_per_unit = (guide_bottom + 1 - guide_top) / (0.9 * size);
  const double origin = guide_top - (y - 2.2 * size) * rows_per_unit;
  const int top = int(origin + (y - 1.25 * size) * rows_per_unit);
  const int baseline = int(origin + y * rows_per_unit);
  const std::vector<bool> columns = InkedColumns(ink, top, ink.height);
  int first = -1, last = -1;
  for (int x = 0; x < ink.width; ++x) {
    if (!columns[x]) continue;
    if (last >= 0 && x > last + 1) out.blanks.push_back({(last + 1 - anchor) / em, (x - 1 - anchor) / em});
    if (first < 0) first = x;
    last = x;
  }
  if (first < 0) return out;
  out.left = (first - anchor) / em;
  out.right = (last + 1 - anchor) / em;
  out.pieces = static_cast<int>(
      InkPieceSizes(ink, top, ink.height, baseline - int(0.12 * size * rows_per_unit), baseline + 1).size());
  out.found = true;
  return out;
}

// Draws the PDF twice: once to find the guides, then at 4 pixels a unit.
TLabelInk MeasureLabel(const std::string& pdf, const TLabel& label) {
  auto draw = [&pdf](int width) { return RenderInk(pdf, "-scale-to-x " + std::to_string(width) + " -scale-to-y -1"); };
  const TLabelInk rough = Measure(draw(1800), label);
  if (!rough.found || rough.pixels_per_unit <= 0) return rough;
  return Measure(draw(int(1800 * 4 / rough.pixels_per_unit)), label);
}

// The code points of UTF-8 text (pdftotext's, so valid).
std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (size_t at = 0; at < text.size();) {
    const auto lead = uint8_t(text[at]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length && at + i < text.size(); ++i) c = (c << 6) | (uint8_t(text[at + i]) & 0x3F);
    points.push_back(c);
    at += length;
  }
  return points;
}

// A presentation form of Arabic joined writing.
bool IsPresentationForm(char32_t c) { return (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFE); }

double Overlap(const TBlank& a, const TBlank& b) {
  return std::max(0.0, std::min(a.to, b.to) - std::max(a.from, b.from));
}

double MostOverlap(const TBlank& blank, const std::vector<TBlank>& others) {
  double most = 0;
  for (const TBlank& other : others) most = std::max(most, Overlap(blank, other));
  return most;
}

TEST(MetafileLabelPlacementTest, RightToLeftLabelsStandWhereLibreOfficePutsThem) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  for (const TLabel& label : kLabels) {
    SCOPED_TRACE(label.text);
    const std::string fixtures = std::string(KESTRANE_FIXTURES_DIR) + "/metafile/";
    const std::string pdf = dir.File(std::string(label.name) + ".pdf");
    ASSERT_EQ((Conversion{.source = fixtures + label.name + ".emf", .target = pdf, .compress = 1}.Run()), 1);
    int w = 0, h = 0;
    RenderCheckedPage(pdf, w, h);
    const TLabelInk ours = MeasureLabel(pdf, label);
    const TLabelInk theirs = MeasureLabel(fixtures + label.name + ".pdf", label);
    ASSERT_TRUE(ours.found && theirs.found);
    // Both ends within 0.15 em, or 3 units where that is more.
    const double near = std::max(0.15, 3.0 / label.size);
    EXPECT_NEAR(ours.left, theirs.left, near);
    EXPECT_NEAR(ours.right, theirs.right, near);
    // LibreOffice's blanks between words at 0.7 of their width or more, and no blank of its own.
    for (const TBlank& blank : theirs.blanks) {
      if (blank.Width() >= 0.3) {
        EXPECT_GE(MostOverlap(blank, ours.blanks), 0.7 * blank.Width()) << blank.from;
      }
    }
    for (const TBlank& blank : ours.blanks) {
      if (blank.Width() >= 0.3) {
        EXPECT_GE(MostOverlap(blank, theirs.blanks), 0.3 * blank.Width()) << blank.from;
      }
    }
    EXPECT_EQ(ours.pieces, theirs.pieces);

    // No glyph starts left of the page, and the text reads as the label's characters, never as
    // the forms they are drawn in.
    std::string boxes;
    RunCommand(tool::kPdfToText + " -bbox " + ShellQuote(pdf) + " -", &boxes);
    EXPECT_EQ(boxes.find("xMin=\"-"), std::string::npos);
    std::string text;
    RunCommand(tool::kPdfToText + " -enc UTF-8 " + ShellQuote(pdf) + " -", &text);
    for (char32_t c : CodePoints(text)) EXPECT_FALSE(IsPresentationForm(c)) << text;
  }
}

}  // namespace
