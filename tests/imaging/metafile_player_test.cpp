// The metafile player's header, dispatch, mapping and saved states, on hand-built EMF files.
#include <gtest/gtest.h>

#include "imaging/metafile_test_helpers.h"

namespace {

using kestrane::COLORREF;
using kestrane::PaletteIndexToColor;
using kestrane::test::BuildEmf;
using kestrane::test::EmfDevice;
using kestrane::test::EmfRec;
using kestrane::test::FloatBits;
using kestrane::test::Ops;
using kestrane::test::PlayerFixture;

TEST(MetafilePlayer, HeaderOnlyGivesEmptyContentAndLog) {
  PlayerFixture f;
  EXPECT_EQ(f.Play({}), "");
  EXPECT_TRUE(f.player.UnsupportedRecords().empty());
  EXPECT_EQ(f.player.record_number, 2);
}

TEST(MetafilePlayer, HeaderMapsThePictureOntoTheFormSquare) {
  // 100 x 50 pixels on a 96-dpi device and on a device of 4 pixels per millimetre. The content
  // draws in a frame of units as long across as down (0..2000 across, 0..1000 down) and scales
  // it onto the form's square first.
  for (EmfDevice device : {EmfDevice{}, EmfDevice{400, 400, 100, 100}}) {
    PlayerFixture f;
    f.player.PlayRecords(BuildEmf(100, 50, {}, device));
    EXPECT_NEAR(f.player.frame_squash, 0.5, 1e-3);
    EXPECT_EQ(f.player.Painter().Buffer().rfind("0.5", 0), 0u) << f.player.Painter().Buffer();
    EXPECT_NE(f.player.Painter().Buffer().find(" 0 0 1 0 0 cm\n"), std::string::npos);
    EXPECT_NEAR(f.player.MapX(0, 0), 0, 0.5);
    EXPECT_NEAR(f.player.MapY(0, 0), 1000, 0.5);
    EXPECT_NEAR(f.player.MapX(100, 50) * f.player.frame_squash, 1000, 0.5);
    EXPECT_NEAR(f.player.MapY(100, 50), 0, 0.5);
    EXPECT_NEAR(f.player.MapWidth(10), 200, 0.2);
    EXPECT_NEAR(f.player.MapHeight(10), 200, 0.1);
  }
  // A square picture draws in the form's square itself.
  PlayerFixture square;
  EXPECT_EQ(square.Play({}), "");
  EXPECT_EQ(square.player.frame_squash, 1);
}

TEST(MetafilePlayer, HeaderTakesTheDeviceToTheMicrometreWhereItGivesIt) {
  // A picture as LibreOffice writes it: 107 x 25 pixels, a frame of 28.35 x 6.65 millimetres and
  // the device it makes of it, 28.36 x 6.66 millimetres, given in whole millimetres (truncated)
  // and in micrometres. The micrometres make the picture fill its frame; without them, or where
  // they are no size near the millimetres' (a description stands there), the whole millimetres
  // draw it 28 / 28.35 as wide and 6 / 6.65 as high.
  const struct {
    const char* what;
    int32_t micrometres_x, micrometres_y;
    double right, bottom;  // where the picture's far corner stands in the frame
  } cases[] = {
      {"micrometres", 28360, 6660, 1000.35, 1001.5},
      {"no micrometres", 0, 0, 987.7, 902.3},
      {"a description in their place", 0x650074, 0x740078, 987.7, 902.3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string emf = BuildEmf(107, 25, {}, EmfDevice{107, 25, 28, 6});
    for (const auto& [at, value] : {std::pair{32, 2835}, {36, 665}, {100, c.micrometres_x}, {104, c.micrometres_y}}) {
      for (int i = 0; i < 4; ++i) emf[at + i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    }
    PlayerFixture f;
    f.player.PlayRecords(emf);
    EXPECT_NEAR(f.player.MapX(107, 25) * f.player.frame_squash, c.right, 0.5);
    EXPECT_NEAR(1000 - f.player.MapY(107, 25), c.bottom, 0.5);
  }
}

TEST(MetafilePlayer, UnrenderedRecordsAreLogged) {
  PlayerFixture f;
  // Records 2..6: SETBKMODE, type 200, SETBKCOLOR, EXTFLOODFILL, FRAMERGN.
  f.Play({EmfRec(18, {1}), EmfRec(200, {}), EmfRec(25, {0}), EmfRec(53, {0, 0, 0, 0}), EmfRec(72, {0})});
  EXPECT_EQ(f.player.UnsupportedRecords(),
            (std::vector<std::string>{"3 unknown iType 200", "5 EMR_EXTFLOODFILL", "6 EMR_FRAMERGN"}));
}

TEST(MetafilePlayer, MapModesTakeTheirExtentsFromTheDevice) {
  PlayerFixture f;
  f.player.PlayRecords(BuildEmf(10, 10, {EmfRec(17, {4})}, EmfDevice{1024, 768, 320, 240}));
  EXPECT_EQ(f.player.window_ext_x, 320);
  EXPECT_EQ(f.player.window_ext_y, 240);
  EXPECT_EQ(f.player.viewport_ext_x, 260);
  EXPECT_EQ(f.player.viewport_ext_y, -195);
}

TEST(MetafilePlayer, WindowAndViewportScaleTheDrawing) {
  PlayerFixture f;
  // Window 0..1000 shown on the viewport of 100 pixels: logical 500 is pixel 50.
  f.Play({EmfRec(17, {8}), EmfRec(9, {1000, 1000}), EmfRec(11, {100, 100})});
  EXPECT_NEAR(f.player.MapX(500, 500), 500, 0.5);
  EXPECT_NEAR(f.player.MapY(500, 500), 500, 0.5);
  // SETWINDOWEXTEX changes the mapping in map mode 1 too.
  PlayerFixture g;
  g.Play({EmfRec(9, {2, 2})});
  EXPECT_NEAR(g.player.MapX(100, 0), 500, 0.5);
  // A zero window extent keeps the previous mapping.
  PlayerFixture z;
  z.Play({EmfRec(9, {0, 5})});
  EXPECT_NEAR(z.player.MapX(100, 0), 1000, 0.5);
}

TEST(MetafilePlayer, ScaleExtentRecordsWorkOnlyInTheScalableModes) {
  const struct {
    int mode;
    uint32_t type;
    int64_t num, den;
    int expect_x;
  } cases[] = {
      {1, 31, 1, 2, 1},  {8, 31, 1, 2, 50}, {8, 32, 1, 3, 1},  // 1/3 of 1 is 0, stored as 1
      {8, 32, 0, 0, 1},  {7, 31, 3, 2, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type * 100 + c.mode);
    PlayerFixture f;
    std::vector<std::string> records = {EmfRec(17, {c.mode})};
    if (c.mode == 8) records.push_back(EmfRec(11, {100, 100}));
    if (c.mode == 7) records.push_back(EmfRec(11, {100, 100}));
    records.push_back(EmfRec(c.type, {c.num, c.den, c.num, c.den}));
    f.Play(records);
    EXPECT_EQ(c.type == 31 ? f.player.viewport_ext_x : f.player.window_ext_x, c.expect_x);
  }
}

TEST(MetafilePlayer, ModifyWorldTransformCombinesInItsOrder) {
  const int64_t one = FloatBits(1), zero = FloatBits(0), two = FloatBits(2), ten = FloatBits(10);
  const std::string translate = EmfRec(35, {one, zero, zero, one, ten, zero});
  // Mode 2: the scaling comes first, then the translation: x=5 -> 10 + 10 = 20 pixels.
  PlayerFixture pre;
  pre.Play({translate, EmfRec(36, {two, zero, zero, two, zero, zero, 2})});
  EXPECT_NEAR(pre.player.MapX(5, 0), 200, 0.5);
  // Mode 3: translation first, then scaling: (5 + 10) * 2 = 30 pixels.
  PlayerFixture post;
  post.Play({translate, EmfRec(36, {two, zero, zero, two, zero, zero, 3})});
  EXPECT_NEAR(post.player.MapX(5, 0), 300, 0.5);
  // Mode 1 resets, an unknown mode changes nothing.
  PlayerFixture reset;
  reset.Play({translate, EmfRec(36, {two, zero, zero, two, zero, zero, 9})});
  EXPECT_NEAR(reset.player.MapX(5, 0), 150, 0.5);
  reset.Play({EmfRec(36, {two, zero, zero, two, zero, zero, 1})});
  EXPECT_NEAR(reset.player.MapX(5, 0), 50, 0.5);
  // Mode 4 sets the record's transform, whatever was there: 5 * 2 = 10 pixels.
  PlayerFixture set;
  set.Play({translate, EmfRec(36, {two, zero, zero, two, zero, zero, 4})});
  EXPECT_NEAR(set.player.MapX(5, 0), 100, 0.5);
}

TEST(MetafilePlayer, SavedStatesBringBackTheMapping) {
  PlayerFixture f;
  const std::string& content =
      f.Play({EmfRec(33, {}), EmfRec(9, {2, 2}), EmfRec(34, {-3}), EmfRec(43, {0, 0, 10, 10})});
  EXPECT_EQ(Ops(content), "q Q RG rg w J j [] d re f");
  EXPECT_NEAR(f.player.MapX(100, 0), 1000, 0.5);  // back to one pixel per unit
  EXPECT_TRUE(f.player.saved_states.empty());
  // A state text makes the round trip.
  PlayerFixture g;
  g.Play({EmfRec(17, {8}), EmfRec(10, {3, 4}), EmfRec(9, {7, 9})});
  const std::string saved = g.player.SaveStateToString();
  g.player.RestoreStateFromString(saved);
  EXPECT_EQ(g.player.SaveStateToString(), saved);
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '|'), 27);
}

TEST(MetafilePlayer, SaveDepthIsBounded) {
  PlayerFixture f;
  std::vector<std::string> records(kestrane::TMetafilePlayer::kMaxSavedStates + 10, EmfRec(33, {}));
  records.push_back(EmfRec(34, {-5000}));
  const std::string& content = f.Play(records);
  EXPECT_EQ(std::count(content.begin(), content.end(), 'q'), std::count(content.begin(), content.end(), 'Q'));
  EXPECT_TRUE(f.player.saved_states.empty());
}

TEST(MetafilePlayer, MoveToInsideAPathLeavesTheCurrentPosition) {
  PlayerFixture f;
  f.Play({EmfRec(27, {10, 20}), EmfRec(59, {}), EmfRec(27, {50, 50})});
  EXPECT_EQ(f.player.logical_x, 10);
  EXPECT_EQ(f.player.logical_y, 20);
  EXPECT_NEAR(f.player.current_x, 100, 0.5);
  EXPECT_NEAR(f.player.current_y, 800, 0.5);
  f.player.PlayRecord(EmfRec(54, {60, 50}));
  f.player.PlayRecord(EmfRec(64, {}));
  EXPECT_EQ(Ops(f.player.Painter().Buffer()), "RG rg w J j [] d m l S");
}

TEST(MetafilePlayer, PaletteIndexesResolve) {
  const std::pair<COLORREF, COLORREF> cases[] = {
      {0x01000005, 0x800080}, {0x010000FB, 0x00FFFF}, {0x01000064, 0x01000064},
      {0x02123456, 0x02123456}, {0x00123456, 0x00123456}, {0x01000013, 0xFFFFFF},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(PaletteIndexToColor(in), out) << std::hex << in;
}

TEST(MetafilePlayer, BrokenRecordsEndPlaybackWithoutHarm) {
  const std::string rect = EmfRec(43, {0, 0, 10, 10});
  std::string huge_size = EmfRec(43, {0, 0, 10, 10});
  huge_size[4] = '\xF0';
  huge_size[7] = '\x7F';
  std::string odd_size = EmfRec(43, {0, 0, 10, 10});
  odd_size[4] = 22;
  const struct {
    const char* what;
    std::string data;
    int rectangles;  // drawn before the playback ends
  } cases[] = {
      {"size past the end", BuildEmf(100, 100, {rect, huge_size, rect}), 1},
      {"size not a multiple of 4", BuildEmf(100, 100, {rect, odd_size, rect}), 1},
      {"size below 8", BuildEmf(100, 100, {rect, std::string("\x2B\0\0\0\x04\0\0\0", 8), rect}), 1},
      {"truncated file", BuildEmf(100, 100, {rect, rect}).substr(0, 108 + 24 + 10), 1},
      {"short rectangle", BuildEmf(100, 100, {EmfRec(43, {0, 0}), rect}), 1},
      {"truncated header", BuildEmf(100, 100, {rect}).substr(0, 60), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    f.player.PlayRecords(c.data);
    const std::string ops = Ops(f.player.Painter().Buffer());
    int count = 0;
    for (size_t at = 0; (at = ops.find("re", at)) != std::string::npos; at += 2) ++count;
    EXPECT_EQ(count, c.rectangles);
  }
}

}  // namespace
