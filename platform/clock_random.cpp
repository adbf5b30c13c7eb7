/*
 * Holds the process-wide clock and an xoshiro128** generator as function-local statics, each
 * behind its own mutex. NowMicrosecondsUtc reads the system clock unless a test function has been
 * installed. NowAsDays turns that instant into local days since 1899-12-30. RandomNext seeds
 * itself from the clocks on its first call, and RandomInt scales its output into a range.
 */
#include "platform/clock_random.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace kestrane::platform {

namespace {

std::mutex& ClockMutex() {
  static std::mutex m;
  return m;
}

std::function<int64_t()>& ClockOverride() {
  static std::function<int64_t()> f;
  return f;
}

struct Generator {
  std::mutex mutex;
  bool seeded = false;
  uint32_t s[4] = {0, 0, 0, 0};
};

Generator& TheGenerator() {
  static Generator g;
  return g;
}

uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void Seed(Generator& g, uint64_t seed) {
  uint64_t x = seed;
  const uint64_t a = SplitMix64(x);
  const uint64_t b = SplitMix64(x);
  g.s[0] = static_cast<uint32_t>(a);
  g.s[1] = static_cast<uint32_t>(a >> 32);
  g.s[2] = static_cast<uint32_t>(b);
  g.s[3] = static_cast<uint32_t>(b >> 32);
  if ((g.s[0] | g.s[1] | g.s[2] | g.s[3]) == 0) g.s[0] = 1;  // the all-zero state is fixed
  g.seeded = true;
}

inline uint32_t Rotl(uint32_t v, int k) { return (v << k) | (v >> (32 - k)); }

}  // namespace

int64_t NowMicrosecondsUtc() {
  // The override is copied under the lock and called outside it, so the test function runs without
  // holding ClockMutex.
  std::function<int64_t()> injected;
  {
    std::lock_guard<std::mutex> lock(ClockMutex());
    injected = ClockOverride();
  }
  if (injected) return injected();
  using namespace std::chrono;
  return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

double NowAsDays() {
  const int64_t micros = NowMicrosecondsUtc();
  int64_t seconds = micros / 1000000;
  int64_t rest = micros % 1000000;
  // Division truncates toward zero, so a negative time is moved to a non-negative remainder: -1 µs
  // gives seconds -1, rest 999999.
  if (rest < 0) {
    rest += 1000000;
    --seconds;
  }
  const time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  int64_t offset = 0;
  // When localtime_r fails, the offset stays 0 and the time is taken as UTC.
  if (localtime_r(&t, &local) != nullptr) offset = local.tm_gmtoff;
  const int64_t local_seconds = seconds + offset;
  // 1970-01-01 is day 25569 counted from 1899-12-30.
  int64_t days = local_seconds / 86400;
  int64_t second_of_day = local_seconds % 86400;
  // The same floor correction applies to local times before 1970, so second_of_day always lies in
  // [0, 86400).
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  // Microseconds are truncated to whole milliseconds; for example, local_seconds 90000 gives day 1
  // and second 3600, so the result is 25570 + 3600000/86400000 ≈ 25570.0417.
  const int64_t millis = second_of_day * 1000 + rest / 1000;
  return static_cast<double>(days + 25569) + static_cast<double>(millis) / 86400000.0;
}

uint32_t RandomNext() {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> lock(g.mutex);
  if (!g.seeded) {
    using namespace std::chrono;
    // Mixing the steady clock's nanoseconds with the wall clock, or its override, makes the seed
    // differ between runs; SeedRandomForTesting before the first call makes the sequence fixed.
    const uint64_t seed = static_cast<uint64_t>(
        duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) ^
        static_cast<uint64_t>(NowMicrosecondsUtc());
    Seed(g, seed);
  }
  const uint32_t result = Rotl(g.s[1] * 5, 7) * 9;
  const uint32_t t = g.s[1] << 9;
  g.s[2] ^= g.s[0];
  g.s[3] ^= g.s[1];
  g.s[1] ^= g.s[2];
  g.s[0] ^= g.s[3];
  g.s[2] ^= t;
  g.s[3] = Rotl(g.s[3], 11);
  return result;
}

int RandomInt(int range) {
  if (range <= 0) return 0;
  // Multiply-and-shift maps the 32 random bits onto [0, range): RandomNext 0x80000000 with range
  // 10 gives 5.
  return static_cast<int>((static_cast<uint64_t>(RandomNext()) * static_cast<uint64_t>(range)) >> 32);
}

void SetClockForTesting(std::function<int64_t()> micros_utc) {
  std::lock_guard<std::mutex> lock(ClockMutex());
  ClockOverride() = std::move(micros_utc);
}

void SeedRandomForTesting(uint64_t seed) {
  Generator& g = TheGenerator();
  std::lock_guard<std::mutex> lock(g.mutex);
  Seed(g, seed);
}

}  // namespace kestrane::platform
