// An image or form XObject of a document, as the page tree and the painter read it: its
// resource name, reference, pixel size and mask kind, and for a form the fonts, images and
// transparency states its content uses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/pdf_transparency.h"

namespace kestrane {

class TPDFDictionary;
class TPDFFont;
class TPDFIndRef;
class TPDFStructure;

class TPDFImage {
 public:
  TPDFImage(TPDFStructure* structure, std::string resource_name)
      : Structure(structure), ResourceName(std::move(resource_name)) {}
  virtual ~TPDFImage() = default;
  TPDFImage(const TPDFImage&) = delete;
  TPDFImage& operator=(const TPDFImage&) = delete;

  // 1 stencil mask, 2 grey image without masks, 0 otherwise.
  int GetMaskKind() const { return MaskKind; }
  bool IsForm() const { return Fonts || Images || ExtGStates; }

  TPDFStructure* Structure = nullptr;   // not owned
  std::string ResourceName;
  TPDFIndRef* Reference = nullptr;      // the XObject stream; owned by the store
  int32_t Width = 0;
  int32_t Height = 0;
  TPDFDictionary* Dictionary = nullptr;  // owned by the store
  int MaskKind = 0;
  // What a form's content uses; empty pointers for every other kind.
  std::unique_ptr<std::vector<std::shared_ptr<TPDFFont>>> Fonts;
  std::unique_ptr<std::vector<std::shared_ptr<TPDFImage>>> Images;
  std::unique_ptr<std::vector<TPDFTransparency>> ExtGStates;
};

}  // namespace kestrane
