// Lists of (byte string, object pointer) items, kept in insertion order or sorted, and a list
// of integers. The lists never own the objects their items point to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestrane {

struct TStringListItem {
  std::string text;
  void* object = nullptr;
};

class TStringList {
 public:
  TStringList() = default;
  virtual ~TStringList() = default;

  int Add(const std::string& text) { return AddObject(text, nullptr); }
  // Unsorted: appends. Sorted: inserts in order; when an equal item exists nothing is added
  // and that item's index is answered.
  int AddObject(const std::string& text, void* object);
  // Inserts at index (0 ... count); another index is ignored.
  void InsertItem(int index, const std::string& text, void* object);
  // Removes the item; an index outside 0 ... count - 1 is ignored.
  void Delete(int index);
  // Removes every item; a list that had items gives up its storage (capacity 0).
  void Clear();

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }
  // The item's text; an empty text for an index out of range.
  const std::string& GetString(int index) const;
  // The item's object; nullptr for an index out of range.
  void* GetObject(int index) const;
  // Ignored for an index out of range.
  void SetObject(int index, void* object);

  // Unsorted: the first equal item (linear search); sorted: Find. -1 when none.
  int IndexOf(const std::string& text) const;
  int IndexOfObject(const void* object) const;
  // Binary search: true and the index of an equal item, or false and the insertion position.
  bool Find(const std::string& text, int& index) const;
  // -1, 0 or 1, with or without case by the list's case-sensitive flag.
  int CompareStrings(const std::string& a, const std::string& b) const;

  bool Sorted() const { return sorted_; }
  // Switching on sorts the list first.
  void SetSorted(bool sorted);
  void Sort();
  bool CaseSensitive() const { return case_sensitive_; }
  // Sets the storage to n items; a size below the count keeps the count.
  void SetCapacity(int n);
  void ExchangeItems(int i, int j);

 protected:
  explicit TStringList(bool case_sensitive) : case_sensitive_(case_sensitive) {}

 private:
  void Grow();
  void QuickSort(int l, int r);

  std::vector<TStringListItem> items_;
  int capacity_ = 0;
  bool sorted_ = false;
  bool case_sensitive_ = false;
};

class TCaseSensitiveStringList : public TStringList {
 public:
  TCaseSensitiveStringList() : TStringList(true) {}
};

class TIntegerList {
 public:
  int Add(intptr_t value);
  int IndexOf(intptr_t value) const;
  int Count() const { return static_cast<int>(values_.size()); }
  // The value at index; 0 for an index out of range.
  intptr_t Get(int index) const;
  void Delete(int index);
  void Clear() { values_.clear(); }

 private:
  std::vector<intptr_t> values_;
};

}  // namespace kestrane
