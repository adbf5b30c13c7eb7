// The reader of BMP files: the headers are read by the DIB decoder, and the rows of an
// uncompressed bitmap go from the file to the image's samples a band at a time; a run-length
// bitmap is decoded whole first.
#pragma once

#include "engine/errors.h"
#include "engine/stream.h"

namespace kestrane {

class TPDFImage;

// Builds the image from the BMP file in the stream (from position 0); false, and no
// XObject, when the file cannot be read or decoded (the reason then goes to `why` when it is
// given). Index is not used. Raises nothing.
bool ReadBmp(TPDFImage& image, TStream& stream, int index, Failure* why = nullptr);

}  // namespace kestrane
