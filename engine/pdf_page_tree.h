// The pages of a document: page-by-number access and the selected page with its content.
#pragma once

#include <functional>
#include <vector>

namespace kestrane {

class TPDFDictionary;
class TPDFIndRef;
class TPDFStream;
class TPDFStructure;

class TPDFPageTree {
 public:
  using DecryptCallback = std::function<void(int number, int generation)>;
  using PageNumberCallback = std::function<int(const TPDFIndRef*)>;

  // With a root (the catalog's /Pages), page 1 is selected at once.
  explicit TPDFPageTree(TPDFDictionary* root);
  ~TPDFPageTree();
  TPDFPageTree(const TPDFPageTree&) = delete;
  TPDFPageTree& operator=(const TPDFPageTree&) = delete;

  int PageCount();
  TPDFDictionary* GetPage(int number);
  void SelectPage(int number);
  int SelectedPageNumber() const { return selected_; }
  TPDFDictionary* SelectedPage() const { return page_; }
  const std::vector<TPDFStream*>& ContentStreams() const { return content_streams_; }

  DecryptCallback OnDecryptPage;
  PageNumberCallback OnPageNumber;

 private:
  TPDFStream* NewMarkedStream(TPDFIndRef*& reference);

  TPDFStructure* store_ = nullptr;
  TPDFDictionary* root_ = nullptr;
  TPDFDictionary* page_ = nullptr;
  int selected_ = 0;
  std::vector<TPDFStream*> content_streams_;
  std::vector<TPDFDictionary*> known_pages_;
};

}  // namespace kestrane
