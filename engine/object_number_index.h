// The indirect objects of a document by object number: a table indexed by number while the
// numbers stay within a few times the count (as in every file a writer makes), a hash map for
// numbers far beyond it (a hostile file may number one object 2,000,000,000).
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kestrane {

class TPDFIndObj;

class TObjectNumberIndex {
 public:
  // nullptr when no object has the number.
  TPDFIndObj* Find(int number) const;
  // Makes object the one with its number, replacing any other.
  void Set(int number, TPDFIndObj* object);
  // Forgets the number when object is the one it finds.
  void Erase(int number, const TPDFIndObj* object);
  void Clear();

 private:
  // Whether the table may grow to hold the number.
  bool FitsTable(int number) const;

  std::vector<TPDFIndObj*> table_;               // by number; nullptr where none
  std::unordered_map<int, TPDFIndObj*> far_;     // numbers the table does not reach
  std::size_t count_ = 0;                             // numbers set since Clear
};

}  // namespace kestrane
