/*
 * Checks that the test setter overrides the machine decimal separator, and that passing the zero
 * character brings back the value from the environment.
 */
#include "platform/decimal_separator.h"

#include <gtest/gtest.h>

namespace kestrane::platform {
namespace {

TEST(DecimalSeparator, TestSetterOverridesAndRestores) {
  const char environment = MachineDecimalSeparator();
  EXPECT_NE(environment, '\0');
  SetMachineDecimalSeparatorForTesting(',');
  EXPECT_EQ(MachineDecimalSeparator(), ',');
  SetMachineDecimalSeparatorForTesting('\0');
  EXPECT_EQ(MachineDecimalSeparator(), environment);
}

}  // namespace
}  // namespace kestrane::platform
