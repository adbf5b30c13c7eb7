// The document's resources: generated names, the image and font lists, transparency states,
// the open action and the compression of page content.
#include <charconv>
#include <cstdint>

#include "engine/pdf_document.h"
#include "engine/pdf_font.h"
#include "engine/pdf_image.h"
#include "engine/pdf_page_tree.h"
#include "engine/resource_prefixes.h"
#include "platform/clock_random.h"

namespace kestrane {

// The name is seeded with the current time in days (15 significant digits), one random byte, the
// call counter and this document's address. The counter makes two calls in the same instant
// differ; the store's resource names turn the seed and the prefix into the name.
std::string TPDFDocument::NewResourceName(const std::string& prefix) {
  ++name_counter;
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, platform::NowAsDays(), std::chars_format::general, 15);
  std::string text(buffer, static_cast<size_t>(end.ptr - buffer));
  text += static_cast<char>(platform::RandomInt(256));
  text += std::to_string(name_counter);
  text += std::to_string(reinterpret_cast<uintptr_t>(this));
  return store_->ResourceNames().NewName(prefix, std::move(text));
}

TPDFImage* TPDFDocument::GetImage(int index) const {
  if (index < 0 || index >= ImageCount()) return nullptr;
  return images[static_cast<size_t>(index)].get();
}

bool TPDFDocument::OwnsImage(const TPDFImage* image) const {
  if (!image) return false;
  // From the newest: the image just added is the one selected page after page.
  for (auto it = images.rbegin(); it != images.rend(); ++it)
    if (it->get() == image) return true;
  return false;
}

namespace {
constexpr const char* kStandardFontNames[14] = {
    "Courier",     "Courier-Bold",     "Courier-BoldOblique",   "Courier-Oblique",   "Helvetica",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Helvetica-Oblique", "Times-Roman", "Times-Bold",
    "Times-Italic", "Times-BoldItalic", "Symbol",                "ZapfDingbats"};
}  // namespace

TPDFFont* TPDFDocument::AddStandardFont(int index) {
  if (index < 0 || index >= 14) return nullptr;
  auto font = std::make_shared<TPDFFont>(store_.get(), NewResourceName(kFontResourcePrefix));
  // The font is numbered 1..14, one above its index in the table.
  font->SetStandardFont(kStandardFontNames[index], index + 1);
  fonts.push_back(font);
  return font.get();
}

TPDFFont* TPDFDocument::GetFont(int index) const {
  if (index < 0 || index >= FontCount()) return nullptr;
  return fonts[static_cast<size_t>(index)].get();
}

bool TPDFDocument::OwnsFont(const TPDFFont* font) const {
  if (!font) return false;
  for (const auto& owned : fonts)
    if (owned.get() == font) return true;
  return false;
}

void TPDFDocument::SetTransparency(int alpha) {
  TPDFTransparency* state = nullptr;
  // Each opacity gets one graphics state, made on first use and reused after that, so repeated
  // calls with 50 add no new objects.
  for (auto& existing : transparencies)
    if (existing.alpha == alpha) {
      state = &existing;
      break;
    }
  if (!state) {
    TPDFTransparency created;
    created.alpha = alpha;
    created.resource_name = NewResourceName(kGraphicsStateResourcePrefix);
    TPDFDictionary* dictionary = store_->NewDictionary();
    dictionary->SetValue("Type", store_->SharedName("ExtGState"));
    dictionary->SetValue("SMask", store_->NewName("None"));
    // Both fill and stroke opacity are the percent over 100; for example, 50 gives 0.5.
    dictionary->SetValue("ca", store_->NewNumeric(alpha / 100.0));
    dictionary->SetValue("CA", store_->NewNumeric(alpha / 100.0));
    created.reference = AddObjectRef(dictionary);
    transparencies.push_back(created);
    state = &transparencies.back();
  }
  // The state is created even when no page is selected; it is only added to a selected page.
  if (!page_tree_ || !page_tree_->SelectedPage()) return;
  page_tree_->AddExtGStateResource(state->resource_name, state->reference);
  page_tree_->Painter().SetGraphicsState(state->resource_name);
}

int TPDFDocument::SetOpenAction(int page, int zoom) {
  if (page < 1 || page > PageCount()) return 0;
  // The page becomes the selected page and stays selected.
  page_tree_->SelectPage(page);
  TPDFIndRef* page_reference = page_tree_->PageReference();
  if (!page_reference) return 0;  // a page held directly has no reference to open at
  TPDFDictionary* catalog = RootDictionary();
  // Any earlier open action is replaced.
  catalog->DeleteKey("OpenAction");
  TPDFArray* destination = store_->NewEmptyArray();
  destination->Add(page_reference);
  if (zoom == -1) {
    destination->Add(store_->NewName("Fit"));
  } else if (zoom == -2) {
    destination->Add(store_->NewName("FitH"));
    destination->Add(store_->NewNumeric(page_tree_->PageHeight()));
  } else if (zoom >= 0 && zoom <= 1600) {
    destination->Add(store_->SharedName("XYZ"));
    destination->Add(store_->NewNumeric(0));
    destination->Add(store_->NewNumeric(page_tree_->PageHeight()));
    // Example: zoom 150 gives [page /XYZ 0 height 1.5]. A zoom outside the handled values leaves
    // the destination holding only the page reference.
    destination->Add(store_->NewNumeric(zoom / 100.0));
  }
  TPDFDictionary* action = store_->NewDictionary();
  action->SetValue("Type", store_->NewName("Action"));
  action->SetValue("S", store_->NewName("GoTo"));
  action->SetValue("D", destination);
  catalog->SetValue("OpenAction", action);
  return 1;
}

bool TPDFDocument::CompressContent() {
  const int count = PageCount();
  for (int i = 1; i <= count; ++i) {
    CompressPage(i);
    // A page that could not be selected means /Count promised more pages than the tree holds.
    if (page_tree_->SelectedPageNumber() != i) {
      // /Count promises pages the tree does not hold: the rest cannot be found either.
      if (on_progress) on_progress(100);
      break;
    }
    // The progress is computed in 64 bits; for example, page 3 of 7 reports 42.
    if (on_progress) on_progress(static_cast<int>(int64_t{i} * 100 / count));
  }
  return true;
}

void TPDFDocument::CompressPage(int page) {
  if (!page_tree_) return;
  page_tree_->SelectPage(page);
  page_tree_->CompressPageContent();
}

int TPDFDocument::FindPageNumber(const TPDFIndRef* reference) {
  if (!page_tree_ || !reference) return 0;
  // The selection is restored after the search, so the caller's selected page is kept.
  const int selected = page_tree_->SelectedPageNumber();
  const int count = PageCount();
  int found = 0;
  for (int i = 1; i <= count && found == 0; ++i) {
    page_tree_->SelectPage(i);
    if (page_tree_->SelectedPageNumber() != i) break;  // no more pages behind a wrong /Count
    TPDFIndRef* page = page_tree_->PageReference();
    // Pages are matched by reference number and generation, not by the resolved object.
    if (page && page->RefNumber() == reference->RefNumber() && page->RefGeneration() == reference->RefGeneration())
      found = i;
  }
  page_tree_->SelectPage(selected);
  return found;
}

}  // namespace kestrane
