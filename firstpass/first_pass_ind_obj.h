// Indirect objects of the first-pass document and their list, kept sorted by object number
// ascending and, for equal numbers, by generation descending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "firstpass/first_pass_md5.h"

namespace kestrane {
class TPDFObject;
}

namespace kestrane::firstpass {

class TPDFIndObj {
 public:
  // The digest that marks an object deleted: MD5 of "Deleted".
  static const TMD5Digest& DeletedMarker();

  // "N G obj", the value's text, "endobj"; a missing value is written as null.
  std::string WriteToString() const;
  bool IsDeleted() const { return MD5DigestsEqual(deletion_marker, DeletedMarker()); }
  void MarkDeleted() { deletion_marker = DeletedMarker(); }

  int number = 0;
  int generation = 0;
  bool parsed = true;
  TPDFObject* value = nullptr;      // owned by the document's store
  std::string source_text;          // the text of an object that is not parsed
  bool compressed = false;          // member of an object stream
  int object_stream_number = 0;
  int object_stream_index = 0;
  TMD5Digest deletion_marker = MD5String("");
};

class TPDFIndObjList {
 public:
  // Binary search: true and the match's index, or false and the insertion index.
  bool Search(int number, int generation, int& index) const;
  // Negative when the item sorts before the key.
  static int Compare(const TPDFIndObj& item, int number, int generation);
  // Inserts the object at its search position and takes it over; when its number and
  // generation are already present nothing is inserted, `object` keeps it and the answer is
  // nullptr.
  TPDFIndObj* Add(std::unique_ptr<TPDFIndObj>& object);
  TPDFIndObj* Find(int number, int generation) const;
  int Count() const { return static_cast<int>(items_.size()); }
  TPDFIndObj* Items(int index) const;
  int HighestNumber() const { return items_.empty() ? 0 : items_.back()->number; }
  int NextNumber() const { return HighestNumber() + 1; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TPDFIndObj>> items_;
};

}  // namespace kestrane::firstpass
