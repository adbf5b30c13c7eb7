// Placeable WMF files become enhanced-metafile records for the player.
#include <gtest/gtest.h>

#include <sstream>

#include "imaging/metafile_test_helpers.h"
#include "imaging/metafile/wmf_to_emf.h"

namespace {

using kestrane::ConvertPlaceableWmf;
using kestrane::ReadMetafileData;
using kestrane::test::BuildWmf;
using kestrane::test::PathOps;
using kestrane::test::PlayerFixture;
using kestrane::test::WmfRec;

// Red brush (object 0), null pen (object 1), both selected.
const std::vector<std::string> kRedNoPen = {WmfRec(0x02FC, {0, 0x00FF, 0, 0}), WmfRec(0x012D, {0}),
                                            WmfRec(0x02FA, {5, 0, 0, 0, 0}), WmfRec(0x012D, {1})};

std::string PlayWmf(const std::string& wmf, int* width = nullptr, int* height = nullptr) {
  std::string emf;
  int w = 0, h = 0;
  bool enhanced = true;
  EXPECT_TRUE(ReadMetafileData(wmf, emf, w, h, enhanced));
  EXPECT_FALSE(enhanced);
  if (width) *width = w;
  if (height) *height = h;
  PlayerFixture f;
  f.player.PlayRecords(emf);
  return f.player.Painter().Buffer();
}

TEST(MetafileWmf, BoundingBoxFillsThePicture) {
  // 1440 x 720 units at 1440 per inch: 96 x 48 pixels; the rectangle is the left half.
  std::vector<std::string> records = kRedNoPen;
  records.push_back(WmfRec(0x041B, {720, 720, 0, 0}));
  int w = 0, h = 0;
  const std::string content = PlayWmf(BuildWmf(0, 0, 1440, 720, 1440, records), &w, &h);
  EXPECT_EQ(w, 96);
  EXPECT_EQ(h, 48);
  EXPECT_NE(content.find("1 0 0 rg"), std::string::npos) << content;
  // The content draws in units as long across as down (0..2000 across), scaled onto the form's
  // square first: x 0, width 1000, height 1000.
  EXPECT_EQ(content.rfind("0.5 0 0 1 0 0 cm\n", 0), 0u) << content;
  std::istringstream box(content.substr(content.rfind('\n', content.find(" re")) + 1));
  double x = -1, y = -1, bw = 0, bh = 0;
  box >> x >> y >> bw >> bh;
  EXPECT_NEAR(x, 0, 0.001);
  EXPECT_NEAR(y, 0, 0.001);
  EXPECT_NEAR(bw, 1000, 0.001);
  EXPECT_NEAR(bh, 1000, 0.001);
  EXPECT_EQ(PathOps(content), "cm re f");
}

TEST(MetafileWmf, WindowRecordsAndObjectSlots) {
  // The metafile's own window (0..100) replaces the box's units; the deleted brush's slot is
  // reused by the next object; SAVEDC/RESTOREDC and a polygon carry over.
  std::vector<std::string> records = kRedNoPen;
  records.push_back(WmfRec(0x020B, {0, 0}));
  records.push_back(WmfRec(0x020C, {100, 100}));
  records.push_back(WmfRec(0x01F0, {0}));
  records.push_back(WmfRec(0x02FC, {0, 0xFF00, 0, 0}));  // green, takes slot 0 again
  records.push_back(WmfRec(0x012D, {0}));
  records.push_back(WmfRec(0x001E, {}));
  records.push_back(WmfRec(0x0324, {3, 0, 0, 100, 0, 100, 100}));
  records.push_back(WmfRec(0x0127, {-1}));
  records.push_back(WmfRec(0x0418, {100, 100, 50, 50}));
  const std::string content = PlayWmf(BuildWmf(0, 0, 1000, 1000, 1000, records));
  EXPECT_EQ(PathOps(content), "q m l l h f* Q m c c c c f");
  EXPECT_NE(content.find("0 1 0 rg"), std::string::npos);
  EXPECT_NE(content.find("1000 0 l"), std::string::npos) << content;  // logical (100, 100)
}

TEST(MetafileWmf, BrokenFilesAreRefusedOrCutShort) {
  std::vector<std::string> records = kRedNoPen;
  records.push_back(WmfRec(0x041B, {720, 720, 0, 0}));
  const std::string good = BuildWmf(0, 0, 1440, 720, 1440, records);
  std::string emf;
  int w = 0, h = 0;
  EXPECT_FALSE(ConvertPlaceableWmf(BuildWmf(0, 0, 1440, 720, 0, records), emf, w, h));  // no units per inch
  EXPECT_FALSE(ConvertPlaceableWmf(BuildWmf(0, 0, 0, 720, 1440, records), emf, w, h));  // empty box
  EXPECT_FALSE(ConvertPlaceableWmf(good.substr(0, 30), emf, w, h));
  // A record size past the end, a polygon whose count exceeds its record, a bad object index.
  std::string huge = good;
  huge[40] = '\xFF';
  huge[41] = '\xFF';
  huge[42] = '\xFF';
  EXPECT_TRUE(ConvertPlaceableWmf(huge, emf, w, h));
  std::vector<std::string> bad = {WmfRec(0x0324, {30000, 0, 0, 1, 1}), WmfRec(0x012D, {7}), WmfRec(0x01F0, {65535}),
                                  WmfRec(0x0538, {2, 40000, 40000, 0, 0})};
  EXPECT_EQ(PathOps(PlayWmf(BuildWmf(0, 0, 100, 100, 96, bad))), "");
  EXPECT_EQ(PathOps(PlayWmf(good.substr(0, good.size() - 8))), "cm");  // the rectangle is cut off
}

}  // namespace

namespace {

// The records of a converted EMF after its header and the five placement records, each as its
// type followed by its 32-bit fields.
std::vector<std::vector<int32_t>> ConvertedRecords(const std::vector<std::string>& wmf_records) {
  std::string emf;
  int w = 0, h = 0;
  EXPECT_TRUE(ConvertPlaceableWmf(BuildWmf(0, 0, 100, 100, 96, wmf_records), emf, w, h));
  std::vector<std::vector<int32_t>> out;
  auto u32 = [&](size_t at) {
    return static_cast<int32_t>(uint8_t(emf[at]) | (uint8_t(emf[at + 1]) << 8) | (uint8_t(emf[at + 2]) << 16) |
                                (uint32_t(uint8_t(emf[at + 3])) << 24));
  };
  for (size_t at = 0, n = 0; at + 8 <= emf.size(); at += u32(at + 4), ++n) {
    if (n < 6) continue;  // header and placement
    std::vector<int32_t> r = {u32(at)};
    for (size_t f = at + 8; f + 4 <= at + u32(at + 4); f += 4) r.push_back(u32(f));
    out.push_back(r);
  }
  out.pop_back();  // EOF
  return out;
}

// A region of two rectangles, (10, 10)-(30, 20) and (10, 20)-(20, 40): two scans.
std::string TwoRectRegion() {
  return WmfRec(0x06FF, {0, 6, 0, 0, 0, 2, 0, 10, 10, 30, 40, 2, 10, 20, 10, 30, 2, 2, 20, 40, 10, 20, 2});
}

TEST(MetafileWmf, MappingOffsetsFollowTheSavedStates) {
  using R = std::vector<int32_t>;
  const auto records = ConvertedRecords(
      {WmfRec(0x020B, {5, 10}), WmfRec(0x020F, {2, 3}), WmfRec(0x001E, {}), WmfRec(0x020F, {100, 100}),
       WmfRec(0x0127, {-1}), WmfRec(0x020F, {1, 1}), WmfRec(0x0211, {7, 8}), WmfRec(0x0410, {4, 3, 2, 1}),
       WmfRec(0x0412, {8, 7, 6, 5})});
  const std::vector<R> expected = {{10, 10, 5},   {10, 13, 7},     {33},         {10, 113, 107},
                                   {34, -1},      {10, 14, 8},     {12, 8, 7},   {32, 1, 2, 3, 4},
                                   {31, 5, 6, 7, 8}};
  EXPECT_EQ(records, expected);
}

TEST(MetafileWmf, RegionsClipAndFill) {
  using R = std::vector<int32_t>;
  const R fill_region = {71, 0, 0, 0, 0, 64, 0 /* brush */, 32, 1, 2, 32, 10, 10, 30, 40, 10, 10, 30, 20, 10, 20, 20, 40};
  auto with_brush = [&](int32_t brush) {
    R r = fill_region;
    r[6] = brush;
    return r;
  };
  const R clip_copy_nothing = {75, 0, 5};
  const auto records = ConvertedRecords(
      {WmfRec(0x02FC, {0, 0x00FF, 0, 0}),  // brush, slot 0
       TwoRectRegion(),                    // region, slot 1
       WmfRec(0x012B, {1}),                // PAINTREGION: with the brush selected at that point
       WmfRec(0x012D, {0}), WmfRec(0x012B, {1}), WmfRec(0x0228, {1, 0}), WmfRec(0x0429, {1, 0, 3, 2}),
       WmfRec(0x012A, {1}), WmfRec(0x012C, {1}), WmfRec(0x012D, {1}), WmfRec(0x012C, {0}),
       WmfRec(0x0416, {40, 30, 20, 10}), WmfRec(0x0415, {4, 3, 2, 1}), WmfRec(0x0220, {6, 5}),
       WmfRec(0x01F0, {1}), WmfRec(0x0228, {1, 0}), WmfRec(0x012C, {1})});
  ASSERT_EQ(records.size(), 23u) << ::testing::PrintToString(records);
  size_t i = 0;
  EXPECT_EQ(records[i++][0], 39);
  EXPECT_EQ(records[i++], with_brush(0));
  EXPECT_EQ(records[i++], (R{37, 1}));
  EXPECT_EQ(records[i++], with_brush(0));
  EXPECT_EQ(records[i++], with_brush(1));
  R frame = fill_region;
  frame[0] = 72;
  frame[6] = 1;
  frame.insert(frame.begin() + 7, {2, 3});
  EXPECT_EQ(records[i++], frame);
  R invert = fill_region;
  invert[0] = 73;
  invert.erase(invert.begin() + 6);
  EXPECT_EQ(records[i++], invert);
  // SELECTCLIPREGION and SELECTOBJECT of the region: a clipping path of its two rectangles.
  for (int select = 0; select < 2; ++select) {
    EXPECT_EQ(records[i++], (R{59}));
    EXPECT_EQ(records[i++][0], 86);
    EXPECT_EQ(records[i++][0], 86);
    EXPECT_EQ(records[i++], (R{60}));
    EXPECT_EQ(records[i++], (R{67, 5}));
  }
  EXPECT_EQ(records[i++], clip_copy_nothing);  // slot 0 holds a brush, not a region
  EXPECT_EQ(records[i++], (R{30, 10, 20, 30, 40}));
  EXPECT_EQ(records[i++], (R{29, 1, 2, 3, 4}));
  EXPECT_EQ(records[i++], (R{26, 5, 6}));
  EXPECT_EQ(records[i++], (R{40, 2}));
  EXPECT_EQ(records[i++], clip_copy_nothing);  // the deleted region fills nothing and clips nothing
  EXPECT_EQ(i, records.size());
}

TEST(MetafileWmf, ClippingRegionLimitsTheDrawing) {
  // Red brush, null pen; the region clips a rectangle over the whole picture to its two parts.
  std::vector<std::string> records = kRedNoPen;
  records.push_back(TwoRectRegion());
  records.push_back(WmfRec(0x012C, {2}));
  records.push_back(WmfRec(0x041B, {100, 100, 0, 0}));
  const std::string content = PlayWmf(BuildWmf(0, 0, 100, 100, 96, records));
  EXPECT_EQ(PathOps(content), "q m l l l h m l l l h W n re f");
}

}  // namespace
