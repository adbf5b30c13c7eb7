// Recognition of an image file's type by its first bytes.
#pragma once

#include <cstdint>
#include <string>

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

enum TImageFormat : int {
  kImageUnknown = 0,
  kImageJpeg = 1,
  kImageBmp = 2,
  kImageTiff = 3,
  kImagePng = 4,
  kImagePlaceableWmf = 5,
  kImageEmf = 6,
  kImageGif = 7,
};

// The type of the file in the stream, tested in the order placeable WMF, EMF, BMP, JPEG, TIFF,
// PNG, GIF; kImageUnknown when nothing matches. The stream is left at position 0.
int DetectImageFormat(TStream& stream);

}  // namespace kestrane

namespace kestrane {

// No image file larger than this is read.
inline constexpr int64_t kMaxImageFileBytes = int64_t{1} << 30;

// Reads the whole stream from position 0 into `bytes`, looping over short reads; false when
// the stream cannot be read or is larger than kMaxImageFileBytes.
bool ReadImageStream(TStream& stream, std::string& bytes);
// The reason a reader gives for a file it cannot read whole.
Failure UnreadableFile();
// ReadImageStream that, when it answers false, stores UnreadableFile in `why` (when given).
bool ReadImageBytes(TStream& stream, std::string& bytes, Failure* why);

}  // namespace kestrane
