/*
 * Provides the same three clock functions on Windows, from the performance counter and the system
 * file time.
 */
#include <windows.h>

#include <cstdio>
#include <ctime>

#include "platform/clock.h"

int64_t MonotonicUs() {
  static const int64_t hz = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart > 0 ? f.QuadPart : 1;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  // Whole seconds and remainder are scaled apart, because the count times 1000000 could overflow
  // 64 bits. At 10 MHz, 25000005 ticks give 2000000 + 500000 us.
  return c.QuadPart / hz * 1000000 + c.QuadPart % hz * 1000000 / hz;
}

int64_t WallMs() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  const int64_t since_1601 =
      static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
  constexpr int64_t k1601To1970 = 116444736000000000;  // in 100 ns units
  return (since_1601 - k1601To1970) / 10000;
}

std::string LocalTimeText(int64_t wall_ms) {
  const time_t secs = static_cast<time_t>(wall_ms / 1000);
  tm local{};
  localtime_s(&local, &secs);
  char day[40];
  std::strftime(day, sizeof day, "%Y-%m-%d %H:%M:%S", &local);
  // strftime's %z gives the zone's name here: the offset is worked out.
  tm as_utc = local;
  // Reading the local fields as UTC and subtracting the true time leaves the offset: 09:13 local
  // at 07:13 UTC gives 7200 s, or 120 minutes, printed as +0200.
  const long offset_min = static_cast<long>(_mkgmtime(&as_utc) - secs) / 60;
  // The sign is printed apart, so -30 minutes becomes -0030 although its hour part is zero.
  const long a = offset_min < 0 ? -offset_min : offset_min;
  char out[64];
  std::snprintf(out, sizeof out, "%s.%03d %c%02ld%02ld", day, static_cast<int>(wall_ms % 1000),
                offset_min < 0 ? '-' : '+', a / 60, a % 60);
  return out;
}
