// The kiosk start's supervisor on Windows (r94kiosk.exe): which ends of the
// terminal it answers with a new start, and after how long. Plain logic.
#pragma once
#include <cstdint>
#include <string>

// An orderly end (0), a bad argument (1) and a configuration the terminal
// refuses (2) are meant or would only come again: the supervisor ends with
// that status. Anything else is answered with a new start: another status
// and every end the terminal did not tell of itself (`told`), a crash or a
// kill, whatever status that left (taskkill /F leaves 1, under wine 0).
bool KioskRestarts(uint32_t status, bool told);

// The pause before each new start: 1 s, doubling to 60 s while the terminal
// keeps ending soon, and 1 s again after a run of a minute or more.
class KioskBackoff {
 public:
  static constexpr int64_t kFirstMs = 1000, kLastMs = 60000, kSteadyMs = 60000;
  int64_t Next(int64_t ran_ms);

 private:
  int64_t delay_ms_ = kFirstMs;
};

// "0", "2" or "0xC0000005": how a status is told (exception codes in hex).
std::string KioskStatusText(uint32_t status);
