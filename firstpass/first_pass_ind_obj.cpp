/*
 * Writes indirect objects as text and keeps them in a vector ordered by number ascending and
 * generation descending, so one binary search gives both lookups and insertion points. Add, Find
 * and Items all go through Search, and the list owns an object once Add succeeds.
 */
#include "firstpass/first_pass_ind_obj.h"

#include "engine/pdf_object.h"

namespace kestrane::firstpass {

const TMD5Digest& TPDFIndObj::DeletedMarker() {
  // Built once on first use; MarkDeleted copies this digest into an object and IsDeleted compares
  // against it.
  static const TMD5Digest marker = MD5String("Deleted");
  return marker;
}

std::string TPDFIndObj::WriteToString() const {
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

int TPDFIndObjList::Compare(const TPDFIndObj& item, int number, int generation) {
  if (item.number != number) return item.number < number ? -1 : 1;
  if (item.generation == generation) return 0;
  // Equal numbers sort by falling generation: item (5, 2) against key (5, 1) answers -1, so
  // generation 2 comes first.
  return generation < item.generation ? -1 : 1;
}

bool TPDFIndObjList::Search(int number, int generation, int& index) const {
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
  // On a miss low is the insertion point: numbers 1, 3, 5 searched for 4 end with low 2.
  index = low;
  return false;
}

TPDFIndObj* TPDFIndObjList::Add(std::unique_ptr<TPDFIndObj>& object) {
  if (!object) return nullptr;
  int index = 0;
  if (Search(object->number, object->generation, index)) return nullptr;
  // The pointer is read before the move empties object; on a duplicate the move never happens.
  TPDFIndObj* added = object.get();
  items_.insert(items_.begin() + index, std::move(object));
  return added;
}

TPDFIndObj* TPDFIndObjList::Find(int number, int generation) const {
  int index = 0;
  return Search(number, generation, index) ? items_[static_cast<size_t>(index)].get() : nullptr;
}

TPDFIndObj* TPDFIndObjList::Items(int index) const {
  return index >= 0 && index < Count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

}  // namespace kestrane::firstpass
