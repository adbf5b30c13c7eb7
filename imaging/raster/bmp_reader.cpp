#include "imaging/raster/bmp_reader.h"

#include <string>

#include "engine/errors.h"
#include "imaging/raster/bitmap_samples.h"
#include "imaging/raster/dib_decoder.h"
#include "imaging/raster/image_type.h"

namespace kestrane {

bool ReadBmp(TPDFImage& image, TStream& stream, int, Failure* why) {
  bool loaded = false;
  Failure failure = CatchInputFailure([&] {
    std::string data;
    if (!ReadImageBytes(stream, data, why)) return;
    TBitmap bitmap;
    if (!DecodeBmpFile(data, bitmap, why)) return;
    data = std::string();
    loaded = LoadFromBitmap(image, bitmap, nullptr, false);
  });
  if (failure) return Refuse(why, std::move(failure));
  return loaded;
}

}  // namespace kestrane
