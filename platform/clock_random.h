// The process-wide clock and pseudo-random generator. Both can be replaced in tests so that
// names and identifiers derived from them are deterministic.
#pragma once

#include <cstdint>
#include <functional>

namespace kestrane::platform {

// Microseconds since 1970-01-01 00:00:00 UTC.
int64_t NowMicrosecondsUtc();
// The local date and time as days since 1899-12-30 00:00, the fraction giving the time of day.
double NowAsDays();

// Next 32 pseudo-random bits (xoshiro128**, seeded from the clock on first use).
uint32_t RandomNext();
// A value in [0, range); 0 when range is not positive.
int RandomInt(int range);

// Replaces the clock; an empty function restores the system clock.
void SetClockForTesting(std::function<int64_t()> micros_utc);
// Restarts the generator from the given seed.
void SeedRandomForTesting(uint64_t seed);

}  // namespace kestrane::platform
