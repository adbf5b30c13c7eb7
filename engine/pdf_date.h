// The PDF date text of the local time: "D:YYYYMMDDHHmmSS" followed by "Z" in UTC, else by the
// sign of the offset from UTC, its hours, "'", its minutes and "'".
#pragma once

#include <string>

#include "platform/local_time.h"

namespace kestrane {

std::string PdfDateString();
std::string PdfDateString(const platform::LocalDateTime& when);

}  // namespace kestrane
