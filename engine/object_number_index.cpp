#include "engine/object_number_index.h"

#include <algorithm>

namespace kestrane {

namespace {
// Numbers below this always go in the table, however few objects there are.
constexpr int kAlwaysInTable = 4096;
}  // namespace

bool TObjectNumberIndex::FitsTable(int number) const {
  if (number < 0) return false;
  return number < kAlwaysInTable || static_cast<size_t>(number) <= 4 * count_;
}

TPDFIndObj* TObjectNumberIndex::Find(int number) const {
  if (number >= 0 && static_cast<size_t>(number) < table_.size() && table_[static_cast<size_t>(number)])
    return table_[static_cast<size_t>(number)];
  if (far_.empty()) return nullptr;
  auto it = far_.find(number);
  return it == far_.end() ? nullptr : it->second;
}

void TObjectNumberIndex::Set(int number, TPDFIndObj* object) {
  ++count_;
  if (!FitsTable(number)) {
    far_[number] = object;
    return;
  }
  const auto at = static_cast<size_t>(number);
  // The table grows by doubling, so that numbering objects one by one costs the same at any count.
  if (at >= table_.size()) table_.resize(std::max(at + 1, table_.size() * 2), nullptr);
  table_[at] = object;
  if (!far_.empty()) far_.erase(number);
}

void TObjectNumberIndex::Erase(int number, const TPDFIndObj* object) {
  if (number >= 0 && static_cast<size_t>(number) < table_.size() && table_[static_cast<size_t>(number)] == object) {
    table_[static_cast<size_t>(number)] = nullptr;
    return;
  }
  auto it = far_.find(number);
  if (it != far_.end() && it->second == object) far_.erase(it);
}

void TObjectNumberIndex::Clear() {
  table_.clear();
  far_.clear();
  count_ = 0;
}

}  // namespace kestrane
