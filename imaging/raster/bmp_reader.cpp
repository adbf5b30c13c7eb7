#include "imaging/raster/bmp_reader.h"

#include <string>

#include "engine/errors.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

bool ReadBmp(TPDFImage& image, TStream& stream, int) {
  bool loaded = false;
  const Failure failure = CatchInputFailure([&] {
    std::string data;
    if (!ReadImageStream(stream, data)) return;
    TBitmap bitmap;
    if (!DecodeBmpFile(data, bitmap)) return;
    data = std::string();
    loaded = LoadFromBitmap(image, bitmap, nullptr, false);
  });
  return !failure && loaded;
}

}  // namespace kestrane
