#include "engine/object_arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/pdf_structure.h"

namespace kestrane {
namespace {

TEST(ObjectArena, HandsOutAlignedRoomThatStaysUntilCleared) {
  TObjectArena arena;
  struct Piece {
    std::byte* at;
    size_t size;
    int fill;
  };
  std::vector<Piece> pieces;
  // Sizes from one byte to more than a block, at every alignment a container may ask for.
  const size_t sizes[] = {1, 7, 48, 80, 4096, 20000, 3 * 1024 * 1024};
  const size_t aligns[] = {1, 8, 16, 64};
  int fill = 0;
  for (int round = 0; round < 50; ++round)
    for (size_t size : sizes)
      for (size_t align : aligns) {
        if (size > 100000 && round > 0) continue;
        auto* at = static_cast<std::byte*>(arena.Allocate(size, align));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(at) % align, 0u);
        std::memset(at, ++fill & 0xFF, size);
        pieces.push_back({at, size, fill & 0xFF});
      }
  // Nothing handed out overlaps anything else.
  for (const Piece& piece : pieces)
    for (size_t k = 0; k < piece.size; k += 997) ASSERT_EQ(static_cast<int>(piece.at[k]), piece.fill);
  EXPECT_GE(arena.Capacity(), 3u * 1024 * 1024);
  arena.Clear();
  EXPECT_EQ(arena.Capacity(), 0u);
  EXPECT_NE(arena.Allocate(16, 16), nullptr);
}

TEST(ObjectArena, StoreWorksAgainAfterReset) {
  // Objects, their item lists and the listed key names all go with Reset; the store then
  // makes them afresh.
  TPDFStructure store;
  for (int round = 0; round < 3; ++round) {
    TPDFDictionary* page = store.NewDictionary();
    page->SetValue("Type", store.NewName("Page"));
    page->SetValue("MediaBox", store.NewIntegerArray({0, 0, 612, 792}));
    TPDFDictionary* other = store.NewDictionary();
    other->SetValue("Type", store.NewNull());
    EXPECT_EQ(page->GetPair(0).first, other->GetPair(0).first);
    EXPECT_EQ(page->ToText(), "<<\n/Type /Page\n/MediaBox [ 0 0 612 792 ]\n>>\n");
    store.Reset();
    EXPECT_EQ(store.UsedSlots(), 0);
  }
}

}  // namespace
}  // namespace kestrane
