// Pens of the metafile player (widths, line caps and joins), objects that change nothing until
// they are selected, and the objects, colours and modes that RESTOREDC brings back, on hand-built
// EMF files.
#include <gtest/gtest.h>

#include "engine/pdf_font.h"
#include "imaging/metafile/metafile_fonts.h"
#include "imaging/metafile_test_helpers.h"

namespace {

using kestrane::test::EmfFontRec;
using kestrane::test::EmfRec;
using kestrane::test::PlayerFixture;

// EXTCREATEPEN of a solid pen: handle, style, width, colour.
std::string ExtCreatePen(uint32_t handle, uint32_t style, uint32_t width, uint32_t colour) {
  return EmfRec(95, {handle, 0, 0, 0, 0, style, width, 0, colour, 0, 0});
}

TEST(MetafilePens, WidthCapAndJoinOfEachPen) {
  // One pixel is 10 form units. PDF caps: 0 butt, 1 round, 2 square; joins: 0 mitre, 1 round, 2 bevel.
  const struct {
    const char* what;
    std::vector<std::string> records;
    double width;
    int cap, join;
  } cases[] = {
      {"CREATEPEN: round", {EmfRec(38, {1, 0, 3, 0, 0}), EmfRec(37, {1})}, 30, 1, 1},
      {"CREATEPEN with flat and bevel bits", {EmfRec(38, {1, 0x1200, 3, 0, 0}), EmfRec(37, {1})}, 30, 0, 2},
      {"geometric without flags: round", {ExtCreatePen(1, 0x10000, 2, 0), EmfRec(37, {1})}, 20, 1, 1},
      {"geometric square and mitre", {ExtCreatePen(1, 0x12100, 2, 0), EmfRec(37, {1})}, 20, 2, 0},
      {"one pixel: a thin line", {EmfRec(38, {1, 0, 1, 0, 0}), EmfRec(37, {1})}, 10, 0, 0},
      {"width 0: the thinnest line", {EmfRec(38, {1, 0, 0, 0, 0}), EmfRec(37, {1})}, 0, 0, 0},
      {"cosmetic: the thinnest line", {ExtCreatePen(1, 0, 1, 0), EmfRec(37, {1})}, 0, 0, 0},
      {"stock black pen", {EmfRec(38, {1, 0, 3, 0, 0}), EmfRec(37, {1}), EmfRec(37, {0x80000007})}, 0.001, 0, 0},
      {"mirrored window: still positive", {EmfRec(17, {8}), EmfRec(9, {-100, 100}), EmfRec(11, {100, 100}),
                                           EmfRec(38, {1, 0, 3, 0, 0}), EmfRec(37, {1})}, 30, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    f.Play(c.records);
    EXPECT_NEAR(f.player.Painter().GetLineWidth(), c.width, 0.01);
    EXPECT_EQ(f.player.Painter().LineCap(), c.cap);
    EXPECT_EQ(f.player.Painter().LineJoin(), c.join);
  }
  // The caps and joins are written with the width.
  PlayerFixture f;
  const std::string& content = f.Play({EmfRec(38, {1, 0x1100, 3, 0, 0}), EmfRec(37, {1}), EmfRec(54, {50, 50})});
  EXPECT_NE(content.find("w 2 J 2 j\n"), std::string::npos) << content;
}

// What the drawing records draw with: the switches, colours, line style and font.
std::string DrawingState(kestrane::TMetafilePlayer& p) {
  const kestrane::TMetafilePainter& painter = p.Painter();
  return std::to_string(p.brush_on) + std::to_string(p.brush_hatched) + std::to_string(p.pen_on) + " " +
         std::to_string(p.brush_color) + " " + std::to_string(p.pen_color) + " " + painter.FillColorText() + " " +
         painter.LineColorText() + " " + std::to_string(painter.GetLineWidth()) + " " +
         std::to_string(painter.LineCap()) + std::to_string(painter.LineJoin()) + " " +
         std::to_string(reinterpret_cast<uintptr_t>(painter.Font())) + " " + p.Fonts().current.face +
         std::to_string(p.Fonts().current.height) + " " + std::to_string(p.font_escapement) +
         std::to_string(p.font_underline);
}

TEST(MetafilePens, CreatingAnObjectChangesNothingUntilItIsSelected) {
  // Selected: a red brush (1), a green pen 3 pixels wide (2) and a font (3). Each record below
  // creates an object, under a new handle (9) or again under the selected one's.
  const std::vector<std::string> selected = {EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}),
                                             EmfRec(38, {2, 0, 3, 0, 0x00FF00}), EmfRec(37, {2}),
                                             EmfFontRec(3, -20, 0, 400, 0, u"Arial"), EmfRec(37, {3})};
  const struct {
    const char* what;
    std::string record;
  } cases[] = {
      {"CREATEPEN", EmfRec(38, {9, 0, 20, 0, 0xFF0000})},
      {"CREATEPEN, null", EmfRec(38, {9, 5, 20, 0, 0xFF0000})},
      {"EXTCREATEPEN", ExtCreatePen(9, 0x11100, 20, 0xFF0000)},
      {"CREATEBRUSHINDIRECT", EmfRec(39, {9, 0, 0xFF0000, 0})},
      {"CREATEBRUSHINDIRECT, hatched", EmfRec(39, {9, 2, 0xFF0000, 3})},
      {"CREATEDIBPATTERNBRUSHPT", EmfRec(94, {9, 0, 0, 0, 0, 0})},
      {"CREATEMONOBRUSH", EmfRec(93, {9, 0, 0, 0, 0, 0})},
      {"EXTCREATEFONTINDIRECTW", EmfFontRec(9, -60, 900, 700, 0, u"Courier New", true)},
      {"CREATEBRUSHINDIRECT under the selected brush's handle", EmfRec(39, {1, 0, 0xFF0000, 0})},
      {"CREATEPEN under the selected pen's handle", EmfRec(38, {2, 0, 20, 0, 0xFF0000})},
      {"a pen under the selected brush's handle", EmfRec(38, {1, 0, 20, 0, 0xFF0000})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    f.Play(selected);
    const std::string before = DrawingState(f.player);
    f.player.PlayRecord(c.record);
    EXPECT_EQ(DrawingState(f.player), before);
    // Deleting the selected objects leaves them in force too.
    for (uint32_t handle : {1, 2, 3}) f.player.PlayRecord(EmfRec(40, {handle}));
    EXPECT_EQ(DrawingState(f.player), before);
  }
}

TEST(MetafilePens, RestoreBringsBackTheObjectsSelectedWhenSaved) {
  // A red brush (1), a pen 2 pixels wide (2) and a font (3) are selected and saved; each handle
  // is then deleted and made again as another object, which is selected.
  PlayerFixture f;
  f.Play({EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), ExtCreatePen(2, 0x12200, 2, 0x00FF00), EmfRec(37, {2}),
          EmfFontRec(3, -20, 0, 400, 0, u"Arial"), EmfRec(37, {3}), EmfRec(33, {}),
          EmfRec(40, {1}), EmfRec(39, {1, 0, 0xFF0000, 0}), EmfRec(37, {1}),
          EmfRec(40, {2}), EmfRec(38, {2, 0, 5, 0, 0}), EmfRec(37, {2}),
          EmfRec(40, {3}), EmfFontRec(3, -40, 0, 700, 0, u"Arial", true), EmfRec(37, {3})});
  EXPECT_EQ(f.player.brush_color, 0xFF0000u);
  EXPECT_NEAR(f.player.Painter().GetLineWidth(), 50, 0.01);
  EXPECT_TRUE(f.player.Fonts().current.bold);
  f.player.PlayRecord(EmfRec(34, {-1}));
  EXPECT_TRUE(f.player.brush_on);
  EXPECT_EQ(f.player.brush_color, 0x0000FFu);
  EXPECT_EQ(f.player.Painter().FillColorText(), "1 0 0 rg");
  EXPECT_TRUE(f.player.pen_on);
  EXPECT_EQ(f.player.Painter().LineColorText(), "0 1 0 RG");
  EXPECT_NEAR(f.player.Painter().GetLineWidth(), 20, 0.01);
  EXPECT_EQ(f.player.Painter().LineCap(), 0);
  EXPECT_FALSE(f.player.Fonts().current.bold);
  EXPECT_EQ(f.player.Fonts().current.height, -20);
  ASSERT_NE(f.player.current_font, nullptr);
  EXPECT_EQ(f.player.Painter().Font(), f.player.current_font);
}

TEST(MetafilePens, RestoreBringsBackStockObjectsAndTheStartState) {
  // Saved at the start (white brush, no pen, no font), then a second state with stock objects.
  PlayerFixture f;
  f.Play({EmfRec(33, {}), EmfRec(37, {0x80000005}), EmfRec(37, {0x80000006}), EmfRec(37, {0x8000000D}),
          EmfRec(33, {}), EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), EmfRec(38, {2, 0, 3, 0, 0}),
          EmfRec(37, {2}), EmfFontRec(3, -20, 0, 400, 0, u"Arial"), EmfRec(37, {3})});
  f.player.PlayRecord(EmfRec(34, {-1}));
  EXPECT_FALSE(f.player.brush_on);
  EXPECT_TRUE(f.player.pen_on);
  EXPECT_EQ(f.player.Painter().LineColorText(), "1 1 1 RG");
  EXPECT_DOUBLE_EQ(f.player.Painter().GetLineWidth(), 0.001);
  EXPECT_EQ(f.player.Fonts().current.face, "System");
  f.player.PlayRecord(EmfRec(34, {-1}));
  EXPECT_TRUE(f.player.brush_on);
  EXPECT_EQ(f.player.brush_color, 0xFFFFFFu);
  EXPECT_EQ(f.player.Painter().FillColorText(), "1 1 1 rg");
  EXPECT_FALSE(f.player.pen_on);
  EXPECT_EQ(f.player.current_font, nullptr);
}

TEST(MetafilePens, RestoreBringsBackColoursModesAndThePosition) {
  PlayerFixture f;
  f.Play({EmfRec(24, {0x0000FF}), EmfRec(25, {0x00FF00}), EmfRec(18, {2}), EmfRec(19, {2}), EmfRec(22, {24}),
          EmfRec(57, {2}), EmfRec(27, {10, 20}), EmfRec(33, {}),
          EmfRec(24, {0xFF0000}), EmfRec(25, {0}), EmfRec(18, {1}), EmfRec(19, {1}), EmfRec(22, {0}),
          EmfRec(57, {1}), EmfRec(27, {70, 80}), EmfRec(34, {-1})});
  EXPECT_EQ(f.player.Painter().TextColorText(), "1 0 0 rg");
  EXPECT_EQ(f.player.back_color, 0x00FF00u);
  EXPECT_EQ(f.player.back_mode, 2);
  EXPECT_FALSE(f.player.background_transparent);  // hatched brushes fill again
  EXPECT_EQ(f.player.poly_fill_mode, 2);
  EXPECT_EQ(f.player.text_align, 24u);
  EXPECT_EQ(f.player.arc_direction, 2);
  EXPECT_EQ(f.player.logical_x, 10);
  EXPECT_EQ(f.player.logical_y, 20);
  EXPECT_NEAR(f.player.current_x, 100, 0.01);
}

}  // namespace
