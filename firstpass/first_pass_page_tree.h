// The pages of the first-pass document: a page cache filled by a full walk of the tree, and
// the selected page with its content streams and painter. Content streams this tree creates
// carry /LC /vOVO, and only a last stream with that marker is written into again. Separate from
// the engine's page tree because the marker and the page cache (one full walk) differ.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/errors.h"
#include "engine/pdf_painter.h"

namespace kestrane {
class TPDFArray;
class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;
class TPDFStructure;
}  // namespace kestrane

namespace kestrane::firstpass {

class TFirstPassPageTree {
 public:
  using ProgressMethod = std::function<void(int percent)>;
  using PageSelectedEvent = std::function<void(TPDFDictionary* page)>;

  static constexpr const char* kMarker = "vOVO";

  // With a root (the catalog's /Pages), page 1 is selected at once.
  explicit TFirstPassPageTree(TPDFDictionary* root, ProgressMethod progress = {});
  ~TFirstPassPageTree();
  TFirstPassPageTree(const TFirstPassPageTree&) = delete;
  TFirstPassPageTree& operator=(const TFirstPassPageTree&) = delete;

  // The root's /Count (0 without a root, negative counts 0); builds the cache when empty.
  int PageCount();
  void RebuildPageCache();
  // Appends the page dictionaries below node, then cuts or pads (with nullptr) what this
  // node added to its /Count.
  void CollectPageDicts(TPDFDictionary* node, std::vector<TPDFDictionary*>& list);
  TPDFDictionary* PageDict(int number);
  TPDFDictionary* GetPage(int number);
  // Page numbers outside 1..PageCount change nothing at all.
  void SelectPage(int number);

  int SelectedPageNumber() const { return selected_; }
  TPDFDictionary* SelectedPage() const { return page_; }
  const std::vector<TPDFStream*>& ContentStreams() const { return content_streams_; }
  const std::vector<TPDFDictionary*>& KnownPages() const { return known_pages_; }
  TPDFPainter& Painter() { return painter_; }

  // The selected page's resources dictionary (made when missing).
  TPDFDictionary* PageResources();
  // Registers a font under its resource name in the selected page's /Font resources.
  void AddFontResource(const std::string& name, const TPDFIndRef* reference);
  // Flate-compresses the selected page's content streams that are not compressed yet.
  void CompressPageContent();

  PageSelectedEvent on_page_selected;

 private:
  TPDFStream* NewStream(bool marked, TPDFIndRef*& reference);
  TPDFDictionary* FindPageInKids(TPDFArray* kids, int number, int& counter,
                                 std::unordered_set<const TPDFDictionary*>& entered, int depth);
  void CollectPages(TPDFDictionary* node, std::vector<TPDFDictionary*>& list,
                    std::unordered_set<const TPDFDictionary*>& visited, int depth);
  void StoreContent();
  TPDFDictionary* SubDictionary(TPDFDictionary* holder, const std::string& key);

  ProgressMethod progress_;
  TPDFStructure* store_ = nullptr;
  TPDFDictionary* root_ = nullptr;
  TPDFDictionary* parent_ = nullptr;
  TPDFDictionary* page_ = nullptr;
  int selected_ = 0;
  std::vector<TPDFStream*> content_streams_;
  std::vector<TPDFDictionary*> known_pages_;
  TPDFPainter painter_;
};

}  // namespace kestrane::firstpass
