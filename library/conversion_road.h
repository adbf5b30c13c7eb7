// The conversion itself, once the arguments are checked.
#pragma once

#include "library/conversion_state.h"

namespace kestrane {

// Runs the conversion; answers 1 or a failure code (9007, 9008, 9009).
int RunConversionRoad(const ConversionState& state);

}  // namespace kestrane
