#include "engine/pdf_page_tree.h"

#include "engine/pdf_structure.h"

namespace kestrane {

namespace {
constexpr size_t kReusableContentBytes = 500000;
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* root) : root_(root) {
  if (root_) {
    store_ = root_->Owner();
    SelectPage(1);
  }
}

TPDFPageTree::~TPDFPageTree() = default;

int TPDFPageTree::PageCount() {
  if (!root_) return 0;
  const int count = root_->GetInteger("Count", 0);
  return count < 0 ? 0 : count;
}

TPDFDictionary* TPDFPageTree::GetPage(int number) {
  if (number < 1 || number > PageCount()) return nullptr;
  auto* kids = As<TPDFArray>(root_->GetValue("Kids", true));
  if (!kids || number > kids->Count()) return nullptr;
  auto* page = As<TPDFDictionary>(Resolve(kids->GetItem(number - 1)));
  if (page && page->TypeValue() != "Page") page = nullptr;
  return page;
}

TPDFStream* TPDFPageTree::NewMarkedStream(TPDFIndRef*& reference) {
  TPDFStream* stream = store_->NewStream(std::string());
  stream->Dictionary()->SetValue("LC", store_->SharedName("vIZI"));
  int number = 0, generation = 0;
  if (store_->OnRegisterObject) store_->OnRegisterObject(nullptr, stream, number, generation);
  reference = store_->NewIndRef(number, generation);
  return stream;
}

void TPDFPageTree::SelectPage(int number) {
  if (number < 1 || number > PageCount()) number = selected_;
  if (number == 0) return;
  TPDFDictionary* page = GetPage(number);
  if (!page) return;
  selected_ = number;
  page_ = page;
  content_streams_.clear();

  TPDFObject* contents = page->GetValue("Contents", false);
  TPDFArray* array = nullptr;
  if (!contents) {
    TPDFIndRef* reference = nullptr;
    NewMarkedStream(reference);
    array = store_->NewEmptyArray();
    array->Add(reference);
    page->SetValue("Contents", array);
  } else if (contents->Kind() == TPDFKind::IndRef) {
    array = As<TPDFArray>(Resolve(contents));
    if (!array) {
      array = store_->NewEmptyArray();
      array->Add(contents);
      page->RemoveKey("Contents");
      page->SetValue("Contents", array);
    }
  } else {
    array = As<TPDFArray>(contents);
  }
  if (!array) return;

  auto* last = As<TPDFStream>(Resolve(array->GetItem(array->Count() - 1)));
  auto* marker = last ? As<TPDFName>(last->Dictionary()->GetValue("LC", false)) : nullptr;
  if (!last || !marker || marker->GetValue() != "vIZI" || last->GetRawData().size() > kReusableContentBytes) {
    TPDFIndRef* reference = nullptr;
    NewMarkedStream(reference);
    array->Add(reference);
  }
  for (int i = 0; i < array->Count(); ++i) {
    auto* stream = As<TPDFStream>(Resolve(array->GetItem(i)));
    if (!stream) {
      stream = store_->NewStream(std::string());
      int n = 0, g = 0;
      if (store_->OnRegisterObject) store_->OnRegisterObject(nullptr, stream, n, g);
      array->ReplaceItem(i, store_->NewIndRef(n, g));
    }
    content_streams_.push_back(stream);
  }
}

}  // namespace kestrane
