// Ellipses, rounded boxes and arcs of the painter.
#include <gtest/gtest.h>

#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "engine/pdf_painter.h"

namespace kestrane {
namespace {

// A final newline adds no empty entry, so the count equals the number of operator lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A painter whose state lines have all been written, so only the shape follows.
TPDFPainter CleanPainter() {
  TPDFPainter painter;
  // A zero box with fill and stroke writes every pending state line. LoadContent("") then empties
  // the buffer while that state stays written, so later output holds only the shape.
  painter.DrawBox(true, true, 0, 0, 0, 0);
  painter.LoadContent("");
  return painter;
}

// Every token of a path line is a number or an operator.
void ExpectOnlyNumbersAndOperators(const std::string& content, const std::string& what) {
  std::istringstream in(content);
  for (std::string token; in >> token;) {
    // Only digits, minus and point pass as a number, so nan, inf or exponent forms fail.
    bool number = token.find_first_not_of("-.0123456789") == std::string::npos;
    bool op = token == "m" || token == "l" || token == "c" || token == "h" || token == "f" ||
              token == "S" || token == "B" || token == "n" || token == "RG" || token == "rg" ||
              token == "w" || token == "d" || token == "[]" || token == "J" || token == "j";
    EXPECT_TRUE(number || op) << what << ": " << token;
  }
}

// A 50 x 20 ellipse at (100,100) has radii 25 and 10, so it starts at 100 - 25 = 75. Each quarter
// is one curve with control offsets of radius x 0.55228: 100 - 5.5229 = 94.4771 and 100 - 13.807 =
// 86.1928.
TEST(PainterCurves, EllipseStartsLeftAndEndsWhereItBegan) {
  TPDFPainter painter = CleanPainter();
  painter.DrawEllipse(false, true, 100, 100, 50, 20);
  auto lines = Lines(painter.Buffer());
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "75 100 m");
  EXPECT_EQ(lines[1], "75 94.4771 86.1928 90 100 90 c");
  EXPECT_EQ(lines[4].substr(lines[4].size() - 8), "75 100 c");
  EXPECT_EQ(lines[5], "S");
}

TEST(PainterCurves, RoundRectClampsRadiiAndRoundBoxWritesState) {
  TPDFPainter painter = CleanPainter();
  // The box spans y 0..100 below its top of 100. The path starts on the left edge one vertical
  // radius, 10, above the bottom.
  painter.DrawRoundRect(true, false, 0, 100, 40, 100, 30, 10);
  auto lines = Lines(painter.Buffer());
  ASSERT_EQ(lines.size(), 13u);
  // Line, fill and line-style lines are always written; the dash line only when pending.
  EXPECT_EQ(lines[0], "0 0 0 RG");
  EXPECT_EQ(lines[1], "1 1 1 rg");
  EXPECT_EQ(lines[2], "1 w");
  EXPECT_EQ(lines[3], "0 10 m");
  EXPECT_EQ(lines[5], "20 0 l");  // rx clamped to 20: zero-length bottom segment
  EXPECT_EQ(lines[9], "20 100 l");
  EXPECT_EQ(lines[12], "f");

  TPDFPainter box = CleanPainter();
  // One radius of 2 serves both sides of each corner. With neither fill nor stroke, the path ends
  // with n.
  box.DrawRoundBox(false, false, 0, 10, 10, 10, 2);
  auto box_lines = Lines(box.Buffer());
  EXPECT_EQ(box_lines[3], "0 2 m");
  EXPECT_EQ(box_lines.back(), "n");
}

// Radius 10 at the origin, with angles turning clockwise from the top: 0 degrees is (0,10) and 90
// is (10,0). Each 90 degrees of sweep is one curve with control length 10 x 0.55228 = 5.5228. A
// zero sweep at 30 gives only the move to (5, 8.6602).
TEST(PainterCurves, ArcPieces) {
  const struct {
    const char* name;
    double a0, a1;
    bool from_centre;
    std::vector<std::string> lines;
  } cases[] = {
      {"quarter", 0, 90, false, {"0 10 m", "5.5228 10 10 5.5228 10 0 c", "S"}},
      {"half", 0, 180, false, {"0 10 m", "5.5228 10 10 5.5228 10 0 c", "10 -5.5228 5.5228 -10 0 -10 c", "S"}},
      {"from centre", 0, 90, true, {"0 0 m", "0 10 l", "5.5228 10 10 5.5228 10 0 c", "h", "S"}},
      // A negative sweep runs back in pieces of 90 degrees too.
      {"negative", 90, -90, false, {"10 0 m", "10 5.5228 5.5228 10 0 10 c", "-5.5228 10 -10 5.5228 -10 0 c", "S"}},
      {"zero sweep", 30, 30, false, {"5 8.6602 m", "S"}},
  };
  for (const auto& c : cases) {
    TPDFPainter painter = CleanPainter();
    // from_centre draws a pie: a move to the centre, a line to the arc start, the arc, then h to
    // close it.
    painter.DrawArc(0, 0, 10, c.a0, c.a1, c.from_centre, false, false, true);
    EXPECT_EQ(Lines(painter.Buffer()), c.lines) << c.name;
  }
}

// An elliptic arc 20 wide and 20 high writes exactly what DrawArc writes at radius 10.
TEST(PainterCurves, EllipticArcWithEqualSidesIsTheCircularArc) {
  for (double a1 : {45.0, 90.0, 200.0, 359.0}) {
    TPDFPainter circle = CleanPainter(), ellipse = CleanPainter();
    circle.DrawArc(5, 7, 10, 10, a1, true, false, true, false);
    ellipse.DrawEllipticArc(5, 7, 20, 20, 10, a1, true, false, true, false);
    EXPECT_EQ(ellipse.Buffer(), circle.Buffer()) << a1;
  }
  TPDFPainter flat = CleanPainter();
  // Radii 20 and 10 give x controls of 20 x 0.55228 = 11.0456 and y controls of 10 x 0.55228 =
  // 5.5228.
  flat.DrawEllipticArc(0, 0, 40, 20, 0, 90, false, false, false, true);
  EXPECT_EQ(Lines(flat.Buffer()),
            (std::vector<std::string>{"0 10 m", "11.0456 10 20 5.5228 20 0 c", "S"}));
}

// Zero, negative, huge, infinite and NaN sizes or angles must still write only numbers and
// operators, in under 2000 bytes.
TEST(PainterCurves, DegenerateArcsStayNumbersAndShort) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* name;
    double w, h, a0, a1;
  } cases[] = {
      {"zero sweep", 20, 10, 45, 45},   {"negative sweep", 20, 10, 300, 10},
      {"huge sweep", 20, 10, 0, 1e300}, {"huge negative sweep", 20, 10, 0, -1e300},
      {"zero width", 0, 10, 0, 90},     {"zero height", 20, 0, 10, 200},
      {"zero size", 0, 0, 0, 270},      {"infinite end", 20, 10, 0, inf},
      {"not a number", 20, 10, nan, 90}, {"angles beyond a turn", 20, 10, -400, 800},
  };
  for (const auto& c : cases) {
    TPDFPainter painter = CleanPainter();
    painter.DrawEllipticArc(50, 50, c.w, c.h, c.a0, c.a1, true, true, true, true);
    painter.DrawArc(50, 50, c.w / 2, c.a0, c.a1, false, false, false, true);
    painter.DrawEllipse(true, false, 50, 50, c.w, c.h);
    const std::string content = painter.Buffer();
    ExpectOnlyNumbersAndOperators(content, c.name);
    EXPECT_LT(content.size(), 2000u) << c.name;
  }
  // A clamped huge sweep is a full turn: four pieces.
  TPDFPainter painter = CleanPainter();
  // The clamped sweep gives a move, four curves and the stroke: six lines.
  painter.DrawArc(0, 0, 10, 0, 1e300, false, false, false, true);
  EXPECT_EQ(Lines(painter.Buffer()).size(), 6u);
}

}  // namespace
}  // namespace kestrane
