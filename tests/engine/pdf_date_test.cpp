/*
 * Checks how PdfDateString renders a platform::LocalDateTime. A zero UTC offset becomes a trailing
 * Z; any other offset becomes a sign, two hour digits and two minute digits, each pair closed by
 * an apostrophe. Milliseconds never appear. The no-argument form is checked for shape against the
 * live clock, then pinned with SetClockForTesting and compared with formatting
 * CurrentLocalDateTime directly.
 */
#include "engine/pdf_date.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/clock_random.h"

namespace kestrane {
namespace {

TEST(PdfDate, ZoneTexts) {
  platform::LocalDateTime t{2021, 3, 4, 5, 6, 7, 890, 0};
  EXPECT_EQ(PdfDateString(t), "D:20210304050607Z");
  t.utc_offset_minutes = -60;
  EXPECT_EQ(PdfDateString(t), "D:20210304050607-01'00'");
  t.utc_offset_minutes = 330;
  EXPECT_EQ(PdfDateString(t), "D:20210304050607+05'30'");
  // -570 minutes gives 09 hours and 30 minutes, so the sign is written once for the whole offset
  // and the magnitude is split as 570 = 9*60 + 30.
  t.utc_offset_minutes = -570;
  EXPECT_EQ(PdfDateString(t), "D:20210304050607-09'30'");
  // An offset under an hour still writes 00 for the hours.
  t = {1999, 12, 31, 23, 0, 0, 0, 45};
  EXPECT_EQ(PdfDateString(t), "D:19991231230000+00'45'");
}

TEST(PdfDate, CurrentTimeHasThePdfForm) {
  const std::string text = PdfDateString();
  // D:YYYYMMDDHHmmSS then Z or sign HH'mm'
  const auto digits = [&](size_t from, size_t n) {
    for (size_t i = from; i < from + n; ++i) {
      // An index past the end counts as a non-digit instead of reading out of range, and the
      // unsigned char cast keeps isdigit defined for high bytes.
      if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
  };
  // 17 is "D:" plus 14 digits plus Z; 23 replaces the Z with the seven characters of a signed
  // offset such as +05'30'.
  ASSERT_TRUE(text.size() == 17 || text.size() == 23) << text;
  EXPECT_EQ(text.substr(0, 2), "D:");
  EXPECT_TRUE(digits(2, 14)) << text;
  if (text.size() == 17) {
    EXPECT_EQ(text[16], 'Z');
  } else {
    EXPECT_TRUE(text[16] == '+' || text[16] == '-') << text;
    EXPECT_TRUE(digits(17, 2) && text[19] == '\'' && digits(20, 2) && text[22] == '\'') << text;
  }
  // The text follows the process clock (2021-03-04 05:06:07 UTC, any zone within a day).
  platform::SetClockForTesting([] { return int64_t{1614834367890000}; });
  const std::string fixed = PdfDateString();
  // Both calls read the same fixed clock, so they agree even if a real second would have ticked
  // between them.
  EXPECT_EQ(fixed, PdfDateString(platform::CurrentLocalDateTime()));
  // Clears the test clock so later tests in the process do not see the fixed instant.
  platform::SetClockForTesting(nullptr);
  // Only year and month are compared, since the local zone may move the day and hour of the pinned
  // UTC instant.
  EXPECT_EQ(fixed.substr(0, 8), "D:202103");
}

}  // namespace
}  // namespace kestrane
