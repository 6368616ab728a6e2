#include "sim/replay.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kMaxSleepMs = 250;
// The line is held this long after the last byte, so the terminal reads it
// all before its device hangs up.
constexpr uint64_t kHoldAfterMs = 1000;

}  // namespace

ServeResult SimReplay(const SimIo& io, const OpenRecording& open, double speed) {
  // The clock's start: the first opening, read ahead of the bytes.
  int64_t base_us = -1;
  RecEvent e;
  const uint8_t* bytes = nullptr;
  for (auto ahead = open(); base_us < 0 && ahead->Next(&e, &bytes);)
    if (e.kind == RecKind::Opened) base_us = e.t_us;
  if (base_us < 0) base_us = 0;
  const auto due_ms = [&](const RecEvent& r) {
    const double t = static_cast<double>(std::max<int64_t>(r.t_us - base_us, 0));
    return static_cast<uint64_t>(std::llround(t / 1000.0 / speed));
  };
  const std::unique_ptr<RecordingEntries> entries = open();
  // The next controller's line, its bytes kept: false once none is left.
  std::vector<uint8_t> next_bytes;
  const auto take_next = [&] {
    while (entries->Next(&e, &bytes)) {
      if (e.kind != RecKind::Rx) continue;
      next_bytes.assign(bytes, bytes + e.count);
      return true;
    }
    return false;
  };
  bool more = take_next();
  bool started = false;
  uint64_t start_ms = 0;
  std::vector<uint8_t> out;
  uint8_t buf[512];
  while (more) {
    uint32_t timeout = kMaxSleepMs;
    const uint64_t now = io.now_ms(io.ctx);
    if (started) {
      const uint64_t due = start_ms + due_ms(e);
      if (due <= now) {
        // Everything due now goes out in one write.
        out.clear();
        while (more && start_ms + due_ms(e) <= now) {
          out.insert(out.end(), next_bytes.begin(), next_bytes.end());
          more = take_next();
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
  for (uint64_t now = io.now_ms(io.ctx); now < until; now = io.now_ms(io.ctx)) {
    size_t n = 0;
    if (io.wait(io.ctx, static_cast<uint32_t>(until - now), buf, sizeof buf, &n) ==
        SimIoEvent::Stop)
      return ServeResult::Stopped;
  }
  return ServeResult::Passed;
}
