/*
 * Plays a recording's received bytes back onto the line at their recorded pace, divided by speed.
 * Nothing is sent until the first bytes come in; that moment stands for the recording's first
 * Opened event. After the last write the line is held a while, and a Stop from any wait ends the
 * replay early.
 */
#include "sim/replay.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr uint32_t kMaxSleepMs = 250;
// The line is held this long after the last byte, so the terminal reads it
// all before its device hangs up.
constexpr uint64_t kHoldAfterMs = 1000;

}  // namespace

ServeResult SimReplay(const SimIo& io, const Recording& rec, double speed) {
  int64_t base_us = -1;
  std::vector<const RecEvent*> rx;
  for (const RecEvent& e : rec.events) {
    if (e.kind == RecKind::Opened && base_us < 0) base_us = e.t_us;
    if (e.kind == RecKind::Rx) rx.push_back(&e);
  }
  if (base_us < 0) base_us = 0;
  bool started = false;
  uint64_t start_ms = 0;
  size_t next = 0;
  std::vector<uint8_t> out;
  uint8_t buf[512];
  while (next < rx.size()) {
    uint32_t timeout = kMaxSleepMs;
    const uint64_t now = io.now_ms(io.ctx);
    if (started) {
      // An event 3 s after the base is due 1500 ms after the start at speed 2; one from before the
      // base is due at once.
      const double at_ms =
          static_cast<double>(std::max<int64_t>(rx[next]->t_us - base_us, 0)) / 1000.0 / speed;
      const uint64_t due = start_ms + static_cast<uint64_t>(std::llround(at_ms));
      if (due <= now) {
        // Everything due now goes out in one write.
        out.clear();
        while (next < rx.size()) {
          const double t = static_cast<double>(std::max<int64_t>(rx[next]->t_us - base_us, 0));
          // Same formula and same clock value as the check above, so at least one event goes out
          // and the outer loop moves on.
          if (start_ms + static_cast<uint64_t>(std::llround(t / 1000.0 / speed)) > now) break;
          const uint8_t* b = rec.bytes.data() + rx[next]->first;
          out.insert(out.end(), b, b + rx[next]->count);
          ++next;
        }
        io.write(io.ctx, out.data(), out.size());
        continue;
      }
      timeout = static_cast<uint32_t>(std::min<uint64_t>(due - now, kMaxSleepMs));
    }
    size_t n = 0;
    switch (io.wait(io.ctx, timeout, buf, sizeof buf, &n)) {
      case SimIoEvent::Stop: return ServeResult::Stopped;
      case SimIoEvent::Bytes:
        if (!started) {
          started = true;
          start_ms = io.now_ms(io.ctx);
        }
        break;
      default: break;
    }
  }
  const uint64_t until = io.now_ms(io.ctx) + kHoldAfterMs;
  // Incoming bytes can end a wait early, so the time left is worked out anew each round.
  for (uint64_t now = io.now_ms(io.ctx); now < until; now = io.now_ms(io.ctx)) {
    size_t n = 0;
    if (io.wait(io.ctx, static_cast<uint32_t>(until - now), buf, sizeof buf, &n) ==
        SimIoEvent::Stop)
      return ServeResult::Stopped;
  }
  return ServeResult::Passed;
}
