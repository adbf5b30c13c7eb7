// The conversion itself, once the arguments are checked.
#pragma once

#include "library/conversion_state.h"

namespace kestrane {

// Runs the conversion; answers KESTRANE_OK or a failure code (KESTRANE_IMAGE_UNREADABLE,
// KESTRANE_WRITE_FAILED, KESTRANE_ENCRYPT_FAILED).
int RunConversion(const ConversionState& state);

}  // namespace kestrane
