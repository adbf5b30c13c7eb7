/*
 * Implements the UTF-16 text list as a vector of text and object pairs, appended in order when
 * unsorted or inserted where Find points when sorted. Find and IndexOf call each other by mode,
 * and the binary search only works when the items are already in CompareStrings order, so the
 * sorted flag must go together with a Sort call. Delete, and Clear through it, free objects only
 * when owns_objects is set.
 */
#include "firstpass/wide_string_collection.h"

#include <algorithm>
#include <cstdio>

namespace kestrane::firstpass {

namespace {
char16_t FoldCase(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
  // Latin-1 capitals C0..DE fold to E0..FE; D7, the multiplication sign, is skipped because D7+32
  // would be the division sign. Every other character stays as it is.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}
}  // namespace

int CompareWideText(const std::u16string& a, const std::u16string& b, bool case_sensitive) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = case_sensitive ? a[i] : FoldCase(a[i]);
    const char16_t y = case_sensitive ? b[i] : FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // When one text is a prefix of the other, the shorter orders first, so "ab" comes before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

TWideStringCollection::~TWideStringCollection() { Clear(); }

void TWideStringCollection::Clear() {
  while (!items_.empty()) Delete(0);
}

std::u16string TWideStringCollection::Strings(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].text : std::u16string();
}

TCollectionObject* TWideStringCollection::Objects(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].object : nullptr;
}

void TWideStringCollection::AddObject(const std::u16string& text, TCollectionObject* object) {
  if (!sorted) {
    items_.push_back({text, object});
    return;
  }
  int index = 0;
  // Find sets index even when it finds the text, so with kAccept the duplicate goes in before the
  // first equal item.
  if (Find(text, index)) {
    if (duplicates != kAccept) {
      if (owns_objects) delete object;
      if (duplicates == kError) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(index));
        throw EListError(std::string("Liste gestattet keine doppelten Eintr\xC3\xA4ge ($0") + hex + ")");
      }
      return;
    }
  }
  items_.insert(items_.begin() + index, Item{text, object});
}

void TWideStringCollection::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  TCollectionObject* object = items_[static_cast<size_t>(index)].object;
  // The object pointer is read before the erase so that it can still be freed afterwards.
  items_.erase(items_.begin() + index);
  if (owns_objects) delete object;
}

int TWideStringCollection::CompareStrings(const std::u16string& a, const std::u16string& b) const {
  return CompareWideText(a, b, case_sensitive);
}

bool TWideStringCollection::Find(const std::u16string& text, int& index) const {
  if (!sorted) {
    index = IndexOf(text);
    return index != -1;
  }
  bool found = false;
  int low = 0, high = Count() - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, text);
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
      if (c == 0) {
        found = true;
        // Without kAccept, low = mid ends the loop, because high is already mid-1, and index is
        // the match; with kAccept the search keeps narrowing to the left and ends on the first
        // equal item.
        if (duplicates != kAccept) low = mid;
      }
    }
  }
  index = low;
  return found;
}

int TWideStringCollection::IndexOf(const std::u16string& text) const {
  if (sorted) {
    int index = 0;
    // A sorted list searches with Find, while an unsorted Find falls back on the linear scan
    // below, so each mode uses a single search.
    return Find(text, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i) {
    if (CompareStrings(items_[static_cast<size_t>(i)].text, text) == 0) return i;
  }
  return -1;
}

void TWideStringCollection::Sort() {
  // stable_sort keeps equal items in the order they were inserted.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
}

}  // namespace kestrane::firstpass
