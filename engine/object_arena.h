// Memory for the many small objects of one document and for their item lists: handed out
// from large blocks and given back all at once, so that building and freeing a document of
// thousands of pages costs a few allocations per block instead of one per object. As a memory
// resource it never takes memory back before Clear: a list that grows leaves its old room behind,
// at most as much again as the lists hold.
#pragma once

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <vector>

namespace kestrane {

class TObjectArena : public std::pmr::memory_resource {
 public:
  TObjectArena() = default;
  TObjectArena(const TObjectArena&) = delete;
  TObjectArena& operator=(const TObjectArena&) = delete;

  // size bytes aligned to align (a power of two); valid until Clear or the arena's end.
  // Objects placed here are not destroyed by the arena.
  void* Allocate(size_t size, size_t align);
  // Gives every block back.
  void Clear();
  // Bytes held in blocks.
  size_t Capacity() const { return capacity_; }

 private:
  static constexpr size_t kFirstBlock = 16 * 1024;
  static constexpr size_t kLargestBlock = 1024 * 1024;

  void AddBlock(size_t at_least);
  void* do_allocate(size_t size, size_t align) override { return Allocate(size, align); }
  void do_deallocate(void*, size_t, size_t) override {}
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* next_ = nullptr;  // free space of the newest block
  size_t left_ = 0;
  size_t next_block_ = kFirstBlock;
  size_t capacity_ = 0;
};

}  // namespace kestrane
