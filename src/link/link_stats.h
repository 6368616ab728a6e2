// The link's counters: what the receiver did with every byte, kept beside it
// at the cost of a plain store each (every counter has one writing thread,
// so no read-modify-write is needed), and read from any thread without a
// lock. Times are the platform's monotonic clock in microseconds, handed in
// by whoever calls; the link itself has no clock.
//
// Writers: Com and Timer (the link thread, under LinkLock) count frames,
// rejections and stray bytes; the link thread counts bytes in, opens, losses
// and stamps the times; the transmitter's hook (main thread) counts bytes
// out. ComInitState clears everything.
#pragma once
#include <atomic>
#include <cstdint>

// Why a frame attempt ended without a frame.
enum class Reject : uint8_t {
  Checksum,  // the byte sum was not 0
  Timeout,   // a pause of three ticks inside the frame
  Type,      // the byte after the start byte was not 'U'..'Z'
  Start,     // that byte was another start byte: a frame began inside one
};
constexpr int kRejectCauses = 4;
constexpr int kFrameTypes = 6;  // 'U'..'Z'

struct LinkCounters {
  std::atomic<uint64_t> bytes_in{0};
  std::atomic<uint64_t> bytes_out{0};
  std::atomic<uint64_t> sends_dropped{0};  // panel messages the device could not take
  std::atomic<uint64_t> stray{0};          // bytes between frames that were no start byte
  std::atomic<uint64_t> accepted[kFrameTypes] = {};
  std::atomic<uint64_t> rejected[kRejectCauses] = {};
  std::atomic<uint64_t> replaced{0};       // accepted over a frame the main loop had not taken
  std::atomic<uint64_t> ticks{0};          // tick steps run
  std::atomic<uint64_t> opens{0};          // the device opened (the first time and again)
  std::atomic<uint64_t> losses{0};         // the device went away
  std::atomic<int64_t> last_frame_us{-1};  // when the last frame was accepted; -1 none
  std::atomic<int64_t> last_byte_us{-1};   // when the last byte arrived; -1 none
  std::atomic<int64_t> opened_us{-1};      // when the device last opened; -1 not open
};
extern LinkCounters LinkCount;

// The one writer of a counter adds to it.
inline void Bump(std::atomic<uint64_t>& c, uint64_t n = 1) {
  c.store(c.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}

// A copy of the counters at one moment, as plain numbers.
struct LinkStats {
  uint64_t bytes_in = 0, bytes_out = 0, sends_dropped = 0, stray = 0;
  uint64_t accepted[kFrameTypes] = {};
  uint64_t rejected[kRejectCauses] = {};
  uint64_t replaced = 0, ticks = 0, opens = 0, losses = 0;
  int64_t last_frame_us = -1, last_byte_us = -1, opened_us = -1;

  uint64_t Frames() const;
  uint64_t Rejected() const;
  // Opens after the first.
  uint64_t Reconnects() const { return opens > 1 ? opens - 1 : 0; }
  bool DeviceOpen() const { return opened_us >= 0; }
};
LinkStats TakeLinkStats();
void ClearLinkStats();

const char* RejectName(Reject r);  // "checksum", "time-out", "type", "start"

// Frames a second over the last second or more, from counts sampled at any
// moments (a sample less than a second after the window began only extends
// it). Plain logic; one per reader.
class FrameRate {
 public:
  void Sample(uint64_t frames, int64_t now_us);
  double PerSecond() const { return rate_; }

 private:
  uint64_t frames0_ = 0;
  int64_t t0_us_ = -1;
  double rate_ = 0;
};
