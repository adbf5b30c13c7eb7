#include "engine/object_arena.h"

#include <algorithm>
#include <cstdint>

namespace kestrane {

void* TObjectArena::Allocate(size_t size, size_t align) {
  size_t pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
  if (!next_ || pad + size > left_) {
    AddBlock(size + align);
    pad = (align - reinterpret_cast<uintptr_t>(next_) % align) % align;
  }
  std::byte* memory = next_ + pad;
  next_ = memory + size;
  left_ -= pad + size;
  return memory;
}

// Blocks grow by doubling up to kLargestBlock, so that a small document stays small and a
// large one needs few blocks; a request larger than the next block gets a block of its own size.
void TObjectArena::AddBlock(size_t at_least) {
  const size_t size = std::max(next_block_, at_least);
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
  next_ = blocks_.back().get();
  left_ = size;
  capacity_ += size;
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
}

void TObjectArena::Clear() {
  blocks_.clear();
  next_ = nullptr;
  left_ = 0;
  next_block_ = kFirstBlock;
  capacity_ = 0;
}

}  // namespace kestrane
