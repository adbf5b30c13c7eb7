/*
 * Builds the fallback Malformed failure for a refusal a reader did not explain, naming the format,
 * e.g. "TIFF file could not be read".
 */
#include "imaging/refusal_reason.h"

#include <string>

#include "imaging/raster/image_type.h"

namespace kestrane {

namespace {

const char* FormatName(int format) {
  switch (format) {
    case kImageJpeg: return "JPEG";
    case kImageBmp: return "BMP";
    case kImageTiff: return "TIFF";
    case kImagePng: return "PNG";
    case kImagePlaceableWmf: return "WMF";
    case kImageEmf: return "EMF";
    case kImageGif: return "GIF";
    // An unknown code still gives a sentence: "image file could not be read".
    default: return "image";
  }
}

}  // namespace

Failure RefusalReason(int format) {
  return {FailureKind::Malformed, std::string(FormatName(format)) + " file could not be read"};
}

}  // namespace kestrane
