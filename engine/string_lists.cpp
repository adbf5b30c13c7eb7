/*
 * TStringList keeps text/object pairs in a vector plus its own capacity_, which Grow raises before
 * each InsertItem. Sorted lists place and look up items with Find, a binary search through
 * CompareStrings, whose case rule is fixed at construction; turning sorting on runs QuickSort
 * once. TIntegerList is a plain vector searched linearly.
 */
#include "engine/string_lists.h"

#include <utility>

#include "engine/pdf_helpers.h"

namespace kestrane {

// Find writes the insertion position into index even when it misses, so a sorted list inserts
// there; an unsorted list keeps Count() and appends.
int TStringList::AddObject(const std::string& text, void* object) {
  int index = Count();
  if (sorted_ && Find(text, index)) return index;
  InsertItem(index, text, object);
  return index;
}

// Steps of 4 up to capacity 8, 16 up to 64, then a quarter: 0, 4, 8, 12, 28, 44, 60, 76, then 95.
void TStringList::Grow() {
  int delta = 4;
  if (capacity_ > 64) {
    delta = capacity_ / 4;
  } else if (capacity_ > 8) {
    delta = 16;
  }
  SetCapacity(capacity_ + delta);
}

// Nothing here keeps a sorted list in order; a caller inserting into one must use the position
// Find gives.
void TStringList::InsertItem(int index, const std::string& text, void* object) {
  if (index < 0 || index > Count()) return;
  if (Count() >= capacity_) Grow();
  items_.insert(items_.begin() + index, TStringListItem{text, object});
}

void TStringList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

void TStringList::Clear() {
  if (items_.empty()) return;
  // Swapping with an empty vector frees the storage, which clear() would keep; an already empty
  // list returns early and keeps its capacity_.
  std::vector<TStringListItem>().swap(items_);
  capacity_ = 0;
}

const std::string& TStringList::GetString(int index) const {
  static const std::string kEmpty;
  if (index < 0 || index >= Count()) return kEmpty;
  return items_[static_cast<size_t>(index)].text;
}

void* TStringList::GetObject(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::SetObject(int index, void* object) {
  if (index < 0 || index >= Count()) return;
  items_[static_cast<size_t>(index)].object = object;
}

int TStringList::IndexOf(const std::string& text) const {
  if (sorted_) {
    int index = 0;
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[static_cast<size_t>(i)].text, text) == 0) return i;
  }
  return -1;
}

int TStringList::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i) {
    if (items_[static_cast<size_t>(i)].object == object) return i;
  }
  return -1;
}

// A miss leaves lo at the first item comparing above text, the insertion position: in [a, b, c],
// "bb" gives 2. A hit sets lo to mid while hi drops below it, ending the loop at once, so when
// duplicates exist (possible after sorting an unsorted list) whichever equal item the search meets
// is answered.
bool TStringList::Find(const std::string& text, int& index) const {
  bool found = false;
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, text);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) {
        found = true;
        lo = mid;
      }
    }
  }
  index = lo;
  return found;
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return case_sensitive_ ? PdfCompareStr(a, b) : PdfCompareText(a, b);
}

void TStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // The items are ordered before the flag is set, so Find never runs over an unordered list marked
  // sorted; duplicates stay.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TStringList::Sort() {
  if (Count() > 1) QuickSort(0, Count() - 1);
}

void TStringList::SetCapacity(int n) {
  if (n < Count()) n = Count();
  items_.reserve(static_cast<size_t>(n));
  capacity_ = n;
}

void TStringList::ExchangeItems(int i, int j) {
  if (i < 0 || j < 0 || i >= Count() || j >= Count()) return;
  std::swap(items_[static_cast<size_t>(i)], items_[static_cast<size_t>(j)]);
}

// Hoare partition around the middle item, following the pivot through exchanges. The smaller
// part is sorted by recursion and the larger one by the loop, which bounds the depth by the
// logarithm of the count; the parts are disjoint, so the order of work does not change the
// result.
void TStringList::QuickSort(int l, int r) {
  while (l < r) {
    int i = l;
    int j = r;
    int p = l + (r - l) / 2;
    do {
      while (CompareStrings(items_[static_cast<size_t>(i)].text, items_[static_cast<size_t>(p)].text) < 0) ++i;
      while (CompareStrings(items_[static_cast<size_t>(j)].text, items_[static_cast<size_t>(p)].text) > 0) --j;
      if (i <= j) {
        if (i != j) ExchangeItems(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      if (l < j) QuickSort(l, j);
      l = i;
    } else {
      if (i < r) QuickSort(i, r);
      r = j;
    }
  }
}

int TIntegerList::Add(intptr_t value) {
  values_.push_back(value);
  return Count() - 1;
}

int TIntegerList::IndexOf(intptr_t value) const {
  for (int i = 0; i < Count(); ++i) {
    if (values_[static_cast<size_t>(i)] == value) return i;
  }
  return -1;
}

intptr_t TIntegerList::Get(int index) const {
  // A stored 0 and an index out of range look the same to the caller.
  if (index < 0 || index >= Count()) return 0;
  return values_[static_cast<size_t>(index)];
}

void TIntegerList::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  values_.erase(values_.begin() + index);
}

}  // namespace kestrane
