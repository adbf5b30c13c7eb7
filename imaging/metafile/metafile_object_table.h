// The created pens, brushes or fonts of a metafile by handle, each kept as one line of text.
// A handle created again without a delete holds several entries: the first one created is the one
// that lookups find and that a delete removes. Lookups, additions and deletions take constant time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrane {

class TMetafileObjectTable {
 public:
  // Entries a table holds at most (a hostile file could create objects without end).
  static constexpr size_t kMaxEntries = size_t{1} << 16;

  // The first entry of the handle; nullptr when the table holds none.
  const std::string* Find(uint32_t handle) const {
    const auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : &it->second.texts[it->second.first];
  }
  // Adds an entry under the handle behind those it already holds; nothing once the table is full.
  void Add(uint32_t handle, std::string text) {
    if (size_ >= kMaxEntries) return;
    entries_[handle].texts.push_back(std::move(text));
    ++size_;
  }
  // Removes the first entry of the handle; false when the table holds none.
  bool Remove(uint32_t handle) {
    const auto it = entries_.find(handle);
    if (it == entries_.end()) return false;
    Entries& e = it->second;
    --size_;
    if (++e.first == e.texts.size()) {
      entries_.erase(it);
    } else if (e.first * 2 > e.texts.size()) {
      // Drops the removed entries once they are the larger part (amortised constant time).
      e.texts.erase(e.texts.begin(), e.texts.begin() + static_cast<std::ptrdiff_t>(e.first));
      e.first = 0;
    }
    return true;
  }
  size_t Size() const { return size_; }

 private:
  // The entries of one handle; those before `first` are removed.
  struct Entries {
    std::vector<std::string> texts;
    size_t first = 0;
  };
  std::unordered_map<uint32_t, Entries> entries_;
  size_t size_ = 0;
};

}  // namespace kestrane
