// The annotation data of the selected page: its /Annots array and per-annotation lists that
// start empty for every page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestrane {

class TPDFArray;
class TPDFIndRef;

// A number with a byte string, one entry of the tag list.
struct TTagString {
  int32_t number = 0;
  std::string text;
};

// One entry of the per-annotation lists; nothing fills them yet.
struct TPDFAnnotRecord {
  int32_t number = 0;
  int32_t generation = 0;
};

class TPDFAnnots {
 public:
  using PageNumberCallback = std::function<int(const TPDFIndRef*)>;

  TPDFAnnots() { Reset(); }

  // No array, no current annotation, empty lists.
  void Reset();
  void ClearLists();
  // Takes the page's /Annots array (owned by the store); the lists and index stay.
  void SetAnnotsArray(TPDFArray* annots) { annots_ = annots; }

  TPDFArray* AnnotsArray() const { return annots_; }
  int CurrentIndex() const { return current_; }
  void SetCurrentIndex(int index) { current_ = index; }
  std::vector<TPDFAnnotRecord>& FirstList() { return first_; }
  std::vector<TPDFAnnotRecord>& SecondList() { return second_; }
  std::vector<TTagString>& Tags() { return tags_; }

  PageNumberCallback on_page_number;

 private:
  TPDFArray* annots_ = nullptr;
  std::vector<TPDFAnnotRecord> first_;
  std::vector<TPDFAnnotRecord> second_;
  std::vector<TTagString> tags_;
  int current_ = -1;
};

}  // namespace kestrane
