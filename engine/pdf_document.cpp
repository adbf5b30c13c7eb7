#include "engine/blank_document.h"
#include "engine/page_entries.h"
#include "engine/pdf_document.h"


#include "engine/pdf_doc_encoding.h"
#include "engine/pdf_page_tree.h"
#include "platform/clock_random.h"
#include "platform/md5.h"

namespace kestrane {

TPDFDocument::TPDFDocument() {
  store_ = std::make_unique<TPDFStructure>();
  store_->on_resolve_reference = [this](const TPDFIndRef*, int number, int generation) {
    return ResolveReference(number, generation);
  };
  store_->on_register_object = [this](TPDFObject*, TPDFObject* object, int& number, int& generation) {
    RegisterObject(object, number, generation);
  };
  Clear();
}

TPDFDocument::~TPDFDocument() {
  page_tree_.reset();
  images.clear();
  fonts.clear();
  objects_.clear();
  store_.reset();
}

void TPDFDocument::Clear() {
  page_tree_.reset();
  images.clear();
  fonts.clear();
  transparencies.clear();
  objects_.clear();
  by_number_.Clear();
  highest_number_ = 0;
  store_->Reset();
  trailer_ = store_->NewDictionary();
  source_text.clear();
  xref_entries.clear();
  section_offsets.clear();
  page_tree_ = std::make_unique<TPDFPageTree>(nullptr);
  working_password.clear();
  encryption = TPDFEncryptionRecord();
  linearized = false;
}

void TPDFDocument::IndexObject(TPDFIndObj* object) {
  by_number_.Set(object->number, object);
  if (object->number > highest_number_) highest_number_ = object->number;
}

TPDFIndObj* TPDFDocument::AddObject(TPDFObject* object) {
  if (!As<TPDFNumeric>(trailer_->GetValue("Size", false))) trailer_->SetValue("Size", store_->NewNumeric(1));
  const int number = highest_number_ + 1;
  auto entry = std::make_unique<TPDFIndObj>(this);
  entry->number = number;
  entry->generation = 0;
  entry->value = object;
  entry->parsed = true;
  // In a document that is encrypted under a key it knows, a new object holds its strings and
  // streams in plain, like an object decrypted after loading: the writer encrypts it.
  entry->held_decrypted = EncryptedUnderKnownKey();
  if (object) object->SetIndirect(number, 0);
  TPDFIndObj* result = entry.get();
  objects_.push_back(std::move(entry));
  IndexObject(result);
  trailer_->SetValue("Size", store_->NewNumeric(number + 1));
  return result;
}

bool TPDFDocument::EncryptedUnderKnownKey() const {
  // The state as last analysed: analysing it here would fix it before /Encrypt is set.
  const TPDFEncryptionRecord& e = encryption;
  return e.analysed && e.present && e.version != 0 && !e.file_key.empty();
}

TPDFIndRef* TPDFDocument::AddObjectRef(TPDFObject* object) {
  TPDFIndObj* entry = AddObject(object);
  return store_->NewIndRef(entry->number, entry->generation);
}

void TPDFDocument::RegisterObject(TPDFObject* object, int& number, int& generation) {
  TPDFIndObj* entry = AddObject(object);
  number = entry->number;
  generation = entry->generation;
}

TPDFIndObj* TPDFDocument::FindObjectByNumber(int number) const {
  return by_number_.Find(number);
}

TPDFIndObj* TPDFDocument::FindObject(int number, int generation) const {
  TPDFIndObj* object = FindObjectByNumber(number);
  return object && object->generation == generation ? object : nullptr;
}

TPDFObject* TPDFDocument::ResolveReference(int number, int generation) {
  TPDFIndObj* object = FindObject(number, generation);
  return object ? object->Value() : nullptr;
}

namespace {
TPDFDictionary* DictionaryEntry(TPDFDocument& document, TPDFDictionary* holder, const std::string& key) {
  if (auto* existing = As<TPDFDictionary>(holder->GetValue(key, true))) return existing;
  TPDFDictionary* created = document.Store().NewDictionary();
  holder->SetValue(key, document.AddObjectRef(created));
  return created;
}
}  // namespace

TPDFDictionary* TPDFDocument::RootDictionary() { return DictionaryEntry(*this, trailer_, "Root"); }
TPDFDictionary* TPDFDocument::InfoDictionary() { return DictionaryEntry(*this, trailer_, "Info"); }

TPDFDictionary* TPDFDocument::PagesDictionary() {
  return As<TPDFDictionary>(RootDictionary()->GetValue("Pages", true));
}

int TPDFDocument::PageCount() { return page_tree_ ? page_tree_->PageCount() : 0; }

void TPDFDocument::RebuildPageTree() {
  page_tree_.reset();
  page_tree_ = std::make_unique<TPDFPageTree>(PagesDictionary());
  page_tree_->on_page_number = [this](const TPDFIndRef* reference) { return FindPageNumber(reference); };
  page_tree_->on_decrypt_page = [this](int number, int generation) { DecryptObjectTree(number, generation); };
  // A saved painter state names its font by 1-based position in the document's font list.
  page_tree_->Painter().SetFontTable(
      [this](const TPDFFont* font) {
        for (size_t i = 0; i < fonts.size(); ++i)
          if (fonts[i].get() == font) return static_cast<int>(i) + 1;
        return 0;
      },
      [this](int index) { return GetFont(index - 1); });
  // The tree selected page 1 before it could decrypt it: with the document's key known, the
  // page (and what it refers to) is decrypted and selected again, so that the painter starts
  // from its plain content.
  if (EncryptedUnderKnownKey()) {
    page_tree_->DecryptPage();
    page_tree_->SelectPage(1);
  }
}

int TPDFDocument::NewDocument() {
  Clear();
  version_ = "1.4";
  BuildBlankDocument(*store_, trailer_, [this](TPDFObject* object) { AddObject(object); });
  RebuildPageTree();
  return 1;
}

TPDFArray* TPDFDocument::DocumentID() { return EnsureDocumentID(*store_, trailer_); }

void TPDFDocument::SetInfo(const std::string& key, const std::string& text) {
  if (EncryptionState() != 0) return;
  StoreInfoEntry(*store_, InfoDictionary(), key, text);
}

void TPDFDocument::SetInfoWide(const std::string& key, const std::u16string& text) {
  SetInfo(key, WideToPdfTextString(text));
}

void TPDFDocument::SetVersionText(const std::string& text) {
  version_ = text;
  version_set_ = true;
}

namespace {
// The digits either side of the point of a "d.d" version joined as a number; 0 otherwise.
int VersionNumber(const std::string& text) {
  if (text.size() < 3) return 0;
  if (text[0] < '0' || text[0] > '9' || text[2] < '0' || text[2] > '9') return 0;
  return (text[0] - '0') * 10 + (text[2] - '0');
}
}  // namespace

void TPDFDocument::SetVersion(const std::string& text) {
  if (text.size() != 3 || text[1] != '.') return;
  const int wanted = VersionNumber(text);
  if (wanted > 0 && VersionNumber(version_) < wanted) SetVersionText(text);
}

}  // namespace kestrane
