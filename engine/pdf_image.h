// An image or form XObject of a document, as the painter and the page resources see it: its
// resource name, reference, pixel size and mask kind, and for a form the fonts, images and
// transparency states its content uses (owned by the image).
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
  TPDFImage() = default;
  TPDFImage(TPDFStructure* structure, std::string resource_name)
      : Structure(structure), ResourceName(std::move(resource_name)) {}
  virtual ~TPDFImage() = default;
  TPDFImage(const TPDFImage&) = delete;
  TPDFImage& operator=(const TPDFImage&) = delete;

  // 1 stencil mask, 2 grey image without masks, 0 otherwise.
  int GetMaskKind() const { return MaskKind; }

  TPDFStructure* Structure = nullptr;    // the document's store; not owned
  std::string ResourceName;
  TPDFIndRef* Reference = nullptr;       // the XObject stream; belongs to the store
  int32_t Width = 0;
  int32_t Height = 0;
  TPDFDictionary* Dictionary = nullptr;  // belongs to the store
  int MaskKind = 0;
  // Only for a form: what its content uses. Empty for every other kind.
  std::vector<std::shared_ptr<TPDFFont>> Fonts;
  std::vector<std::shared_ptr<TPDFImage>> Images;
  std::vector<TPDFTransparency> ExtGStates;
};

}  // namespace kestrane
