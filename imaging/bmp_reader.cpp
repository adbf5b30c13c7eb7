/*
 * Reads a BMP file from a stream into a bitmap and hands it on as a non-page colour image; any
 * failure or exception answers false.
 */
#include "imaging/bmp_reader.h"

#include <string>

#include "imaging/bitmap_samples.h"
#include "imaging/dib_decoder.h"
#include "imaging/image_type.h"

namespace kestrane {

bool ReadBmp(TPDFImage& image, TStream& stream, int) {
  try {
    std::string data;
    if (!ReadImageStream(stream, data)) return false;
    TBitmap bitmap;
    if (!DecodeBmpFile(data, bitmap)) return false;
    data = std::string();
    return LoadFromBitmap(image, bitmap, nullptr, false);
  } catch (...) {
    return false;
  }
}

}  // namespace kestrane
