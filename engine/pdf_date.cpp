/*
 * Formats a local date and time as PDF date text.
 */
#include "engine/pdf_date.h"

#include <cstdio>

namespace kestrane {

std::string PdfDateString() { return PdfDateString(platform::CurrentLocalDateTime()); }

std::string PdfDateString(const platform::LocalDateTime& t) {
  // Clamping keeps each field within its printed width, so the text always fits buf.
  const auto clamp = [](int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); };
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", clamp(t.year, 0, 9999),
                clamp(t.month, 1, 12), clamp(t.day, 1, 31), clamp(t.hour, 0, 23),
                clamp(t.minute, 0, 59), clamp(t.second, 0, 59));
  std::string out(buf);
  if (t.utc_offset_minutes == 0) {
    out.push_back('Z');
    return out;
  }
  // The offset is kept within two hour digits. For example, -330 minutes gives magnitude 330,
  // hours 5, minutes 30 and the text -05'30'.
  const int offset = clamp(t.utc_offset_minutes, -99 * 60 - 59, 99 * 60 + 59);
  const int magnitude = offset < 0 ? -offset : offset;
  std::snprintf(buf, sizeof buf, "%c%02d'%02d'", offset < 0 ? '-' : '+', magnitude / 60,
                magnitude % 60);
  out.append(buf);
  return out;
}

}  // namespace kestrane
