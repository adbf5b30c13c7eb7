// Indirect objects of the first-pass document and their list, kept sorted by object number
// ascending and, for equal numbers, by generation descending. Separate from the engine's
// indirect objects because this list stays sorted and each object carries a deletion marker.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "codecs/md5_digest.h"

namespace kestrane {
class TPDFObject;
}

namespace kestrane::firstpass {

class TFirstPassObject {
 public:
  // The digest that marks an object deleted: MD5 of "Deleted".
  static const std::string& DeletedMarker();

  // "N G obj", the value's text, "endobj"; a missing value is written as null.
  std::string WriteToString() const;
  bool IsDeleted() const { return deletion_marker == DeletedMarker(); }
  void MarkDeleted() { deletion_marker = DeletedMarker(); }

  int number = 0;
  int generation = 0;
  bool parsed = true;
  TPDFObject* value = nullptr;      // owned by the document's store
  std::string source_text;          // the text of an object that is not parsed
  bool compressed = false;          // member of an object stream
  int object_stream_number = 0;
  int object_stream_index = 0;
  std::string deletion_marker = MD5String("");  // 16 digest bytes
};

class TFirstPassObjectList {
 public:
  // Binary search: true and the match's index, or false and the insertion index.
  bool Search(int number, int generation, int& index) const;
  // Negative when the item sorts before the key.
  static int Compare(const TFirstPassObject& item, int number, int generation);
  // Inserts the object at its search position and takes it over; when its number and
  // generation are already present nothing is inserted, `object` keeps it and the answer is
  // nullptr.
  TFirstPassObject* Add(std::unique_ptr<TFirstPassObject>& object);
  TFirstPassObject* Find(int number, int generation) const;
  int Count() const { return static_cast<int>(items_.size()); }
  TFirstPassObject* Items(int index) const;
  int HighestNumber() const { return items_.empty() ? 0 : items_.back()->number; }
  int NextNumber() const { return HighestNumber() + 1; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TFirstPassObject>> items_;
};

}  // namespace kestrane::firstpass
