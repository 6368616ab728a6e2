// The service manager's notifications (systemd's sd_notify protocol): the
// start is done, the link's state in words, the watchdog's ping, the end.
// Without NOTIFY_SOCKET in the environment every call does nothing, and on
// a system without such a manager they are empty.
#pragma once
#include <cstdint>
#include <string>

// When to ping the watchdog: at half its interval, and only while both the
// main loop (which asks) and the link thread (whose tick count must have
// moved since the last ping) are alive. Either one stuck means no ping, so
// the manager ends the program and starts it again.
class WatchdogPacer {
 public:
  // interval_us 0: no watchdog, never due.
  void Start(int64_t interval_us, int64_t now_us, uint64_t link_ticks) {
    interval_us_ = interval_us;
    last_us_ = now_us;
    last_ticks_ = link_ticks;
  }
  bool Due(int64_t now_us, uint64_t link_ticks) {
    if (interval_us_ <= 0 || now_us - last_us_ < interval_us_ / 2 || link_ticks == last_ticks_)
      return false;
    last_us_ = now_us;
    last_ticks_ = link_ticks;
    return true;
  }
  int64_t interval_us() const { return interval_us_; }

 private:
  int64_t interval_us_ = 0;
  int64_t last_us_ = 0;
  uint64_t last_ticks_ = 0;
};

// Reads the manager's settings (the socket, the watchdog interval) once.
void ServiceStart(int64_t now_us, uint64_t link_ticks);
// After the first picture: the window (or the headless loop) and the link
// thread run.
void ServiceReady();
// The link's state in words, sent when it differs from the last.
void ServiceStatus(const std::string& words);
// Once a pass: the watchdog's ping when it is due.
void ServiceAlive(int64_t now_us, uint64_t link_ticks);
// The orderly end has begun.
void ServiceStopping();
