/*
 * Holds the one global set of link counters, copies it into plain numbers, resets it, and turns
 * frame counts into a rate. Sums and rates work on the plain copies, not on the atomics. All
 * access is relaxed, so no counter may be used to signal that other data is ready.
 */
#include "link/link_stats.h"

LinkCounters LinkCount;

namespace {
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int64_t kRateWindowUs = 1000000;
}  // namespace

uint64_t LinkStats::Frames() const {
  uint64_t n = 0;
  for (uint64_t a : accepted) n += a;
  return n;
}

uint64_t LinkStats::Rejected() const {
  uint64_t n = 0;
  for (uint64_t r : rejected) n += r;
  return n;
}

// Each counter is loaded on its own, so a writer may advance between two loads.
LinkStats TakeLinkStats() {
  const LinkCounters& c = LinkCount;
  LinkStats s;
  s.bytes_in = c.bytes_in.load(kRelaxed);
  s.bytes_out = c.bytes_out.load(kRelaxed);
  s.sends_dropped = c.sends_dropped.load(kRelaxed);
  s.stray = c.stray.load(kRelaxed);
  for (int i = 0; i < kFrameTypes; ++i) s.accepted[i] = c.accepted[i].load(kRelaxed);
  for (int i = 0; i < kRejectCauses; ++i) s.rejected[i] = c.rejected[i].load(kRelaxed);
  s.replaced = c.replaced.load(kRelaxed);
  s.ticks = c.ticks.load(kRelaxed);
  s.opens = c.opens.load(kRelaxed);
  s.losses = c.losses.load(kRelaxed);
  s.last_frame_us = c.last_frame_us.load(kRelaxed);
  s.last_byte_us = c.last_byte_us.load(kRelaxed);
  s.opened_us = c.opened_us.load(kRelaxed);
  return s;
}

void ClearLinkStats() {
  LinkCounters& c = LinkCount;
  c.bytes_in.store(0, kRelaxed);
  c.bytes_out.store(0, kRelaxed);
  c.sends_dropped.store(0, kRelaxed);
  c.stray.store(0, kRelaxed);
  for (auto& a : c.accepted) a.store(0, kRelaxed);
  for (auto& r : c.rejected) r.store(0, kRelaxed);
  c.replaced.store(0, kRelaxed);
  c.ticks.store(0, kRelaxed);
  c.opens.store(0, kRelaxed);
  c.losses.store(0, kRelaxed);
  // The times go back to -1 because 0 would count as a time: DeviceOpen() tests opened_us >= 0.
  c.last_frame_us.store(-1, kRelaxed);
  c.last_byte_us.store(-1, kRelaxed);
  c.opened_us.store(-1, kRelaxed);
}

const char* RejectName(Reject r) {
  switch (r) {
    case Reject::Checksum: return "checksum";
    case Reject::Timeout: return "time-out";
    case Reject::Type: return "type";
    case Reject::Start: return "start";
  }
  return "?";
}

void FrameRate::Sample(uint64_t frames, int64_t now_us) {
  // A first sample, a fallen count (as after ClearLinkStats) or a clock gone back starts a new
  // window; the unsigned difference below would wrap otherwise.
  if (t0_us_ < 0 || frames < frames0_ || now_us < t0_us_) {
    frames0_ = frames;
    t0_us_ = now_us;
    rate_ = 0;
    return;
  }
  const int64_t dt = now_us - t0_us_;
  if (dt < kRateWindowUs) return;
  // 50 frames in 1250000 us give 50 * 1e6 / 1250000 = 40 a second.
  rate_ = static_cast<double>(frames - frames0_) * 1e6 / static_cast<double>(dt);
  frames0_ = frames;
  t0_us_ = now_us;
}
