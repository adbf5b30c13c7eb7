// The pages of a document: page-by-number access and the selected page with its content
// streams, painter, size and resources.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/pdf_annots.h"
#include "engine/pdf_painter.h"

namespace kestrane {

class TPDFArray;
class TPDFDictionary;
class TPDFFont;
class TPDFImage;
class TPDFIndRef;
class TPDFObject;
class TPDFStream;
class TPDFStructure;

class TPDFPageTree {
 public:
  using DecryptCallback = std::function<void(int number, int generation)>;
  using PageNumberCallback = std::function<int(const TPDFIndRef*)>;

  // Stored content above this many bytes is not continued: a new stream is started.
  static constexpr size_t kReusableContentBytes = 500000;
  // Deepest nesting of /Pages nodes that is followed.
  static constexpr int kMaxTreeDepth = 256;

  // With a root (the catalog's /Pages), page 1 is selected at once.
  explicit TPDFPageTree(TPDFDictionary* root);
  ~TPDFPageTree();
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  // /Count of the root; 0 without a root or for a negative count.
  int PageCount();
  TPDFDictionary* GetPage(int number);
  // A number outside 1..PageCount selects the current page again.
  void SelectPage(int number);
  int SelectedPageNumber() const { return selected_; }
  TPDFDictionary* SelectedPage() const { return page_; }
  TPDFDictionary* Root() const { return root_; }
  // The /Pages node that holds the page located last.
  TPDFDictionary* Parent() const { return parent_; }
  const std::vector<TPDFStream*>& ContentStreams() const { return content_streams_; }
  int ContentStreamCount() const { return content_count_; }

  double PageWidth();
  double PageHeight();
  void SetPageWidth(double width);
  void SetPageHeight(double height);
  // Both at once: the page ends as after SetPageWidth and then SetPageHeight, with its boxes
  // written once.
  void SetPageSize(double width, double height);

  // The resources dictionary to add to (the page's, or its parent's when it has none).
  TPDFDictionary* PageResources();
  void AddFontResource(const TPDFFont& font);
  void AddImageResource(const TPDFImage& image);
  void AddExtGStateResource(const std::string& name, const TPDFIndRef* reference);

  // New pages of the given size before page `position`, then that page is selected.
  void InsertPages(int position, int count, double width, double height);
  // Flate-compresses the selected page's content streams that are not compressed yet.
  void CompressPageContent();
  // Writes the painter's text into the page's last content stream.
  void StoreContent();
  void DecryptPage();
  // A new reference to the selected page when it is an indirect object; nullptr otherwise.
  TPDFIndRef* PageReference();
  // Page number of a page reference, 0 when not found.
  int PageNumberOf(const TPDFIndRef* reference);

  TPDFPainter& Painter() { return *painter_; }
  TPDFAnnots& Annots() { return *annots_; }

  DecryptCallback on_decrypt_page;
  PageNumberCallback on_page_number;

 private:
  using Visited = std::unordered_set<const TPDFObject*>;

  TPDFDictionary* FindPageInKids(TPDFArray* kids, int number, int& counter, Visited& visited, int depth);
  bool WalkKidsForInsert(TPDFArray* kids, int number, int& counter, Visited& visited, int depth,
                         TPDFArray*& found_kids, int& found_index, TPDFDictionary*& candidate);
  bool FindInsertionPoint(int position, TPDFArray*& kids, int& index);
  void AddToCount(TPDFDictionary* node, int count);
  void AddImageResource(const TPDFImage& image, std::unordered_set<const TPDFImage*>& visited, int depth);
  TPDFStream* NewMarkedStream(TPDFIndRef*& reference);
  TPDFIndRef* Register(TPDFObject* object);
  void ReadDefaultPageSize(double& width, double& height);
  double PageExtent(int low, int high, bool width);
  TPDFDictionary* EnsureDictionary(TPDFDictionary* holder, const std::string& key);
  void AddResourceEntry(const std::string& category, const std::string& name, int number, int generation);
  void WriteSize(double width, double height);

  int located_number_ = 0;
  int located_generation_ = 0;
  double default_width_ = 612;
  double default_height_ = 792;
  int content_count_ = 0;
  TPDFStructure* store_ = nullptr;
  TPDFDictionary* root_ = nullptr;
  int selected_ = 0;
  TPDFDictionary* parent_ = nullptr;
  TPDFDictionary* page_ = nullptr;
  std::vector<TPDFStream*> content_streams_;
  std::unique_ptr<TPDFPainter> painter_;
  double cached_width_ = 0;
  double cached_height_ = 0;
  std::unique_ptr<TPDFAnnots> annots_;
  bool width_valid_ = false;
  bool height_valid_ = false;
  // Page cache by page number; holds only pages actually located, never sized from /Count.
  std::unordered_map<int, TPDFDictionary*> known_pages_;
  int last_count_ = 0;
};

// Whether the stream's data can be read back: every filter on it is one the engine decodes
// and decoding gives data. `decoded` receives the data.
bool DecodeContentStream(const TPDFStream& stream, std::string& decoded);

}  // namespace kestrane
