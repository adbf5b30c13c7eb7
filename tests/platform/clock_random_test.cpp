/*
 * Tests the clock, local time and random helpers by injecting a fixed instant and a fixed seed in
 * place of the real sources. ZoneGuard sets TZ and calls tzset so that local-time conversion sees
 * the wanted zone. Its destructor restores the old zone and also clears the injected clock. So a
 * test makes the guard first and injects the clock after it, and neither the zone nor the fake
 * clock leaks into later tests.
 */
#include "platform/clock_random.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>

#include "platform/local_time.h"

namespace kestrane::platform {
namespace {

// Sets the process's time zone for one test and restores it afterwards.
class ZoneGuard {
 public:
  // Records whether TZ existed at all, so that the destructor can unset it instead of setting it
  // to an empty value.
  explicit ZoneGuard(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (had_) {
      ::setenv("TZ", old_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
    // Clearing the clock here also covers a test that leaves early on a failed assertion.
    SetClockForTesting(nullptr);
  }

 private:
  bool had_ = false;
  std::string old_;
};

// 2021-03-04 05:06:07.890 UTC
constexpr int64_t kInstant = 1614834367890000;

TEST(ClockRandom, InjectedClockDrivesDaysAndLocalTime) {
  ZoneGuard zone("UTC0");
  // The injected clock gives microseconds since the Unix epoch, and the .890 seconds of kInstant
  // are what become millisecond 890.
  SetClockForTesting([] { return kInstant; });
  EXPECT_EQ(NowMicrosecondsUtc(), kInstant);
  // 2021-03-04 is day 44259 from 1899-12-30.
  const double expected = 44259 + (5 * 3600 + 6 * 60 + 7.890) / 86400.0;
  EXPECT_NEAR(NowAsDays(), expected, 1e-9);
  const LocalDateTime t = CurrentLocalDateTime();
  EXPECT_EQ(t.year, 2021);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 4);
  EXPECT_EQ(t.hour, 5);
  EXPECT_EQ(t.minute, 6);
  EXPECT_EQ(t.second, 7);
  EXPECT_EQ(t.millisecond, 890);
  EXPECT_EQ(t.utc_offset_minutes, 0);
  SetClockForTesting(nullptr);
  // With the clock cleared, the real clock is back, and its time is later than the 2021 instant.
  EXPECT_GT(NowMicrosecondsUtc(), kInstant);
}

TEST(ClockRandom, LocalTimeCarriesTheZoneOffset) {
  struct Case {
    const char* zone;
    int offset;
    int hour;
    int minute;
    int day;
  } cases[] = {
      {"XST1", -60, 4, 6, 4},        // one hour west
      {"XST-5:30", 330, 10, 36, 4},  // five and a half hours east
      {"XST6", -360, 23, 6, 3},      // the date moves back a day
  };
  for (const Case& c : cases) {
    // The guard lives inside the loop, so each case gets its own zone and a cleared clock before
    // it injects the clock again.
    ZoneGuard zone(c.zone);
    SetClockForTesting([] { return kInstant; });
    const LocalDateTime t = CurrentLocalDateTime();
    EXPECT_EQ(t.utc_offset_minutes, c.offset) << c.zone;
    EXPECT_EQ(t.hour, c.hour) << c.zone;
    EXPECT_EQ(t.minute, c.minute) << c.zone;
    EXPECT_EQ(t.day, c.day) << c.zone;
    // The days count local time: for XST6 the offset is -360 * 60 = -21600 s, and 18367.89 - 21600
    // is negative, so the value falls below 44259, on the day before.
    const double days = NowAsDays();
    EXPECT_NEAR(days, 44259 + (5 * 3600 + 6 * 60 + 7.890 + c.offset * 60) / 86400.0, 1e-9)
        << c.zone;
  }
}

TEST(ClockRandom, SeededGeneratorRepeatsAndStaysInRange) {
  SeedRandomForTesting(42);
  uint32_t first[8];
  for (auto& v : first) v = RandomNext();
  SeedRandomForTesting(42);
  // Seeding again with the same value must give the same sequence.
  for (auto v : first) EXPECT_EQ(RandomNext(), v);
  std::set<uint32_t> distinct(std::begin(first), std::end(first));
  EXPECT_EQ(distinct.size(), 8u);

  int counts[256] = {};
  for (int i = 0; i < 25600; ++i) {
    const int v = RandomInt(256);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 256);
    ++counts[v];
  }
  // 25600 draws spread over 256 values average 100 each, so a floor of 40 allows for normal
  // variation.
  for (int c : counts) EXPECT_GT(c, 40);  // every value drawn, roughly evenly
  // A bound of zero or below gives 0 rather than an error, and a bound of 1 can only give 0.
  EXPECT_EQ(RandomInt(0), 0);
  EXPECT_EQ(RandomInt(-5), 0);
  EXPECT_EQ(RandomInt(1), 0);
}

}  // namespace
}  // namespace kestrane::platform
