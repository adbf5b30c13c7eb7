// Placeable WMF files become enhanced-metafile records for the player.
#include <gtest/gtest.h>

#include "imaging/metafile_test_helpers.h"
#include "imaging/wmf_to_emf.h"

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
  EXPECT_NE(content.find(" 500 1000"), std::string::npos) << content;  // x 0, width 500, height 1000
  EXPECT_EQ(PathOps(content), "re f");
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
  EXPECT_EQ(PathOps(PlayWmf(good.substr(0, good.size() - 8))), "");  // the rectangle is cut off
}

}  // namespace
