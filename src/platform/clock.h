// The clocks of the diagnostics: the monotonic clock that times the link's
// bytes, frames and recordings, and the wall clock that stamps what a person
// reads (stderr lines, the alarm journal). Plain header.
#pragma once
#include <cstdint>
#include <string>

// CLOCK_MONOTONIC in microseconds.
int64_t MonotonicUs();
// The wall clock in milliseconds since 1970 UTC.
int64_t WallMs();
// Local time with its offset, "2024-05-07 09:13:02.250 +0200".
std::string LocalTimeText(int64_t wall_ms);
