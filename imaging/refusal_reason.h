// Why a reader refused a file when the reader itself gave no reason: a generic failure naming
// the format. The readers give their own reasons ("unsupported TIFF compression 7", "PNG does
// not start with an IHDR chunk", ...); this is what is left for a refusal they do not explain.
#pragma once

#include "engine/errors.h"

namespace kestrane {

// "<format> file could not be read" (Malformed) for a format code of DetectImageFormat.
Failure RefusalReason(int format);

}  // namespace kestrane
