// Clipping records of the metafile player: levels of "q" ... "W n" and their closing.
#include <gtest/gtest.h>

#include "imaging/metafile_test_helpers.h"

namespace {

using kestrane::test::EmfRec;
using kestrane::test::PathOps;
using kestrane::test::PlayerFixture;

// EXTSELECTCLIPRGN with the rectangles (left, top, right, bottom each) in device units.
std::string Region(uint32_t mode, const std::vector<std::vector<int64_t>>& rects) {
  std::vector<int64_t> fields = {32 + 16 * static_cast<int64_t>(rects.size()), mode, 32, 1,
                                 static_cast<int64_t>(rects.size()), 16 * static_cast<int64_t>(rects.size()),
                                 0, 0, 0, 0};
  // Each rectangle adds its four fields after the ten header fields, so one rectangle gives 14
  // fields and two give 18.
  for (const auto& r : rects) fields.insert(fields.end(), r.begin(), r.end());
  std::string out;
  kestrane::test::Put32(out, 75);
  // The record size counts the 8 bytes of type and size plus 4 bytes per field: one rectangle
  // gives 8 + 4 × 14 = 64 bytes.
  kestrane::test::Put32(out, static_cast<uint32_t>(8 + 4 * fields.size()));
  // Every field is written as 32 bits, so a negative value is stored as its two's-complement
  // pattern.
  for (int64_t f : fields) kestrane::test::Put32(out, static_cast<uint32_t>(f));
  return out;
}

// Each case plays its records in a fresh fixture and compares the path operators written with the
// number of clip levels the player still holds open at the end.
TEST(MetafileClipping, LevelsOpenAndClose) {
  const std::string clip1 = EmfRec(30, {0, 0, 50, 50}), clip2 = EmfRec(30, {10, 10, 20, 20});
  const std::vector<int64_t> a = {0, 0, 10, 10}, b = {20, 20, 30, 30};
  const struct {
    const char* what;
    std::vector<std::string> records;
    const char* ops;
    int depth;
  } cases[] = {
      {"two rectangles replace", {clip1, clip2}, "q m l l l h W n Q q m l l l h W n", 1},
      {"empty rectangle closes", {Region(1, {a}), Region(1, {b}), EmfRec(30, {0, 0, 0, 0})},
       "q m l l l h W n q m l l l h W n Q Q", 0},
      {"region AND", {Region(1, {a, b})}, "q m l l l h m l l l h W n", 1},
      {"region OR", {Region(2, {a, b})}, "q m l l l h m l l l h W* n", 1},
      {"region XOR and DIFF", {Region(3, {a}), Region(4, {a})}, "", 0},
      {"region COPY of nothing", {clip1, EmfRec(75, {0, 5})}, "q m l l l h W n Q", 0},
      {"zero region rectangle", {Region(1, {{0, 0, 0, 0}})}, "q", 1},
      {"clip path AND", {EmfRec(59, {}), EmfRec(54, {5, 5}), EmfRec(60, {}), EmfRec(67, {1})}, "q m l W* n", 1},
      {"clip path COPY", {EmfRec(59, {}), EmfRec(54, {5, 5}), EmfRec(67, {5})}, "q m l W n", 1},
      {"saved state around a clip", {EmfRec(33, {}), clip1, EmfRec(34, {-1})}, "q q m l l l h W n Q Q", 0},
      // A clip opened before SAVEDC is not closed by a replacing clip inside the saved state.
      {"replace inside a saved state", {clip1, EmfRec(33, {}), clip2, EmfRec(30, {0, 0, 0, 0}), EmfRec(34, {-1})},
       "q m l l l h W n q q m l l l h W n Q Q", 1},
      {"region count past the record", {EmfRec(75, {48, 1, 32, 1, 1000, 0, 0, 0, 0, 0, 1, 1, 5, 5})}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerFixture f;
    EXPECT_EQ(PathOps(f.Play(c.records)), c.ops);
    // The clip levels left open after playback: a replacing clip closes the previous level before
    // opening its own, and an empty clip closes without opening a new one.
    EXPECT_EQ(f.player.clip_depth, c.depth);
  }
}

// Closing a clip level with "Q" discards the fill colour set inside it, so a later fill must set
// that colour again.
TEST(MetafileClipping, ColoursSurviveClosingLevels) {
  PlayerFixture f;
  const std::string content = f.Play({EmfRec(39, {1, 0, 0x0000FF, 0}), EmfRec(37, {1}), EmfRec(30, {0, 0, 50, 50}),
                                      EmfRec(43, {0, 0, 5, 5}), EmfRec(30, {0, 0, 0, 0}), EmfRec(43, {0, 0, 5, 5})});
  // The red fill is written again after the "Q".
  const size_t q = content.rfind("Q\n");
  ASSERT_NE(q, std::string::npos);
  // The search starts at the last "Q", so it finds only a colour written after the level closed.
  EXPECT_NE(content.find("1 0 0 rg", q), std::string::npos) << content;
}

}  // namespace
