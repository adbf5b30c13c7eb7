// The reader of BMP files: the file is decoded by the DIB decoder and its pixels stored as
// bitmap samples.
#pragma once

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFImage;

// Builds the image from the BMP file in the stream (read whole from position 0); false, and no
// XObject, when the file cannot be read or decoded (the reason then goes to `why` when it is
// given). Index is not used. Raises nothing.
bool ReadBmp(TPDFImage& image, TStream& stream, int index, Failure* why = nullptr);

}  // namespace kestrane
