/*
 * Finds pages in a PDF page tree and keeps the selected page's content, size and resources in step
 * with a painter. A page is found directly when the root's Kids count equals the page count.
 * Otherwise the walk goes through nested Pages nodes, skipping whole subtrees by their Count, with
 * a visited set and a depth limit against loops; found pages are cached by number. SelectPage sets
 * page_ and the content streams that the size, resource and content methods work on. Painter edits
 * are written back to the last content stream through the change callback, and inserting pages
 * updates Count up the parent chain and shifts the cache.
 */
#include "engine/pdf_page_tree.h"

#include "engine/page_entries.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "engine/pdf_structure.h"
#include "engine/pdf_transparency.h"

namespace kestrane {

namespace {

// Filters whose encoding the engine can undo.
bool IsDecodableFilter(const std::string& name) {
  // Fl and A85 are accepted as short forms next to the full names; any other filter makes a
  // content stream count as undecodable.
  return name == "FlateDecode" || name == "Fl" || name == "ASCII85Decode" || name == "A85" || name == "LZWDecode";
}

// A /Filter that is the name FlateDecode or an array holding just that name.
bool IsPlainFlate(TPDFObject* filter) {
  // A bare name or a one-item array both count, so CompressPageContent skips streams already
  // stored with Flate alone.
  if (auto* name = As<TPDFName>(filter)) return name->GetValue() == "FlateDecode";
  auto* array = As<TPDFArray>(filter);
  if (!array || array->Count() != 1) return false;
  auto* name = As<TPDFName>(array->GetItem(0));
  return name && name->GetValue() == "FlateDecode";
}

double NumberAt(TPDFArray* array, int index) {
  // An entry that is not a number, directly or after resolving, reads as 0.
  auto* number = As<TPDFNumeric>(Resolve(array->GetItem(index)));
  return number ? number->GetValue() : 0.0;
}

}  // namespace

bool DecodeContentStream(const TPDFStream& stream, std::string& decoded) {
  // Cleared first so a false return never leaves data from an earlier call.
  decoded.clear();
  TPDFDictionary* dictionary = stream.Dictionary();
  TPDFObject* filter = dictionary ? dictionary->GetValue("Filter", true) : nullptr;
  if (!filter) {
    decoded = stream.GetRawData();
    return true;
  }
  // Every filter must be decodable before any decoding is tried; one unknown filter in an array
  // refuses the whole stream.
  if (auto* name = As<TPDFName>(filter)) {
    if (!IsDecodableFilter(name->GetValue())) return false;
  } else if (auto* array = As<TPDFArray>(filter)) {
    for (int i = 0; i < array->Count(); ++i) {
      auto* item = As<TPDFName>(array->GetItem(i));
      if (!item || !IsDecodableFilter(item->GetValue())) return false;
    }
  } else {
    // A Filter that is neither a name nor an array is refused.
    return false;
  }
  decoded = stream.GetDecodedData();
  // Encoded data never decodes to nothing: an empty result means a filter failed.
  return !decoded.empty() || stream.GetRawData().empty();
}

TPDFPageTree::TPDFPageTree(TPDFDictionary* root)
    : root_(root), painter_(std::make_unique<TPDFPainter>()), annots_(std::make_unique<TPDFAnnots>()) {
  painter_->SetChangeCallback([this](TPDFPainter&) { StoreContent(); });
  annots_->on_page_number = [this](const TPDFIndRef* reference) { return PageNumberOf(reference); };
  // With a root, page 1 is selected at once; without a store the precision falls back to 4
  // decimals.
  if (root_) {
    store_ = root_->Owner();
    painter_->SetPrecision(store_ ? store_->Decimals() : 4);
    SelectPage(1);
  } else {
    painter_->SetPrecision(4);
  }
}

TPDFPageTree::~TPDFPageTree() = default;

int TPDFPageTree::PageCount() {
  if (!root_) return 0;
  // A negative Count is treated as 0.
  const int count = std::max(root_->GetInteger("Count", 0), 0);
  // Cached pages beyond a count that went down are dropped; the cache never grows with the
  // count itself, only with pages actually located.
  if (count < last_count_)
    for (auto it = known_pages_.begin(); it != known_pages_.end();)
      it = it->first > count ? known_pages_.erase(it) : std::next(it);
  last_count_ = count;
  return count;
}

// Walks the kids in order. A Pages node whose Count leaves the target beyond it is skipped by
// adding that Count to counter. For page 7 with kids [Pages Count 5, Pages Count 4], the first sum
// 5 < 7 sets counter to 5; the second sum 9 >= 7 descends with counter 5, and the second Page
// there is page 7.
TPDFDictionary* TPDFPageTree::FindPageInKids(TPDFArray* kids, int number, int& counter, Visited& visited,
                                             int depth) {
  if (depth > kMaxTreeDepth) return nullptr;
  for (int i = 0; i < kids->Count(); ++i) {
    auto* reference = As<TPDFIndRef>(kids->GetItem(i));
    if (!reference) continue;
    // Records the reference of each kid examined; DecryptPage passes on the last one recorded.
    located_number_ = reference->RefNumber();
    located_generation_ = reference->RefGeneration();
    auto* node = As<TPDFDictionary>(ResolveIndRef(reference));
    if (!node) continue;
    const std::string type = node->TypeValue();
    if (type == "Pages") {
      if (!visited.insert(node).second) continue;  // a node met before: a loop in the tree
      auto* count = As<TPDFNumeric>(node->GetValue("Count", true));
      // Summing in 64 bits keeps counter plus a large Count from overflowing. Only the low side
      // needs clamping, because sum is below number whenever it is stored.
      const int64_t sum = static_cast<int64_t>(count ? count->GetInteger() : 0) + counter;
      if (sum < number) {
        counter = static_cast<int>(std::max<int64_t>(sum, INT32_MIN));
        continue;
      }
      // Once the subtree holding the target is entered, its result is final and later siblings are
      // not tried. A Pages node without Kids falls through to the next sibling.
      if (auto* sub = As<TPDFArray>(node->GetValue("Kids", true))) {
        parent_ = node;
        return FindPageInKids(sub, number, counter, visited, depth + 1);
      }
    } else if (type == "Page") {
      if (counter + 1 == number) return node;
      ++counter;
    }
  }
  return nullptr;
}

TPDFDictionary* TPDFPageTree::GetPage(int number) {
  const int count = PageCount();
  if (number < 1 || number > count) return nullptr;
  // Reset to the root so that a direct hit in a flat tree leaves the root as parent.
  parent_ = root_;
  auto* kids = As<TPDFArray>(root_->GetValue("Kids", true));
  if (!kids) return nullptr;
  TPDFDictionary* page = nullptr;
  // A flat tree is assumed when Kids holds exactly Count items: the page is item number-1. It is
  // used only if it resolves to a Page dictionary; otherwise the full walk runs.
  if (kids->Count() == count) {
    TPDFObject* item = kids->GetItem(number - 1);
    if (auto* reference = As<TPDFIndRef>(item)) {
      located_number_ = reference->RefNumber();
      located_generation_ = reference->RefGeneration();
    }
    auto* candidate = As<TPDFDictionary>(Resolve(item));
    if (candidate && candidate->TypeValue() == "Page") page = candidate;
  }
  if (!page) {
    // Seeded with the root so that a kid pointing back at the root is skipped.
    Visited visited{root_};
    int counter = 0;
    page = FindPageInKids(kids, number, counter, visited, 0);
  }
  if (page) known_pages_[number] = page;
  return page;
}

TPDFIndRef* TPDFPageTree::Register(TPDFObject* object) {
  // Without the store's registration callback no reference exists, and callers place the object
  // itself instead.
  if (!store_->on_register_object) return nullptr;
  int number = 0, generation = 0;
  store_->on_register_object(nullptr, object, number, generation);
  return store_->NewIndRef(number, generation);
}

TPDFStream* TPDFPageTree::NewMarkedStream(TPDFIndRef*& reference) {
  TPDFStream* stream = store_->NewStream(std::string());
  // The LC marker is what SelectPage checks before it continues writing into an existing last
  // stream.
  stream->Dictionary()->SetValue("LC", store_->SharedName("vIZI"));
  reference = Register(stream);
  return stream;
}

void TPDFPageTree::SelectPage(int number) {
  width_valid_ = false;
  height_valid_ = false;
  // An out-of-range number falls back to the current selection; with none made yet (selected_ 0)
  // nothing changes apart from the cleared size caches.
  if (number < 1 || number > PageCount()) number = selected_;
  if (number == 0) return;
  auto cached = known_pages_.find(number);
  TPDFDictionary* page = cached != known_pages_.end() ? cached->second : GetPage(number);
  if (!page) return;
  selected_ = number;
  page_ = page;
  content_streams_.clear();

  TPDFObject* resolved_annots = page->GetValue("Annots", true);
  if (auto* annots = As<TPDFArray>(resolved_annots))
    annots_->SetAnnotsArray(annots);
  else
    annots_->Reset();

  // The factory yields a registered marked stream's reference, or the stream itself when
  // registration is unavailable.
  TPDFArray* array = PageContentsArray(*store_, page, [this]() -> TPDFObject* {
    TPDFIndRef* reference = nullptr;
    TPDFStream* stream = NewMarkedStream(reference);
    return reference ? static_cast<TPDFObject*>(reference) : stream;
  });
  if (!array) return;

  // The last stream is continued only when it is the engine's own, small enough, and its data
  // can be read back; otherwise a new marked stream is appended so nothing is overwritten.
  auto* last = array->Count() > 0 ? As<TPDFStream>(Resolve(array->GetItem(array->Count() - 1))) : nullptr;
  auto* marker = last ? As<TPDFName>(last->Dictionary()->GetValue("LC", false)) : nullptr;
  std::string decoded;
  if (!last || !marker || marker->GetValue() != "vIZI" || last->GetRawData().size() > kReusableContentBytes ||
      !DecodeContentStream(*last, decoded)) {
    TPDFIndRef* reference = nullptr;
    TPDFStream* stream = NewMarkedStream(reference);
    array->Add(reference ? static_cast<TPDFObject*>(reference) : stream);
    decoded.clear();
  }
  // Any entry that does not resolve to a stream is replaced by a new empty stream, so
  // content_streams_ matches the array entry for entry.
  for (int i = 0; i < array->Count(); ++i) {
    auto* stream = As<TPDFStream>(Resolve(array->GetItem(i)));
    if (!stream) {
      stream = store_->NewStream(std::string());
      TPDFIndRef* reference = Register(stream);
      array->ReplaceItem(i, reference ? static_cast<TPDFObject*>(reference) : stream);
    }
    content_streams_.push_back(stream);
  }

  painter_->SetPrecision(store_->Decimals());
  // The callback is dropped during Reset so that Reset cannot run StoreContent, and it is restored
  // before loading.
  painter_->SetChangeCallback(nullptr);
  painter_->Reset();
  painter_->SetChangeCallback([this](TPDFPainter&) { StoreContent(); });
  // The painter loads only the last stream's decoded data, which is empty when a new stream was
  // just appended; earlier streams are never rewritten.
  painter_->LoadContent(decoded);
  content_count_ = static_cast<int>(content_streams_.size());
}

void TPDFPageTree::StoreContent() {
  // Writes nothing until a selection has filled content_streams_ and set content_count_ to match.
  if (content_count_ <= 0 || static_cast<size_t>(content_count_) > content_streams_.size()) return;
  content_streams_.back()->StoreData(painter_->GetContent(), false);
}

// ---- page size ----

void TPDFPageTree::ReadDefaultPageSize(double& width, double& height) {
  // Without a root MediaBox the default is 612 by 792 points. A root box [0 0 595 842] gives 595
  // by 842, the absolute differences of the corner coordinates.
  width = 612;
  height = 792;
  if (!root_) return;
  if (auto* box = As<TPDFArray>(root_->GetValue("MediaBox", false))) {
    width = std::fabs(NumberAt(box, 2) - NumberAt(box, 0));
    height = std::fabs(NumberAt(box, 3) - NumberAt(box, 1));
  }
  default_width_ = width;
  default_height_ = height;
}

// low and high are MediaBox indexes: 0 and 2 for the width, 1 and 3 for the height. The page and
// then its Parent chain are searched for an inherited MediaBox, and the visited set stops loops.
double TPDFPageTree::PageExtent(int low, int high, bool width) {
  if (!page_) {
    double w = 0, h = 0;
    ReadDefaultPageSize(w, h);
    return width ? w : h;
  }
  Visited visited;
  for (TPDFDictionary* node = page_; node && visited.insert(node).second;
       node = As<TPDFDictionary>(node->GetValue("Parent", true))) {
    if (auto* box = As<TPDFArray>(node->GetValue("MediaBox", true)))
      return std::fabs(NumberAt(box, high) - NumberAt(box, low));
  }
  double w = 0, h = 0;
  ReadDefaultPageSize(w, h);
  // When no box is found anywhere, the default size is written onto the page so later reads find
  // it directly.
  page_->DeleteKey("MediaBox");
  page_->SetValue("MediaBox", store_->NewNumberArray({0, 0, w, h}));
  return width ? w : h;
}

double TPDFPageTree::PageWidth() {
  if (width_valid_) return cached_width_;
  cached_width_ = PageExtent(0, 2, true);
  // Cached only while a page is selected, so without a page the default is read again on every
  // call.
  width_valid_ = page_ != nullptr;
  return cached_width_;
}

double TPDFPageTree::PageHeight() {
  if (height_valid_) return cached_height_;
  cached_height_ = PageExtent(1, 3, false);
  height_valid_ = page_ != nullptr;
  return cached_height_;
}

void TPDFPageTree::WriteSize(double width, double height) {
  // Both boxes are replaced with a box anchored at 0,0; any earlier offset is lost.
  page_->DeleteKey("MediaBox");
  page_->DeleteKey("CropBox");
  page_->SetValue("MediaBox", store_->NewNumberArray({0, 0, width, height}));
  page_->SetValue("CropBox", store_->NewNumberArray({0, 0, width, height}));
}

void TPDFPageTree::SetPageWidth(double width) {
  // The current height comes from PageHeight, which may first write a default MediaBox onto the
  // page.
  if (page_) SetPageSize(width, PageHeight());
}

void TPDFPageTree::SetPageSize(double width, double height) {
  if (!page_) return;
  cached_width_ = width;
  width_valid_ = true;
  cached_height_ = height;
  height_valid_ = true;
  WriteSize(width, height);
}

void TPDFPageTree::SetPageHeight(double height) {
  if (page_) SetPageSize(PageWidth(), height);
}

// ---- resources ----

TPDFDictionary* TPDFPageTree::EnsureDictionary(TPDFDictionary* holder, const std::string& key) {
  TPDFObject* value = holder->GetValue(key, false);
  // A value that does not resolve to a dictionary is replaced by a new direct dictionary under the
  // same key.
  if (auto* dictionary = As<TPDFDictionary>(Resolve(value))) return dictionary;
  TPDFDictionary* created = store_->NewDictionary();
  holder->SetValue(key, created);
  return created;
}

TPDFDictionary* TPDFPageTree::PageResources() {
  if (!page_) return nullptr;
  TPDFObject* value = page_->GetValue("Resources", false);
  if (!value) {
    // Looking the page up again resets parent_, which other walks may have changed, so inherited
    // Resources are read from this page's parent.
    GetPage(selected_);  // locates the parent again
    if (parent_ && parent_ != page_) value = parent_->GetValue("Resources", false);
  }
  // When neither the page nor its parent gives a dictionary, a new empty one is put on the page.
  if (auto* dictionary = As<TPDFDictionary>(Resolve(value))) return dictionary;
  TPDFDictionary* created = store_->NewDictionary();
  page_->SetValue("Resources", created);
  return created;
}

void TPDFPageTree::AddResourceEntry(const std::string& category, const std::string& name, int number,
                                    int generation) {
  TPDFDictionary* resources = PageResources();
  if (!resources || name.empty()) return;
  TPDFDictionary* entries = EnsureDictionary(resources, category);
  TPDFObject* existing = entries->GetValue(name, false);
  // A missing entry is added and a reference to another object is replaced. A matching reference,
  // or an existing entry that is not a reference, is left as it is.
  if (!existing) {
    entries->SetValue(name, store_->NewIndRef(number, generation));
  } else if (auto* reference = As<TPDFIndRef>(existing);
             reference && (reference->RefNumber() != number || reference->RefGeneration() != generation)) {
    entries->RemoveKey(name);
    entries->SetValue(name, store_->NewIndRef(number, generation));
  }
}

void TPDFPageTree::AddExtGStateResource(const std::string& name, const TPDFIndRef* reference) {
  if (!reference) return;
  AddResourceEntry("ExtGState", name, reference->RefNumber(), reference->RefGeneration());
}

void TPDFPageTree::AddFontResource(const TPDFFont& font) {
  if (!font.Reference()) return;
  AddResourceEntry("Font", font.ResourceName(), font.Reference()->RefNumber(), font.Reference()->RefGeneration());
}

void TPDFPageTree::AddImageResource(const TPDFImage& image) {
  std::unordered_set<const TPDFImage*> visited;
  AddImageResource(image, visited, 0);
}

void TPDFPageTree::AddImageResource(const TPDFImage& image, std::unordered_set<const TPDFImage*>& visited,
                                    int depth) {
  // The visited set and depth limit stop a form that contains itself, directly or through others.
  if (depth > kMaxTreeDepth || !visited.insert(&image).second) return;
  // A form's resources live in the page's resources.
  for (const TPDFFont* font : image.fonts)
    if (font) AddFontResource(*font);
  for (const TPDFImage* inner : image.images)
    if (inner) AddImageResource(*inner, visited, depth + 1);
  for (const TPDFTransparency* state : image.ext_gstates)
    if (state) AddExtGStateResource(state->resource_name, state->reference);
  if (image.reference)
    AddResourceEntry("XObject", image.resource_name, image.reference->RefNumber(), image.reference->RefGeneration());
}

// ---- inserting pages ----

bool TPDFPageTree::WalkKidsForInsert(TPDFArray* kids, int number, int& counter, Visited& visited, int depth,
                                     TPDFArray*& found_kids, int& found_index, TPDFDictionary*& candidate) {
  // Counts pages as FindPageInKids does. On reaching page number, it reports that page's kids
  // array and the index just after it. candidate becomes the page's Parent if that resolves;
  // otherwise it stays the last Pages node entered.
  if (depth > kMaxTreeDepth) return false;
  for (int i = 0; i < kids->Count(); ++i) {
    auto* reference = As<TPDFIndRef>(kids->GetItem(i));
    if (!reference) continue;
    auto* node = As<TPDFDictionary>(ResolveIndRef(reference));
    if (!node) continue;
    const std::string type = node->TypeValue();
    if (type == "Pages") {
      if (!visited.insert(node).second) continue;
      candidate = node;
      auto* count = As<TPDFNumeric>(node->GetValue("Count", true));
      const int64_t sum = static_cast<int64_t>(count ? count->GetInteger() : 0) + counter;
      if (sum < number) {
        counter = static_cast<int>(std::max<int64_t>(sum, INT32_MIN));
        continue;
      }
      if (auto* sub = As<TPDFArray>(node->GetValue("Kids", true)))
        return WalkKidsForInsert(sub, number, counter, visited, depth + 1, found_kids, found_index, candidate);
    } else if (type == "Page") {
      if (counter + 1 == number) {
        found_kids = kids;
        found_index = i + 1;
        auto* parent = As<TPDFIndRef>(node->GetValue("Parent", false));
        auto* parent_node = parent ? As<TPDFDictionary>(ResolveIndRef(parent)) : nullptr;
        if (parent_node) candidate = parent_node;
        return true;
      }
      ++counter;
    }
  }
  return false;
}

bool TPDFPageTree::FindInsertionPoint(int position, TPDFArray*& kids, int& index) {
  // New pages go after page position-1; position 3 finds page 2 and the index right after it.
  // Positions 1 and PageCount()+1 are handled by InsertPages.
  const int after = position - 1;
  if (after < 1 || after > PageCount()) return false;
  auto* root_kids = As<TPDFArray>(root_->GetValue("Kids", true));
  if (!root_kids) return false;
  Visited visited{root_};
  int counter = 0;
  TPDFDictionary* candidate = root_;
  if (!WalkKidsForInsert(root_kids, after, counter, visited, 0, kids, index, candidate)) return false;
  parent_ = candidate;
  return true;
}

// Adds count to the Count of the node and of each ancestor reached through Parent. It stops at a
// node without a numeric Count or at a loop.
void TPDFPageTree::AddToCount(TPDFDictionary* node, int count) {
  Visited visited;
  while (node && visited.insert(node).second) {
    auto* value = As<TPDFNumeric>(node->GetValue("Count", true));
    if (!value) break;
    value->SetValue(value->GetValue() + count);
    node = As<TPDFDictionary>(node->GetValue("Parent", true));
  }
}

void TPDFPageTree::InsertPages(int position, int count, double width, double height) {
  // Every path ends in SelectPage(position), so a refused insert still selects a page.
  if (!root_ || count < 1) {
    SelectPage(position);
    return;
  }
  const int page_count = PageCount();
  TPDFArray* kids = nullptr;
  int index = 0;
  // Position 1 inserts at the start of the root's Kids and page_count+1 at its end; other
  // positions go into the kids array holding page position-1.
  if (position == 1 || position == page_count + 1) {
    kids = As<TPDFArray>(root_->GetValue("Kids", true));
    if (kids) index = position == page_count + 1 ? kids->Count() : 0;
    parent_ = root_;
  } else if (!FindInsertionPoint(position, kids, index)) {
    kids = nullptr;
  }
  if (!kids || !parent_) {
    SelectPage(position);
    return;
  }
  kids->Reserve(count);
  if (!store_->on_register_object) {
    SelectPage(position);
    return;
  }
  // Counts are raised before the pages exist; from here on every page is created.
  AddToCount(parent_, count);
  store_->Reserve(static_cast<int>(std::min<int64_t>(int64_t{26} * count, 1 << 20)));
  // Pages from the insertion point on move up by count.
  if (position <= page_count) {
    std::unordered_map<int, TPDFDictionary*> moved;
    for (const auto& [number, page] : known_pages_)
      moved[number >= position ? number + count : number] = page;
    known_pages_.swap(moved);
  }
  for (int i = 0; i < count; ++i) {
    TPDFDictionary* page = store_->NewDictionary();
    known_pages_[position + i] = page;
    page->SetValue("Type", store_->SharedName("Page"));
    // The Parent entry is written only for an indirect parent, since a reference needs an object
    // number.
    if (parent_->IsIndirect())
      page->SetValue("Parent", store_->NewIndRef(parent_->ObjectNumber(), parent_->Generation()));
    page->SetValue("MediaBox", store_->NewNumberArray({0, 0, width, height}));
    page->SetValue("CropBox", store_->NewNumberArray({0, 0, width, height}));
    page->SetValue("Rotate", store_->NewNumeric(0));
    TPDFDictionary* resources = store_->NewDictionary();
    resources->SetValue("ProcSet", store_->NewArray({store_->SharedName("PDF"), store_->SharedName("Text"),
                                                     store_->SharedName("ImageB"), store_->SharedName("ImageC"),
                                                     store_->SharedName("ImageI")}));
    page->SetValue("Resources", resources);
    // Registration is known to be available here, and index++ keeps the new pages in order.
    kids->Insert(index++, Register(page));
    TPDFIndRef* reference = nullptr;
    // The page's only content is a new marked stream, which SelectPage finds and continues.
    NewMarkedStream(reference);
    page->SetValue("Contents", store_->NewArray({reference}));
  }
  SelectPage(position);
}

// ---- content, references ----

void TPDFPageTree::CompressPageContent() {
  // Streams already stored with Flate alone are skipped; the others are decoded and stored again.
  for (TPDFStream* stream : content_streams_) {
    if (IsPlainFlate(stream->Dictionary()->GetValue("Filter", false))) continue;
    std::string decoded;
    // Data whose filters cannot be undone, or that fails to decode, stays as it is.
    if (!DecodeContentStream(*stream, decoded)) continue;
    stream->StoreData(decoded, true);
  }
}

void TPDFPageTree::DecryptPage() {
  // Passes the number and generation last recorded during a page lookup.
  if (on_decrypt_page) on_decrypt_page(located_number_, located_generation_);
}

TPDFIndRef* TPDFPageTree::PageReference() {
  // Returns a new reference on every call, or nullptr for a page that is a direct object.
  if (!page_ || !page_->IsIndirect() || !store_) return nullptr;
  return store_->NewIndRef(page_->ObjectNumber(), page_->Generation());
}

int TPDFPageTree::PageNumberOf(const TPDFIndRef* reference) {
  if (!root_ || !reference) return 0;
  auto* kids = As<TPDFArray>(root_->GetValue("Kids", true));
  if (!kids) return 0;
  // In a flat tree the page number is the reference's position in Kids, matched by number and
  // generation. Otherwise the on_page_number callback decides, and 0 is returned without it.
  if (kids->Count() == PageCount()) {
    for (int i = 0; i < kids->Count(); ++i) {
      auto* item = As<TPDFIndRef>(kids->GetItem(i));
      if (item && item->RefNumber() == reference->RefNumber() &&
          item->RefGeneration() == reference->RefGeneration())
        return i + 1;
    }
    return 0;
  }
  return on_page_number ? on_page_number(reference) : 0;
}

}  // namespace kestrane
