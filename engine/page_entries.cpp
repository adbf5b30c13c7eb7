/*
 * Two helpers that edit a page's /Contents and a document-information entry through the store,
 * changing values in place where the kind allows and otherwise building new ones.
 */
#include "engine/page_entries.h"

#include "engine/pdf_structure.h"

namespace kestrane {

TPDFArray* PageContentsArray(TPDFStructure& store, TPDFDictionary* page,
                             const std::function<TPDFObject*()>& new_marked_stream) {
  TPDFObject* contents = page->GetValue("Contents", false);
  if (!contents) {
    TPDFArray* array = store.NewEmptyArray();
    array->Add(new_marked_stream());
    page->SetValue("Contents", array);
    return array;
  }
  // A direct value is returned only when it is already an array; a reference is resolved first.
  if (contents->Kind() != TPDFKind::IndRef) return As<TPDFArray>(contents);
  if (auto* array = As<TPDFArray>(Resolve(contents))) return array;
  TPDFArray* array = store.NewEmptyArray();
  array->Add(contents);
  // RemoveKey offers nothing to the store, so the reference now held by the array stays alive.
  page->RemoveKey("Contents");
  page->SetValue("Contents", array);
  return array;
}

void StoreInfoEntry(TPDFStructure& store, TPDFDictionary* info, const std::string& key, const std::string& text) {
  if (text.empty()) {
    info->RemoveKey(key);
    return;
  }
  TPDFObject* value = info->GetValue(key, true);
  if (auto* string = As<TPDFString>(value)) {
    string->SetValue(text);
    return;
  }
  if (auto* stream = As<TPDFStream>(value)) stream->StoreData(std::string(), false);
  info->SetValue(key, store.NewString(text, TPDFString::kLiteral));
}

}  // namespace kestrane
