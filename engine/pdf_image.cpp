/*
 * Reads and writes the mask state of an image XObject through its dictionary. GetMaskKind derives
 * the kind from the /ImageMask, /SMask, /Mask, /BitsPerComponent, /Decode and /ColorSpace entries,
 * and each setter and RegisterStream stores that result in mask_kind, so mask_kind follows the
 * dictionary after every change made here.
 */
#include "engine/pdf_image.h"

#include <cmath>

#include "engine/errors.h"
#include "engine/pdf_structure.h"

namespace kestrane {

namespace {

// A colour component from 0 to 1 as an integer from 0 to 255 (halves to even).
int MaskComponent(double value) {
  // Example: 0.2 gives 51, and 0.5 gives 127.5, which becomes 128 under the default rounding mode.
  if (!(value > 0)) value = 0;  // also NaN
  if (value > 1) value = 1;
  return static_cast<int>(std::nearbyint(value * 255));
}

bool IsDecodeOfMask(TPDFObject* decode) {
  auto* array = As<TPDFArray>(decode);
  // A missing /Decode, or one that is not an array, counts as the default mask decoding.
  if (!array) return true;
  std::string text;
  if (CatchInputFailure([&] { text = array->ToText(); })) return false;
  return text == "[ 0 1 ]" || text == "[ 1 0 ]";
}

}  // namespace

int TPDFImage::GetMaskKind() const {
  if (!dictionary) return mask_kind;
  auto* image_mask = As<TPDFBoolean>(dictionary->GetValue("ImageMask", true));
  const bool is_mask = image_mask && image_mask->GetValue();
  // Any /SMask or /Mask makes the kind 0, even for a stencil mask.
  if (dictionary->GetValue("SMask", true) || dictionary->GetValue("Mask", true)) return 0;
  TPDFObject* colour_space = dictionary->GetValue("ColorSpace", true);
  if (is_mask) {
    auto* bits = As<TPDFNumeric>(dictionary->GetValue("BitsPerComponent", true));
    if (bits && bits->GetInteger() != 1) return 0;
    if (!IsDecodeOfMask(dictionary->GetValue("Decode", true))) return 0;
    if (As<TPDFName>(colour_space)) return 0;
    return 1;
  }
  auto* name = As<TPDFName>(colour_space);
  return name && name->GetValue() == "DeviceGray" ? 2 : 0;
}

void TPDFImage::SetImageMask(double min_red, double min_green, double min_blue, double max_red,
                             double max_green, double max_blue) {
  if (!dictionary || !structure) return;
  dictionary->DeleteKey("Mask");
  dictionary->SetValue(
      "Mask", structure->NewIntegerArray({MaskComponent(min_red), MaskComponent(max_red), MaskComponent(min_green),
                                          MaskComponent(max_green), MaskComponent(min_blue), MaskComponent(max_blue)}));
  mask_kind = GetMaskKind();
}

bool TPDFImage::SetImageMaskFromImage(int number, int generation, int kind) {
  if ((kind != 1 && kind != 2) || !dictionary || !structure) return false;
  const char* key = kind == 1 ? "Mask" : "SMask";
  dictionary->DeleteKey(key);
  dictionary->SetValue(key, structure->NewIndRef(number, generation));
  mask_kind = GetMaskKind();
  return true;
}

void TPDFImage::RegisterStream(TPDFStream* stream) {
  dictionary = stream->Dictionary();
  int number = 0;
  int generation = 0;
  // Without a callback, number and generation stay 0, so the reference is 0 0; structure must be
  // set before this call.
  if (structure->on_register_object) structure->on_register_object(nullptr, stream, number, generation);
  reference = structure->NewIndRef(number, generation);
  mask_kind = GetMaskKind();
}

}  // namespace kestrane
