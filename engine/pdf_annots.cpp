/*
 * Clears the annotation holder; Reset also drops the array and the current index.
 */
#include "engine/pdf_annots.h"

namespace kestrane {

void TPDFAnnots::Reset() {
  annots_ = nullptr;
  current_ = -1;
  ClearLists();
}

void TPDFAnnots::ClearLists() {
  first_.clear();
  second_.clear();
  tags_.clear();
}

}  // namespace kestrane
