// An image or form XObject of a document, as the painter and the page resources see it:
// its resource name, its reference, its pixel size, its mask kind and, for a form, the
// fonts, images and transparency states its content uses.
#pragma once

#include <string>
#include <vector>

namespace kestrane {

class TPDFFont;
class TPDFIndRef;
class TPDFTransparency;

class TPDFImage {
 public:
  std::string ResourceName;
  TPDFIndRef* Reference = nullptr;  // belongs to the document's store
  int Width = 0;
  int Height = 0;
  // 1 stencil mask, 2 grey image without masks, 0 otherwise.
  int MaskKind = 0;
  // Only for a form: what its content uses.
  std::vector<TPDFFont*> Fonts;
  std::vector<TPDFImage*> Images;
  std::vector<TPDFTransparency*> ExtGStates;
};

}  // namespace kestrane
