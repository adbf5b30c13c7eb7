/*
 * TFirstPassDocument owns a TPDFStructure store, an object table, a trailer dictionary, standard
 * fonts and a page tree. The store's callbacks send reference lookups to FindObject and number
 * every object it registers through AddObject, which also sets the trailer's /Size to one above
 * the number just added. Clear empties all of it; NewDocument fills a blank document and rebuilds
 * the page tree from /Root /Pages. Encryption is analysed on the first EncryptionState call, and
 * Info access is refused whenever encryption is present.
 */
#include "engine/blank_document.h"
#include "engine/page_entries.h"
#include "firstpass/first_pass_document.h"


#include "firstpass/info_text_encoding.h"
#include "platform/clock_random.h"

namespace kestrane::firstpass {

namespace {
constexpr const char* kStandardFonts[14] = {
    "Courier",   "Courier-Bold",    "Courier-BoldOblique", "Courier-Oblique",     "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol", "ZapfDingbats"};
}  // namespace

const char* TFirstPassDocument::StandardFontName(int index) {
  return index >= 0 && index < 14 ? kStandardFonts[index] : nullptr;
}

TFirstPassDocument::TFirstPassDocument(ProgressMethod progress) : progress_(std::move(progress)) {
  store_ = std::make_unique<TPDFStructure>();
  store_->on_resolve_reference = [this](const TPDFIndRef*, int number, int generation) {
    return ResolveReference(number, generation);
  };
  store_->on_register_object = [this](TPDFObject*, TPDFObject* object, int& number, int& generation) {
    TFirstPassObject* entry = AddObject(object);
    number = entry->number;
    generation = entry->generation;
  };
  // Clear needs store_ to exist, as it resets it and takes the new trailer from it.
  Clear();
}

TFirstPassDocument::~TFirstPassDocument() {
  // Fonts were made with store_.get(), so they and the rest go before the store.
  page_tree_.reset();
  fonts_.clear();
  objects_.Clear();
  store_.reset();
}

void TFirstPassDocument::Clear() {
  page_tree_.reset();
  fonts_.clear();
  objects_.Clear();
  // Reset comes before NewDictionary, so the new trailer belongs to the emptied store; the page
  // tree starts with no pages dictionary.
  store_->Reset();
  trailer_ = store_->NewDictionary();
  encryption_ = TFirstPassEncryption();
  page_tree_ = std::make_unique<TFirstPassPageTree>(nullptr, progress_);
}

TFirstPassObject* TFirstPassDocument::AddObject(TPDFObject* object) {
  // /Size is set after the object is numbered: an object given number 7 leaves /Size at 8; a null
  // object still takes a number.
  if (!As<TPDFNumeric>(trailer_->GetValue("Size", false))) trailer_->SetValue("Size", store_->NewNumeric(1));
  auto entry = std::make_unique<TFirstPassObject>();
  entry->number = objects_.NextNumber();
  entry->generation = 0;
  entry->value = object;
  entry->parsed = true;
  if (object) object->SetIndirect(entry->number, 0);
  TFirstPassObject* added = objects_.Add(entry);
  trailer_->SetValue("Size", store_->NewNumeric(added->number + 1));
  return added;
}

TPDFIndRef* TFirstPassDocument::AddObjectRef(TPDFObject* object) {
  TFirstPassObject* entry = AddObject(object);
  return store_->NewIndRef(entry->number, entry->generation);
}

bool TFirstPassDocument::InsertObject(std::unique_ptr<TFirstPassObject>& object) { return objects_.Add(object) != nullptr; }

TPDFObject* TFirstPassDocument::ResolveReference(int number, int generation) {
  TFirstPassObject* object = FindObject(number, generation);
  return object ? object->value : nullptr;
}

TPDFDictionary* TFirstPassDocument::DictionaryEntry(TPDFDictionary* holder, const std::string& key) {
  // A key that holds no dictionary, missing or of another type, is replaced by a new dictionary
  // registered as an indirect object.
  if (auto* existing = As<TPDFDictionary>(holder->GetValue(key, true))) return existing;
  TPDFDictionary* created = store_->NewDictionary();
  holder->SetValue(key, AddObjectRef(created));
  return created;
}

TPDFDictionary* TFirstPassDocument::RootDictionary() { return DictionaryEntry(trailer_, "Root"); }
TPDFDictionary* TFirstPassDocument::InfoDictionary() { return DictionaryEntry(trailer_, "Info"); }

TPDFDictionary* TFirstPassDocument::PagesDictionary() {
  return As<TPDFDictionary>(RootDictionary()->GetValue("Pages", true));
}

int TFirstPassDocument::PageCount() { return page_tree_ ? page_tree_->PageCount() : 0; }

void TFirstPassDocument::RebuildPageTree() {
  page_tree_.reset();
  page_tree_ = std::make_unique<TFirstPassPageTree>(PagesDictionary(), progress_);
}

int TFirstPassDocument::NewDocument() {
  Clear();
  version_ = "1.4";
  BuildBlankDocument(*store_, trailer_, [this](TPDFObject* object) { AddObject(object); });
  RebuildPageTree();
  return 1;
}

TPDFArray* TFirstPassDocument::DocumentID() { return EnsureDocumentID(*store_, trailer_); }

void TFirstPassDocument::ReadEncryption() {
  encryption_ = TFirstPassEncryption();
  encryption_.analysed = true;
  TPDFObject* entry = trailer_->GetValue("Encrypt", false);
  // present comes from the raw entry, then is cleared when it does not resolve to a dictionary.
  encryption_.present = entry != nullptr;
  auto* dictionary = As<TPDFDictionary>(Resolve(entry));
  if (!dictionary) {
    encryption_.present = false;
    return;
  }
  auto* filter = As<TPDFName>(dictionary->GetValue("Filter", true));
  const int v = dictionary->GetInteger("V", 0);
  const int r = dictionary->GetInteger("R", 0);
  const int length = dictionary->GetInteger("Length", 0);
  auto text = [dictionary](const char* key) {
    auto* string = As<TPDFString>(dictionary->GetValue(key, true));
    return string ? string->GetValue() : std::string();
  };
  if (!filter || filter->GetValue() != "Standard") return;
  int bits = 0;
  // V 1 gives 40 bits and V 2 its /Length (V 2, R 3, /Length 128 gives 128); V 4 with R 4 gives
  // 128. Any other pair, or a filter other than Standard, leaves version 0.
  if ((v == 1 || v == 2) && (r == 2 || r == 3)) {
    bits = v == 2 ? length : 40;
  } else if (v == 4 && r == 4) {
    bits = 128;
  } else {
    return;
  }
  encryption_.key_bits = bits;
  encryption_.version = v;
  encryption_.revision = r;
  encryption_.owner_entry = text("O");
  encryption_.user_entry = text("U");
  encryption_.permissions = dictionary->GetInteger("P", 0);
}

int TFirstPassDocument::EncryptionState() {
  if (!encryption_.analysed) ReadEncryption();
  if (!encryption_.present) return 0;
  // 0: no encryption; 1: a recognised Standard handler; 2: an /Encrypt dictionary not recognised.
  return encryption_.version != 0 ? 1 : 2;
}

std::string TFirstPassDocument::GetInfo(const std::string& key) {
  // No password is ever accepted by this document, so an encrypted /Info stays unread.
  if (EncryptionState() != 0) return {};
  // InfoDictionary adds an empty /Info object when there is none, so a read can grow the document.
  TPDFObject* value = InfoDictionary()->GetValue(key, true);
  if (auto* string = As<TPDFString>(value)) return PdfTextStringToAnsi(string->GetValue());
  if (auto* stream = As<TPDFStream>(value)) return PdfTextStringToAnsi(stream->GetDecodedData());
  return {};
}

void TFirstPassDocument::SetInfo(const std::string& key, const std::string& text) {
  if (EncryptionState() != 0) return;
  StoreInfoEntry(*store_, InfoDictionary(), key, AnsiToPdfTextString(text));
}

TPDFFont* TFirstPassDocument::AddStandardFont(int index, const std::string& resource_name) {
  const char* base_font = StandardFontName(index);
  if (!base_font) return nullptr;
  auto font = std::make_unique<TPDFFont>(store_.get(), resource_name);
  font->SetStandardFont(base_font, index + 1);
  // The font lives in fonts_ until Clear or destruction; the answered pointer stays valid while it
  // does.
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

TPDFFont* TFirstPassDocument::GetFont(int index) const {
  return index >= 0 && index < FontCount() ? fonts_[static_cast<size_t>(index)].get() : nullptr;
}

bool TFirstPassDocument::OwnsFont(const TPDFFont* font) const {
  for (const auto& owned : fonts_) {
    if (owned.get() == font) return true;
  }
  return false;
}

bool TFirstPassDocument::CompressContent() {
  const int count = PageCount();
  for (int i = 1; i <= count; ++i) {
    page_tree_->SelectPage(i);
    // A page is compressed only when the selection reached it.
    if (page_tree_->SelectedPageNumber() == i) page_tree_->CompressPageContent();
    // Percent in 64 bits, so i * 100 cannot overflow; with no pages the loop and its division
    // never run.
    if (progress_) progress_(static_cast<int>(static_cast<int64_t>(i) * 100 / count));
  }
  return true;
}

}  // namespace kestrane::firstpass
