// The local date and time with the zone's offset from UTC.
#pragma once

#include <cstdint>

namespace kestrane::platform {

struct LocalDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
  int utc_offset_minutes = 0;  // east of UTC positive
};

// The current local date and time, read from the process clock once (date, time and offset
// all belong to the same instant).
LocalDateTime CurrentLocalDateTime();
// The local date and time of an instant given in seconds since 1970-01-01 UTC; false when the
// system cannot convert it.
bool LocalDateTimeFromUnixSeconds(int64_t seconds, LocalDateTime& out);

}  // namespace kestrane::platform
