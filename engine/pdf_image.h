// An image or form XObject of a document, as the painter and the page resources see it:
// its resource name, its reference, its pixel size, its mask kind and, for a form, the
// fonts, images and transparency states its content uses. The readers in imaging/ build the
// XObject and fill the rest (imaging/image_loader.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/errors.h"

namespace kestrane {

class TPDFDictionary;
class TPDFFont;
class TPDFIndRef;
class TPDFStream;
class TPDFStructure;
class TPDFTransparency;

class TPDFImage {
 public:
  // What the XObject was built from (image_type).
  static constexpr uint8_t kNothingOrForm = 0;
  static constexpr uint8_t kJpeg = 1;
  static constexpr uint8_t kBitmapSamples = 2;
  static constexpr uint8_t kTiffPage = 3;
  static constexpr uint8_t kPng = 4;

  TPDFImage() = default;
  // An empty image whose objects will be made in `store` (not owned).
  TPDFImage(TPDFStructure* store, std::string name)
      : resource_name(std::move(name)), structure(store) {}
  TPDFImage(const TPDFImage&) = delete;
  TPDFImage& operator=(const TPDFImage&) = delete;

  // 1 stencil mask, 2 grey image without masks, 0 otherwise; read from the dictionary when the
  // image has one, else the stored mask_kind.
  int GetMaskKind() const;
  // Sets /Mask to the colour-key array [MinRed MaxRed MinGreen MaxGreen MinBlue MaxBlue] of
  // the components given from 0 to 1 (clamped), as integers from 0 to 255.
  void SetImageMask(double min_red, double min_green, double min_blue, double max_red, double max_green,
                    double max_blue);
  // Kind 1 sets /Mask, kind 2 /SMask to a reference to object (number, generation); any other
  // kind answers false and changes nothing.
  bool SetImageMaskFromImage(int number, int generation, int kind);
  // Makes `stream` the image's XObject: keeps its dictionary, registers it as an indirect
  // object of the document and sets `reference`; mask_kind is updated from the dictionary.
  void RegisterStream(TPDFStream* stream);

  std::string resource_name;
  TPDFIndRef* reference = nullptr;  // belongs to the document's store
  int width = 0;
  int height = 0;
  // 1 stencil mask, 2 grey image without masks, 0 otherwise.
  int mask_kind = 0;
  // Only for a form: what its content uses.
  std::vector<TPDFFont*> fonts;
  std::vector<TPDFImage*> images;
  std::vector<TPDFTransparency*> ext_gstates;
  // Only for a form: the fonts made for its content alone, which live as long as the form (the
  // font list above points at them).
  std::vector<std::shared_ptr<TPDFFont>> owned_fonts;
  // Only for a form: the images and transparency states made for its content alone, which
  // live as long as the form (the lists above point at them).
  std::vector<std::shared_ptr<TPDFImage>> owned_images;
  std::vector<std::shared_ptr<TPDFTransparency>> owned_states;

  // ---- filled by the readers ----
  TPDFStructure* structure = nullptr;    // the document's store; not owned
  TPDFDictionary* dictionary = nullptr;  // the XObject's dictionary; belongs to the store
  uint8_t image_type = kNothingOrForm;
  int32_t compress_images = 0;  // 1: decoded samples are Flate-compressed
  uint32_t horizontal_resolution = 0;
  uint32_t vertical_resolution = 0;
  // 0 unknown, 1 aspect ratio only, 2 dots per inch, 3 dots per centimetre.
  int32_t resolution_units = 0;
  // Set when the image is built but its picture is not whole (a JPEG file whose data end
  // without their end marker, passed through as it is): why. The image is drawn; the caller
  // learns that part of its pixels are missing.
  Failure unreadable_reason;
};

}  // namespace kestrane
