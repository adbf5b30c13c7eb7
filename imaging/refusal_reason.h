// Why a reader refused a file: a short look at the bytes of a file whose reader answered false,
// turned into a failure kind and a message ("not a JPEG", "bitmap too large", ...).
#pragma once

#include <string>

#include "engine/errors.h"

namespace kestrane {

// The reason a file of the given format code (DetectImageFormat) could not be read, from its
// bytes. Always a failure: a generic "<format> file could not be read" when nothing more
// precise is known.
Failure RefusalReason(int format, const std::string& data);

}  // namespace kestrane
