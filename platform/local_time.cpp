#include "platform/local_time.h"

#include <ctime>

#include "platform/clock_random.h"

namespace kestrane::platform {

bool LocalDateTimeFromUnixSeconds(int64_t seconds, LocalDateTime& out) {
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&t, &local) == nullptr) return false;
  out.year = local.tm_year + 1900;
  out.month = local.tm_mon + 1;
  out.day = local.tm_mday;
  out.hour = local.tm_hour;
  out.minute = local.tm_min;
  out.second = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second reads as :59
  out.millisecond = 0;
  out.utc_offset_minutes = static_cast<int>(local.tm_gmtoff / 60);
  return true;
}

LocalDateTime CurrentLocalDateTime() {
  const int64_t micros = NowMicrosecondsUtc();
  int64_t seconds = micros / 1000000;
  int64_t rest = micros % 1000000;
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  LocalDateTime result;
  if (!LocalDateTimeFromUnixSeconds(seconds, result)) {
    // Outside what the system can convert: fall back to the start of the epoch in UTC.
    result = LocalDateTime{1970, 1, 1, 0, 0, 0, 0, 0};
    return result;
  }
  result.millisecond = static_cast<int>(rest / 1000);
  return result;
}

}  // namespace kestrane::platform
