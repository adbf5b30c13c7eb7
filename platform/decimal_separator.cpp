/*
 * Reports the decimal separator from the environment's LC_NUMERIC, read once into a static, unless
 * a test override held in an atomic is set.
 */
#include "platform/decimal_separator.h"

#include <atomic>
#include <cstring>
#include <langinfo.h>
#include <locale.h>

namespace kestrane::platform {

namespace {

char ReadFromEnvironment() {
  char result = '.';
  // A separate locale object leaves the process's global locale untouched; a failed lookup or a
  // multibyte radix keeps the '.' default.
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return result;
  const char* radix = ::nl_langinfo_l(RADIXCHAR, loc);
  if (radix != nullptr && std::strlen(radix) == 1) result = radix[0];
  ::freelocale(loc);
  return result;
}

char EnvironmentSeparator() {
  static const char value = ReadFromEnvironment();
  return value;
}

std::atomic<char> g_override{'\0'};

}  // namespace

char MachineDecimalSeparator() {
  const char forced = g_override.load();
  return forced != '\0' ? forced : EnvironmentSeparator();
}

void SetMachineDecimalSeparatorForTesting(char separator) { g_override.store(separator); }

}  // namespace kestrane::platform
