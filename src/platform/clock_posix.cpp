/*
 * Reads the POSIX clocks and scales seconds and nanoseconds to one integer, dropping the
 * remainder.
 */
#include <time.h>

#include <cstdio>

#include "platform/clock.h"

int64_t MonotonicUs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  // Widened before multiplying, so a 32-bit time_t cannot overflow; 5 s and 250000999 ns give
  // 5250000.
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int64_t WallMs() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

std::string LocalTimeText(int64_t wall_ms) {
  const time_t secs = static_cast<time_t>(wall_ms / 1000);
  tm local{};
  ::localtime_r(&secs, &local);
  char day[40];
  ::strftime(day, sizeof day, "%Y-%m-%d %H:%M:%S", &local);
  char zone[8];
  ::strftime(zone, sizeof zone, "%z", &local);
  char out[64];
  std::snprintf(out, sizeof out, "%s.%03d %s", day, static_cast<int>(wall_ms % 1000), zone);
  return out;
}
