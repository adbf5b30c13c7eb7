/*
 * Finds and caches the page dictionaries of a /Pages tree and prepares the selected page for
 * painting. PageCount fills known_pages_ by one full walk, each node's share cut or padded to its
 * /Count; GetPage answers from that cache or searches the tree by counts and fills the slot.
 * SelectPage makes sure /Contents ends in a marked stream small enough to reuse and loads it into
 * the painter, whose change callback writes painted content back into that stream. Resources and
 * fonts go to the selected page or to the node it inherits them from.
 */
#include "firstpass/first_pass_page_tree.h"

#include "engine/page_entries.h"

#include <algorithm>
#include <unordered_set>

#include "engine/pdf_structure.h"

namespace kestrane::firstpass {

namespace {

// A last marked content stream with more raw data than this is not written into again; SelectPage
// appends a fresh marked stream instead.
constexpr size_t kReusableContentBytes = 500000;
// No file can hold more pages than it can hold objects.
constexpr int kMaxPages = 8388607;
// Deepest nesting of /Pages nodes followed.
constexpr int kMaxTreeDepth = 256;

int ClampedCount(const TPDFDictionary* node) {
  // A missing /Count reads as 0, and a negative or huge one is held to 0..kMaxPages so it can size
  // the cache.
  const int count = node->GetInteger("Count", 0);
  return std::clamp(count, 0, kMaxPages);
}

std::string AssertionText(const char* what, size_t length, int value, int line) {
  return "Length(FKnownPages):" + std::to_string(length) + " <> " + what + ":" + std::to_string(value) +
         " (uPDFPageTree, line " + std::to_string(line) + ")";
}

}  // namespace

TFirstPassPageTree::TFirstPassPageTree(TPDFDictionary* root, ProgressMethod progress)
    : progress_(std::move(progress)), root_(root) {
  // Every painter change is written straight into the last content stream through StoreContent.
  painter_.SetChangeCallback([this](TPDFPainter&) { StoreContent(); });
  if (root_) {
    store_ = root_->Owner();
    // Without an owning store the painter falls back to 4 decimals.
    painter_.SetPrecision(store_ ? store_->Decimals() : 4);
    SelectPage(1);
  }
}

TFirstPassPageTree::~TFirstPassPageTree() = default;

int TFirstPassPageTree::PageCount() {
  const int count = root_ ? ClampedCount(root_) : 0;
  // CollectPages sizes the cache to the root's /Count, so right after a rebuild both agree and a
  // later disagreement throws.
  if (!known_pages_.empty() && known_pages_.size() != static_cast<size_t>(count)) {
    throw EAssertionFailed(AssertionText("PageCount", known_pages_.size(), count, 331));
  }
  // With a count of 0 the cache stays empty and is walked again on each call.
  if (known_pages_.empty()) RebuildPageCache();
  return count;
}

void TFirstPassPageTree::RebuildPageCache() {
  known_pages_.clear();
  if (root_) CollectPageDicts(root_, known_pages_);
}

void TFirstPassPageTree::CollectPageDicts(TPDFDictionary* node, std::vector<TPDFDictionary*>& list) {
  if (!node) throw EPdfError("Invalid argument: PDFPages cannot be null");
  // The start node counts as visited, so a /Kids entry pointing back at it is not walked.
  std::unordered_set<const TPDFDictionary*> visited{node};
  CollectPages(node, list, visited, 0);
}

void TFirstPassPageTree::CollectPages(TPDFDictionary* node, std::vector<TPDFDictionary*>& list,
                                std::unordered_set<const TPDFDictionary*>& visited, int depth) {
  const size_t start = list.size();
  // This node's share is fixed before its kids are walked: with /Count 3 and five pages below the
  // list is cut back to three; with /Count 4 and two pages two nullptr slots are added for GetPage
  // to fill.
  const size_t wanted = std::min(start + static_cast<size_t>(ClampedCount(node)), static_cast<size_t>(kMaxPages));
  // Past kMaxTreeDepth the kids are not walked, but the node's slots are still padded by the
  // resize.
  if (auto* kids = As<TPDFArray>(node->GetValue("Kids", true)); kids && depth < kMaxTreeDepth) {
    for (int i = 0; i < kids->Count(); ++i) {
      auto* reference = As<TPDFIndRef>(kids->GetItem(i));
      auto* kid = reference ? As<TPDFDictionary>(ResolveIndRef(reference)) : nullptr;
      if (!kid) continue;
      const std::string type = kid->TypeValue();
      if (type == "Pages") {
        // Every node is walked once: a /Kids entry that leads back up the tree is skipped.
        if (visited.insert(kid).second) CollectPages(kid, list, visited, depth + 1);
      } else if (type == "Page") {
        list.push_back(kid);
      }
      // Stops once more than kMaxPages entries are collected; the final resize cuts back to this
      // node's share.
      if (list.size() > static_cast<size_t>(kMaxPages)) break;
    }
  }
  // Nested nodes have already resized their own part, so only this node's /Count is applied here.
  list.resize(wanted, nullptr);
}

TPDFDictionary* TFirstPassPageTree::PageDict(int number) {
  if (number <= 0 || number > PageCount()) return nullptr;
  // parent_ starts at the root; a tree search moves it to the /Pages node holding the page, a
  // cache hit leaves it at the root.
  parent_ = root_;
  return GetPage(number);
}

TPDFDictionary* TFirstPassPageTree::GetPage(int number) {
  if (number <= 0) return nullptr;
  // Slots padded with nullptr fall through to the tree search.
  if (static_cast<size_t>(number) <= known_pages_.size() && known_pages_[static_cast<size_t>(number) - 1]) {
    return known_pages_[static_cast<size_t>(number) - 1];
  }
  if (!root_) return nullptr;
  auto* kids = As<TPDFArray>(root_->GetValue("Kids", true));
  if (!kids) return nullptr;
  parent_ = root_;
  int counter = 0;
  std::unordered_set<const TPDFDictionary*> entered{root_};
  TPDFDictionary* page = FindPageInKids(kids, number, counter, entered, 0);
  // A found page is stored only when a cache exists; a cache shorter than the page number throws.
  if (page && !known_pages_.empty()) {
    if (known_pages_.size() < static_cast<size_t>(number)) {
      throw EAssertionFailed(AssertionText("PageNum", known_pages_.size(), number, 531));
    }
    known_pages_[static_cast<size_t>(number) - 1] = page;
  }
  return page;
}

TPDFDictionary* TFirstPassPageTree::FindPageInKids(TPDFArray* kids, int number, int& counter,
                                             std::unordered_set<const TPDFDictionary*>& entered, int depth) {
  if (depth >= kMaxTreeDepth) return nullptr;
  for (int i = 0; i < kids->Count(); ++i) {
    auto* reference = As<TPDFIndRef>(kids->GetItem(i));
    if (!reference) continue;
    auto* node = As<TPDFDictionary>(ResolveIndRef(reference));
    if (!node) continue;
    const std::string type = node->TypeValue();
    if (type == "Pages") {
      // Summed in 64 bits so /Count plus the pages counted so far cannot overflow. A node whose
      // pages all lie before the wanted one is skipped whole: looking for page 5, a node with
      // /Count 3 takes counter from 0 to 3, and a next node with /Count 4 reaches 7 and is
      // entered.
      const int64_t sum = static_cast<int64_t>(node->GetInteger("Count", 0)) + counter;
      if (sum < number) {
        counter = static_cast<int>(sum);
        continue;
      }
      // A node already entered (a /Kids entry leading back up the tree) is passed over.
      auto* inner = As<TPDFArray>(node->GetValue("Kids", true));
      // Entering records the node as parent_ of the page, and the subtree's answer is returned as
      // it is.
      if (inner && entered.insert(node).second) {
        parent_ = node;
        return FindPageInKids(inner, number, counter, entered, depth + 1);
      }
    } else if (type == "Page") {
      // counter holds the pages before this one, so page 5 matches when counter is 4.
      if (counter + 1 == number) return node;
      ++counter;
    }
  }
  return nullptr;
}

TPDFStream* TFirstPassPageTree::NewStream(bool marked, TPDFIndRef*& reference) {
  TPDFStream* stream = store_->NewStream(std::string());
  // SelectPage checks this /LC marker before it lets the painter write into a stream again.
  if (marked) stream->Dictionary()->SetValue("LC", store_->NewName(kMarker));
  int number = 0, generation = 0;
  // Number and generation come from the store's registration callback; without one both stay 0.
  if (store_->on_register_object) store_->on_register_object(nullptr, stream, number, generation);
  reference = store_->NewIndRef(number, generation);
  return stream;
}

void TFirstPassPageTree::SelectPage(int number) {
  // Also returns when no store is known, leaving the previous selection as it was.
  if (!store_ || number <= 0 || number > PageCount()) return;
  TPDFDictionary* page = PageDict(number);
  if (!page) return;
  selected_ = number;
  page_ = page;
  content_streams_.clear();

  // The factory hands PageContentsArray the reference of a new marked stream.
  TPDFArray* array = PageContentsArray(*store_, page, [this]() -> TPDFObject* {
    TPDFIndRef* reference = nullptr;
    NewStream(true, reference);
    return reference;
  });

  if (array) {
    auto* last = array->Count() > 0 ? As<TPDFStream>(Resolve(array->GetItem(array->Count() - 1))) : nullptr;
    auto* marker = last ? As<TPDFName>(last->Dictionary()->GetValue("LC", false)) : nullptr;
    // A new marked stream is appended when the last one lacks the marker, has another marker value
    // or exceeds kReusableContentBytes, so the painter never rewrites existing content.
    if (!marker || marker->GetValue() != kMarker || last->GetRawData().size() > kReusableContentBytes) {
      TPDFIndRef* reference = nullptr;
      NewStream(true, reference);
      array->Add(reference);
    }
    // Entries that do not resolve to a stream are replaced by empty unmarked streams, keeping
    // content_streams_ in step with the array.
    for (int i = 0; i < array->Count(); ++i) {
      auto* stream = As<TPDFStream>(Resolve(array->GetItem(i)));
      if (!stream) {
        TPDFIndRef* reference = nullptr;
        stream = NewStream(false, reference);
        array->ReplaceItem(i, reference);
      }
      content_streams_.push_back(stream);
    }
    painter_.SetPrecision(store_->Decimals());
    // The callback is removed during Reset so the emptied painter does not store empty content
    // over the last stream; it is restored before the old content is loaded.
    painter_.SetChangeCallback({});
    painter_.Reset();
    painter_.SetChangeCallback([this](TPDFPainter&) { StoreContent(); });
    painter_.LoadContent(content_streams_.back()->GetDecodedData());
  }
  if (on_page_selected) on_page_selected(page);
}

void TFirstPassPageTree::StoreContent() {
  if (content_streams_.empty()) return;
  // Only the last content stream is rewritten, and it is stored uncompressed.
  content_streams_.back()->StoreData(painter_.GetContent(), false);
}

TPDFDictionary* TFirstPassPageTree::SubDictionary(TPDFDictionary* holder, const std::string& key) {
  // An indirect value is followed; anything that is not a dictionary, a missing entry included, is
  // replaced by a new direct dictionary under the key.
  TPDFObject* value = holder->GetValue(key, false);
  if (value && value->Kind() == TPDFKind::IndRef) value = Resolve(value);
  if (auto* dictionary = As<TPDFDictionary>(value)) return dictionary;
  TPDFDictionary* created = store_->NewDictionary();
  if (holder->GetValue(key, false)) holder->RemoveKey(key);
  holder->SetValue(key, created);
  return created;
}

TPDFDictionary* TFirstPassPageTree::PageResources() {
  if (!page_) return nullptr;
  if (!page_->GetValue("Resources", false)) {
    // Looks the page up again to refresh parent_; a page without /Resources then uses its parent
    // node's dictionary, so additions through it reach that node's other pages too.
    GetPage(selected_);
    if (parent_ && parent_ != page_) {
      if (auto* inherited = As<TPDFDictionary>(parent_->GetValue("Resources", true))) return inherited;
    }
  }
  return SubDictionary(page_, "Resources");
}

void TFirstPassPageTree::AddFontResource(const std::string& name, const TPDFIndRef* reference) {
  TPDFDictionary* resources = PageResources();
  if (!resources || !reference) return;
  TPDFDictionary* fonts = SubDictionary(resources, "Font");
  TPDFObject* existing = fonts->GetValue(name, false);
  auto* existing_reference = As<TPDFIndRef>(existing);
  // An entry that is not a reference is left untouched, and one already naming the same number and
  // generation needs no change.
  if (existing && !existing_reference) return;
  if (existing_reference && existing_reference->RefNumber() == reference->RefNumber() &&
      existing_reference->RefGeneration() == reference->RefGeneration()) {
    return;
  }
  if (existing) fonts->RemoveKey(name);
  // A new reference is made from the font's number and generation instead of storing the caller's
  // object.
  fonts->SetValue(name, store_->NewIndRef(reference->RefNumber(), reference->RefGeneration()));
}

void TFirstPassPageTree::CompressPageContent() {
  for (TPDFStream* stream : content_streams_) {
    TPDFObject* filter = stream->Dictionary()->GetValue("Filter", false);
    if (filter) {
      const std::string text = filter->ToText();
      // Only a single /FlateDecode filter, in either written form, counts as compressed; other
      // filters are decoded and the data stored again with compression.
      if (text == "/FlateDecode" || text == "[ /FlateDecode ]") continue;
    }
    std::string data = stream->GetDecodedData();
    // Data whose filters cannot be undone is left as it is rather than lost.
    if (filter && data.empty() && !stream->GetRawData().empty()) continue;
    stream->StoreData(data, true);
  }
}

}  // namespace kestrane::firstpass
