// Every test program, and every program a test starts, sees the fonts of fonts.conf beside this
// file (the ones the setup installs) rather than the machine's: set before main, so before
// anything asks fontconfig for a face.
#include <cstdlib>

namespace {

const bool kTestFontsInUse = setenv("FONTCONFIG_FILE", KESTRANE_TEST_FONTCONFIG_FILE, 1) == 0;

}  // namespace
