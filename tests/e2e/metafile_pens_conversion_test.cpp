// Pens of hand-made EMF and WMF files converted through Vorlenta and checked by the pixels
// pdftocairo renders: line widths that stay the same across and down in pictures that are not
// square, the line caps and joins of the pen styles, objects that draw only once selected, regions
// filled with a brush of their own, the objects that RESTOREDC brings back, and metafiles cut
// short. Every PDF passes qpdf, and neither pdftocairo nor mutool has anything to say about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/library_exports.h"
#include "support/metafile_builder.h"
#include "support/test_support.h"
#include "support/tool_paths.h"

namespace tool = kestrane::test::tool;

namespace {

using kestrane::test::BuildEmf;
using kestrane::test::BuildWmf;
using kestrane::test::EmfRec;
using kestrane::test::LoadVorlenta;
using kestrane::test::PdfRenderComplaints;
using kestrane::test::QpdfCheckClean;
using kestrane::test::RenderPageRgb;
using kestrane::test::RunCommand;
using kestrane::test::ShellQuote;
using kestrane::test::TempDir;
using kestrane::test::WmfRec;
using kestrane::test::WriteFile;

// A page rendered at 72 dpi: one picture pixel is one page pixel (no border).
struct Page {
  std::string rgb;
  int width = 0, height = 0;
  int Sum(int x, int y) const {
    const size_t at = (size_t(y) * width + x) * 3;
    return uint8_t(rgb[at]) + uint8_t(rgb[at + 1]) + uint8_t(rgb[at + 2]);
  }
  bool Dark(int x, int y) const { return Sum(x, y) < 200; }
  bool White(int x, int y) const { return Sum(x, y) > 700; }
  // The colour at a point as "red", "green", "blue", "black", "white" or "other".
  std::string Colour(int x, int y) const {
    const size_t at = (size_t(y) * width + x) * 3;
    const int r = uint8_t(rgb[at]), g = uint8_t(rgb[at + 1]), b = uint8_t(rgb[at + 2]);
    auto high = [](int v) { return v > 200; };
    auto low = [](int v) { return v < 60; };
    if (high(r) && low(g) && low(b)) return "red";
    if (low(r) && high(g) && low(b)) return "green";
    if (low(r) && low(g) && high(b)) return "blue";
    if (low(r) && low(g) && low(b)) return "black";
    if (high(r) && high(g) && high(b)) return "white";
    return "other";
  }
};

// Converts a metafile (name with its extension) and renders it; the PDF must pass qpdf and
// render silently, and the conversion answer `result`.
Page ConvertAndRender(const TempDir& dir, const std::string& name, const std::string& data, int result = 1) {
  const std::string source = dir.File(name), target = dir.File(name + ".pdf");
  EXPECT_TRUE(WriteFile(source, data));
  EXPECT_EQ((kestrane::test::Conversion{.source = source, .target = target, .compress = 1}.Run()), result);
  std::string report;
  EXPECT_TRUE(QpdfCheckClean(target, &report)) << report;
  EXPECT_EQ(PdfRenderComplaints(target), "");
  Page page;
  page.rgb = RenderPageRgb(target, 1, page.width, page.height);
  return page;
}

// POLYLINE16 through the points (bounds left 0).
std::string Polyline16(std::initializer_list<std::pair<int, int>> points) {
  std::vector<int64_t> fields = {0, 0, 0, 0, int64_t(points.size())};
  for (const auto& [x, y] : points) fields.push_back((x & 0xFFFF) | ((y & 0xFFFF) << 16));
  std::string r = EmfRec(87, {});
  for (int64_t f : fields) kestrane::test::Put32(r, static_cast<uint32_t>(f));
  const uint32_t size = static_cast<uint32_t>(r.size());
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  return r;
}

// EXTCREATEPEN of a solid pen: handle, style, width, colour.
std::string ExtCreatePen(uint32_t handle, uint32_t style, uint32_t width, uint32_t colour) {
  return EmfRec(95, {handle, 0, 0, 0, 0, style, width, 0, colour, 0, 0});
}

// The number of dark pixels along a column (x fixed, y from y0 to y1) or a row.
int DarkInColumn(const Page& p, int x, int y0, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) n += p.Sum(x, y) < 384;
  return n;
}
int DarkInRow(const Page& p, int y, int x0, int x1) {
  int n = 0;
  for (int x = x0; x <= x1; ++x) n += p.Sum(x, y) < 384;
  return n;
}

TEST(MetafilePensConversion, LinesAreAsThickAcrossAsDownInPicturesThatAreNotSquare) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  // A pen 6 pixels wide with flat caps, a horizontal and a vertical line, in a tall and in a wide
  // picture; a WMF pen of 6 units in a picture of one unit per pixel.
  const std::string pen = ExtCreatePen(1, 0x10200, 6, 0);
  const std::string tall = BuildEmf(100, 370, {pen, EmfRec(37, {1}), Polyline16({{10, 100}, {90, 100}}),
                                               Polyline16({{50, 200}, {50, 350}})});
  const std::string wide = BuildEmf(370, 100, {pen, EmfRec(37, {1}), Polyline16({{100, 20}, {350, 20}}),
                                               Polyline16({{200, 40}, {200, 90}})});
  const std::string wmf = BuildWmf(0, 0, 100, 370, 96,
                                   {WmfRec(0x02FA, {0x200, 6, 0, 0, 0}), WmfRec(0x012D, {0}),
                                    WmfRec(0x0325, {2, 10, 100, 90, 100}), WmfRec(0x0325, {2, 50, 200, 50, 350})});
  const struct {
    const char* name;
    const std::string& data;
    int column_x, column_from, row_y, row_from;  // across the horizontal line, across the vertical one
  } cases[] = {
      {"tall.EMF", tall, 30, 80, 300, 30},
      {"wide.EMF", wide, 150, 5, 60, 180},
      {"tall.WMF", wmf, 30, 80, 300, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = ConvertAndRender(dir, c.name, c.data);
    ASSERT_FALSE(page.rgb.empty());
    EXPECT_NEAR(DarkInColumn(page, c.column_x, c.column_from, c.column_from + 40), 6, 1);
    EXPECT_NEAR(DarkInRow(page, c.row_y, c.row_from, c.row_from + 40), 6, 1);
  }
}

TEST(MetafilePensConversion, PenStylesGiveTheirCapsAndJoins) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  // A pen 20 pixels wide: a line (30, 85)-(50, 85) shows the caps at its left end, a polyline
  // (20, 20)-(60, 20)-(60, 60) the join at its corner.
  enum Cap { kRoundCap, kSquareCap, kFlatCap };
  enum Join { kRoundJoin, kBevelJoin, kMitreJoin };
  auto emf = [](const std::string& pen) {
    return BuildEmf(100, 100, {pen, EmfRec(37, {1}), Polyline16({{30, 85}, {50, 85}}),
                               Polyline16({{20, 20}, {60, 20}, {60, 60}})});
  };
  auto wmf = [](int style) {
    return BuildWmf(0, 0, 100, 100, 96,
                    {WmfRec(0x02FA, {style, 20, 0, 0, 0}), WmfRec(0x012D, {0}), WmfRec(0x0325, {2, 30, 85, 50, 85}),
                     WmfRec(0x0325, {3, 20, 20, 60, 20, 60, 60})});
  };
  const struct {
    const char* name;
    std::string data;
    Cap cap;
    Join join;
  } cases[] = {
      {"createpen.EMF", emf(EmfRec(38, {1, 0, 20, 0, 0})), kRoundCap, kRoundJoin},
      {"geometric.EMF", emf(ExtCreatePen(1, 0x10000, 20, 0)), kRoundCap, kRoundJoin},
      {"flat-mitre.EMF", emf(ExtCreatePen(1, 0x12200, 20, 0)), kFlatCap, kMitreJoin},  // as fig2dev writes
      {"square-bevel.EMF", emf(ExtCreatePen(1, 0x11100, 20, 0)), kSquareCap, kBevelJoin},
      {"createpen-bits.EMF", emf(EmfRec(38, {1, 0x2200, 20, 0, 0})), kFlatCap, kMitreJoin},
      {"plain.WMF", wmf(0), kRoundCap, kRoundJoin},
      {"flat-mitre.WMF", wmf(0x2200), kFlatCap, kMitreJoin},
      {"square-bevel.WMF", wmf(0x1100), kSquareCap, kBevelJoin},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = ConvertAndRender(dir, c.name, c.data);
    ASSERT_EQ(page.width, 100);
    ASSERT_EQ(page.height, 100);
    // Left of the line's end on its axis: any cap but a flat one; at the corner of the end, a
    // square cap only.
    EXPECT_EQ(page.Dark(22, 85), c.cap != kFlatCap);
    EXPECT_EQ(page.White(22, 85), c.cap == kFlatCap);
    EXPECT_EQ(page.Dark(21, 76), c.cap == kSquareCap);
    EXPECT_EQ(page.White(21, 76), c.cap != kSquareCap);
    // Near the outer corner of the join: a mitre only; a little further in, not a bevel.
    EXPECT_EQ(page.Dark(68, 12), c.join == kMitreJoin);
    EXPECT_EQ(page.White(68, 12), c.join != kMitreJoin);
    EXPECT_EQ(page.Dark(66, 14), c.join != kBevelJoin);
    EXPECT_EQ(page.White(66, 14), c.join == kBevelJoin);
  }
}

TEST(MetafilePensConversion, RestoreBringsBackTheObjectsSelectedWhenSaved) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  // As LibreOffice writes it: after SAVEDC the selected brush and pen are deleted and new ones are
  // made in their slots and selected; RESTOREDC brings back the red brush and green pen.
  const std::string wmf = BuildWmf(
      0, 0, 100, 100, 96,
      {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0}),       // slot 0: red brush
       WmfRec(0x02FA, {0, 6, 0, 0xFF00, 0}), WmfRec(0x012D, {1}),    // slot 1: green pen
       WmfRec(0x001E, {}),                                            // SAVEDC
       WmfRec(0x01F0, {0}), WmfRec(0x02FC, {0, 0, 0x00FF, 0}), WmfRec(0x012D, {0}),  // slot 0: blue brush
       WmfRec(0x01F0, {1}), WmfRec(0x02FA, {0, 6, 0, 0, 0}), WmfRec(0x012D, {1}),    // slot 1: black pen
       WmfRec(0x041B, {45, 45, 10, 10}),                              // (10, 10)-(45, 45)
       WmfRec(0x0127, {0xFFFF}),                                      // RESTOREDC -1
       WmfRec(0x041B, {90, 90, 55, 55})});                            // (55, 55)-(90, 90)
  const Page page = ConvertAndRender(dir, "restore.WMF", wmf);
  ASSERT_EQ(page.width, 100);
  EXPECT_EQ(page.Colour(27, 27), "blue");
  EXPECT_EQ(page.Colour(10, 27), "black");
  EXPECT_EQ(page.Colour(72, 72), "red");
  EXPECT_EQ(page.Colour(55, 72), "green");
}

// A colour expected at a point of the page.
struct Expected {
  int x, y;
  const char* colour;
};

void ExpectColours(const Page& page, const std::vector<Expected>& points) {
  for (const Expected& e : points) EXPECT_EQ(page.Colour(e.x, e.y), e.colour) << "at " << e.x << ", " << e.y;
}

TEST(MetafilePensConversion, CreatedObjectsDrawOnlyOnceSelected) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  // A black pen 3 pixels wide and a red brush are selected; then a blue pen 20 pixels wide and a
  // green brush are made, not selected, and a line (10, 20)-(90, 20) and a box (10, 50)-(90, 90)
  // drawn. The WMF makes its objects in free slots the same way.
  const std::vector<std::string> selected = {EmfRec(38, {1, 0, 3, 0, 0}), EmfRec(37, {1}),
                                             EmfRec(39, {2, 0, 0x0000FF, 0}), EmfRec(37, {2})};
  const std::string line = Polyline16({{10, 20}, {90, 20}}), box = EmfRec(43, {10, 50, 90, 90});
  auto emf = [&](std::vector<std::string> made) {
    std::vector<std::string> records = selected;
    records.insert(records.end(), made.begin(), made.end());
    records.push_back(line);
    records.push_back(box);
    return BuildEmf(100, 100, records);
  };
  const std::string wmf = BuildWmf(
      0, 0, 100, 100, 96,
      {WmfRec(0x02FA, {0, 3, 0, 0, 0}), WmfRec(0x012D, {0}), WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {1}),
       WmfRec(0x02FA, {0, 20, 0, 0, 0x00FF}), WmfRec(0x02FC, {0, 0xFF00, 0, 0}),
       WmfRec(0x0325, {2, 10, 20, 90, 20}), WmfRec(0x041B, {90, 90, 50, 10})});
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"new-handles.EMF", emf({EmfRec(38, {3, 0, 20, 0, 0xFF0000}), EmfRec(39, {4, 0, 0x00FF00, 0})})},
      {"extcreatepen.EMF", emf({ExtCreatePen(3, 0x10000, 20, 0xFF0000), EmfRec(39, {4, 0, 0x00FF00, 0})})},
      // Made again under the selected objects' handles: the selected ones stay in force.
      {"same-handles.EMF", emf({EmfRec(38, {1, 0, 20, 0, 0xFF0000}), EmfRec(39, {2, 0, 0x00FF00, 0})})},
      {"deleted-and-made-again.EMF", emf({EmfRec(40, {1}), EmfRec(38, {1, 0, 20, 0, 0xFF0000}), EmfRec(40, {2}),
                                          EmfRec(39, {2, 0, 0x00FF00, 0})})},
      {"free-slots.WMF", wmf},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = ConvertAndRender(dir, c.name, c.data);
    ASSERT_EQ(page.width, 100);
    // The line is black and thin, the box red inside a black outline.
    ExpectColours(page, {{50, 20, "black"}, {50, 14, "white"}, {50, 26, "white"}, {50, 70, "red"},
                         {10, 70, "black"}, {50, 45, "white"}});
  }
}

// FILLRGN of the rectangle (l, t)-(r, b) with a brush handle.
std::string FillRgn(uint32_t brush, int l, int t, int r, int b) {
  return EmfRec(71, {0, 0, 0, 0, 48, brush, 32, 1, 1, 16, l, t, r, b, l, t, r, b});
}

// A WMF region of the one rectangle (l, t)-(r, b).
std::string WmfRegion(int l, int t, int r, int b) {
  return WmfRec(0x06FF, {0, 6, 0, 0, 0, 1, 0, l, t, r, b, 2, t, b, l, r, 2});
}

TEST(MetafilePensConversion, FillingARegionLeavesTheSelectedBrushAlone) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  // A black pen and no brush are selected; a region (10, 10)-(40, 40) is filled with a brush of
  // its own and then a box (50, 50)-(90, 90) drawn: an outline with nothing inside, also when a
  // state is saved after the region and restored later.
  const std::vector<std::string> start = {EmfRec(37, {0x80000007}), EmfRec(37, {0x80000005}),
                                          EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(39, {2, 0, 0xFF0000, 0})};
  auto emf = [&](std::vector<std::string> then) {
    std::vector<std::string> records = start;
    records.insert(records.end(), then.begin(), then.end());
    records.push_back(EmfRec(43, {50, 50, 90, 90}));
    return BuildEmf(100, 100, records);
  };
  const std::string fill = FillRgn(1, 10, 10, 40, 40);
  // WMF FILLREGION: a black pen (slot 0) and a null brush (1) selected, the region (3) filled with
  // a red brush (2).
  const std::string wmf_fill = BuildWmf(
      0, 0, 100, 100, 96,
      {WmfRec(0x02FA, {0, 1, 0, 0, 0}), WmfRec(0x012D, {0}), WmfRec(0x02FC, {1, 0, 0, 0}), WmfRec(0x012D, {1}),
       WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRegion(10, 10, 40, 40), WmfRec(0x0228, {3, 2}),
       WmfRec(0x041B, {90, 90, 50, 50})});
  // WMF PAINTREGION paints with the brush selected then, which the box is filled with too: a red
  // brush (slot 0) is selected and a blue one made (1) and selected after a SAVEDC, which RESTOREDC
  // undoes; or the selected red brush is deleted and a blue one made in its slot, not selected.
  auto wmf_paint = [](std::vector<std::string> then, int region_slot) {
    std::vector<std::string> records = {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0})};
    records.insert(records.end(), then.begin(), then.end());
    for (const std::string& r :
         {WmfRegion(10, 10, 40, 40), WmfRec(0x012B, {region_slot}), WmfRec(0x041B, {90, 90, 50, 50})}) {
      records.push_back(r);
    }
    return BuildWmf(0, 0, 100, 100, 96, records);
  };
  const struct {
    const char* name;
    std::string data;
    const char *region, *inside;  // the colours of the region and of the box's inside
  } cases[] = {
      {"fill.EMF", emf({fill}), "red", "white"},
      {"fill-then-save.EMF", emf({fill, EmfRec(33, {}), EmfRec(37, {2}), EmfRec(34, {-1})}), "red", "white"},
      {"stock-brush.EMF", emf({FillRgn(0x80000004, 10, 10, 40, 40)}), "black", "white"},
      // Index 0 is the metafile's own in an EMF: no brush, even with a red one selected.
      {"handle-0.EMF", emf({EmfRec(37, {1}), FillRgn(0, 10, 10, 40, 40)}), "white", "red"},
      {"fill.WMF", wmf_fill, "red", "white"},
      {"paint-after-restore.WMF",
       wmf_paint({WmfRec(0x001E, {}), WmfRec(0x02FC, {0, 0, 0x00FF, 0}), WmfRec(0x012D, {1}),
                  WmfRec(0x0127, {0xFFFF})},
                 2),
       "red", "red"},
      {"paint-after-delete.WMF", wmf_paint({WmfRec(0x01F0, {0}), WmfRec(0x02FC, {0, 0, 0x00FF, 0})}, 1), "red", "red"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = ConvertAndRender(dir, c.name, c.data);
    ASSERT_EQ(page.width, 100);
    ExpectColours(page, {{25, 25, c.region}, {45, 45, "white"}, {70, 70, c.inside}});
  }
}

// A picture of a red box (10, 10)-(60, 40) and a blue one (60, 40)-(90, 90).
struct TwoBoxes {
  std::vector<std::string> emf = {EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), EmfRec(37, {0x80000008}),
                                  EmfRec(43, {10, 10, 60, 40}),    EmfRec(39, {2, 0, 0xFF0000, 0}),
                                  EmfRec(37, {2}),                 EmfRec(43, {60, 40, 90, 90})};
  std::vector<std::string> wmf = {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0}),
                                  WmfRec(0x041B, {40, 60, 10, 10}), WmfRec(0x02FC, {0, 0, 0x00FF, 0}),
                                  WmfRec(0x012D, {1}),              WmfRec(0x041B, {90, 90, 40, 60})};
};

void PutLong(std::string& data, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

TEST(MetafilePensConversion, MetafilesCutShortKeepWhatTheyDrewAndAnswerUnreadable) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  const TwoBoxes boxes;
  const std::string emf = BuildEmf(100, 100, boxes.emf);
  const std::string wmf = BuildWmf(0, 0, 100, 100, 96, boxes.wmf);
  const size_t wmf_headers = 22 + 18, wmf_eof = 6;
  // The red box's records end 108 + 24 + 12 + 12 + 24 bytes into the EMF, and 14 + 8 + 14 bytes
  // after the WMF's headers.
  const size_t emf_red = 108 + 24 + 12 + 12 + 24, wmf_red = wmf_headers + 14 + 8 + 14;
  std::string emf_declares_more = emf;
  PutLong(emf_declares_more, 48, static_cast<uint32_t>(emf.size() + 100));
  std::string emf_declares_less = emf + std::string(40, '\x55');  // bytes after EOF
  std::string wmf_size_off = wmf;
  PutLong(wmf_size_off, 22 + 6, static_cast<uint32_t>(wmf.size() / 2 + 3));  // header size field
  const struct {
    const char* name;
    std::string data;
    int result;
    bool red, blue;
  } cases[] = {
      {"whole.EMF", emf, 1, true, true},
      {"cut-at-200.EMF", emf.substr(0, 200), 9007, true, false},
      {"cut-after-red.EMF", emf.substr(0, emf_red), 9007, true, false},
      {"no-eof.EMF", emf.substr(0, emf.size() - 20), 9007, true, true},
      {"declares-more.EMF", emf_declares_more, 9007, true, true},
      {"bytes-after-eof.EMF", emf_declares_less, 1, true, true},
      {"whole.WMF", wmf, 1, true, true},
      {"headers-only.WMF", wmf.substr(0, wmf_headers), 9007, false, false},
      {"cut-after-two.WMF", wmf.substr(0, wmf_headers + 14 + 8), 9007, false, false},
      {"cut-after-red.WMF", wmf.substr(0, wmf_red), 9007, true, false},
      {"no-eof.WMF", wmf.substr(0, wmf.size() - wmf_eof), 9007, true, true},
      {"size-field-off.WMF", wmf_size_off, 1, true, true},
      {"bytes-after-eof.WMF", wmf + std::string(10, '\0'), 1, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Page page = ConvertAndRender(dir, c.name, c.data, c.result);
    ASSERT_EQ(page.width, 100);
    EXPECT_EQ(page.Colour(30, 25), c.red ? "red" : "white");
    EXPECT_EQ(page.Colour(75, 65), c.blue ? "blue" : "white");
  }
}

TEST(MetafilePensConversion, XfigDrawingsStillAnswerOne) {
  ASSERT_NE(LoadVorlenta(), nullptr);
  TempDir dir;
  for (const char* drawing : {"Fasteners/Springs/Spring.fig", "Logic/oneshot.fig", "UML/Labels.fig"}) {
    SCOPED_TRACE(drawing);
    const std::string emf = dir.File("drawing.EMF"), pdf = dir.File("drawing.pdf");
    ASSERT_EQ(RunCommand(tool::kFig2Dev + " -L emf " + ShellQuote(tool::kXfigLibraries + drawing) + " " +
                         ShellQuote(emf)),
              0);
    EXPECT_EQ((kestrane::test::Conversion{.source = emf, .target = pdf}.Run()), 1);
  }
}

}  // namespace
