/*
 * Writes first-pass objects as "N G obj" text and keeps them in a vector sorted by number
 * ascending and generation descending. Search is a binary search that also yields the insertion
 * index; Add, Find and Items are built on it, and the list owns an object once Add succeeds.
 */
#include "firstpass/first_pass_object.h"

#include "engine/pdf_object.h"

namespace kestrane::firstpass {

const std::string& TFirstPassObject::DeletedMarker() {
  // Built once on first use; IsDeleted compares a marker with it by plain string equality, so a
  // marker must hold the digest bytes exactly.
  static const std::string marker = MD5String("Deleted");
  return marker;
}

std::string TFirstPassObject::WriteToString() const {
  std::string text = std::to_string(number) + " " + std::to_string(generation) + " obj\n";
  if (value) {
    value->AppendText(text, 0);
  } else {
    text += "null";
  }
  if (text.back() != '\n') text += '\n';
  text += "endobj\n";
  return text;
}

int TFirstPassObjectList::Compare(const TFirstPassObject& item, int number, int generation) {
  if (item.number != number) return item.number < number ? -1 : 1;
  if (item.generation == generation) return 0;
  // Equal numbers sort by falling generation: item (7, 3) against key (7, 0) answers -1, placing
  // generation 3 first.
  return generation < item.generation ? -1 : 1;
}

bool TFirstPassObjectList::Search(int number, int generation, int& index) const {
  int low = 0, high = Count() - 1;
  while (low <= high) {
    const int mid = low + (high - low) / 2;
    const int c = Compare(*items_[static_cast<size_t>(mid)], number, generation);
    if (c == 0) {
      index = mid;
      return true;
    }
    if (c < 0) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // On a miss low is where the key belongs: numbers 2, 4, 6 searched for 5 end with low 2.
  index = low;
  return false;
}

TFirstPassObject* TFirstPassObjectList::Add(std::unique_ptr<TFirstPassObject>& object) {
  if (!object) return nullptr;
  int index = 0;
  if (Search(object->number, object->generation, index)) return nullptr;
  // The pointer is read before the move empties object; a duplicate returns earlier and object
  // keeps ownership.
  TFirstPassObject* added = object.get();
  items_.insert(items_.begin() + index, std::move(object));
  return added;
}

TFirstPassObject* TFirstPassObjectList::Find(int number, int generation) const {
  int index = 0;
  return Search(number, generation, index) ? items_[static_cast<size_t>(index)].get() : nullptr;
}

TFirstPassObject* TFirstPassObjectList::Items(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace kestrane::firstpass
