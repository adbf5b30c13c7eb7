// The first-pass writer's list of UTF-16 texts, each with an object: kept in insertion order
// or, once sorted, searched by binary search with ordinal comparison. Separate from the
// engine's string lists, which hold byte strings and never own their objects: this one holds
// UTF-16 texts, can own its objects and handles duplicates by a mode.
#pragma once

#include <string>
#include <vector>

#include "engine/errors.h"

namespace kestrane::firstpass {

// Objects that a collection can own and free.
class TCollectionObject {
 public:
  virtual ~TCollectionObject() = default;
};

class TWideStringCollection {
 public:
  enum Duplicates : uint8_t { kIgnore = 0, kAccept = 1, kError = 2 };

  TWideStringCollection() = default;
  virtual ~TWideStringCollection();
  TWideStringCollection(const TWideStringCollection&) = delete;
  TWideStringCollection& operator=(const TWideStringCollection&) = delete;

  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  // Text and object of item i (0-based); empty and nullptr outside the list.
  std::u16string Strings(int index) const;
  TCollectionObject* Objects(int index) const;
  void Add(const std::u16string& text) { AddObject(text, nullptr); }
  // Appends (unsorted) or inserts at the search position (sorted). A duplicate in a sorted
  // list is dropped, inserted or refused with EListError as the duplicates mode says; an
  // object that is not stored is freed when the collection owns objects.
  void AddObject(const std::u16string& text, TCollectionObject* object);
  // Removes item i, freeing its object when the collection owns objects.
  void Delete(int index);
  // -1, 0 or 1.
  int CompareStrings(const std::u16string& a, const std::u16string& b) const;
  // Sorted: binary search; index is the match (the first of equal items when duplicates are
  // accepted) or the insertion position. Unsorted: IndexOf.
  bool Find(const std::u16string& text, int& index) const;
  int IndexOf(const std::u16string& text) const;
  // Orders the items by CompareStrings; the sorted flag is left as it is.
  virtual void Sort();

  bool sorted = false;
  uint8_t duplicates = kIgnore;
  bool case_sensitive = true;
  bool owns_objects = false;

 private:
  struct Item {
    std::u16string text;
    TCollectionObject* object = nullptr;
  };
  std::vector<Item> items_;
};

// Ordinal comparison of two UTF-16 texts (-1, 0, 1); without case sensitivity the letters of
// ASCII and Latin-1 compare as their lower-case forms.
int CompareWideText(const std::u16string& a, const std::u16string& b, bool case_sensitive);

}  // namespace kestrane::firstpass
