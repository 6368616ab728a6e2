/*
 * Decides whether to restart after an exit, how long to wait, and how the status reads.
 */
#include "app/kiosk.h"

#include <algorithm>
#include <cstdio>

bool KioskRestarts(uint32_t status, bool told) { return !told || status > 2; }

int64_t KioskBackoff::Next(int64_t ran_ms) {
  // A long enough run starts the doubling over.
  if (ran_ms >= kSteadyMs) delay_ms_ = kFirstMs;
  const int64_t now = delay_ms_;
  delay_ms_ = std::min(delay_ms_ * 2, kLastMs);
  return now;
}

std::string KioskStatusText(uint32_t status) {
  char text[16];
  std::snprintf(text, sizeof text, status < 256 ? "%u" : "0x%08X", static_cast<unsigned>(status));
  return text;
}
