// The machine's decimal separator, as the environment's numeric locale gives it. Used only
// where a caller writes numbers in the machine's notation (the colour texts); numbers in PDF
// files never depend on it.
#pragma once

namespace kestrane::platform {

// Read once from LC_NUMERIC of the environment; '.' when that fails or the separator is not a
// single byte.
char MachineDecimalSeparator();
// Overrides the separator; '\0' returns to the environment's value.
void SetMachineDecimalSeparatorForTesting(char separator);

}  // namespace kestrane::platform
