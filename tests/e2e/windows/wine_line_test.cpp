// A line that never pauses, under wine: a controller at the full rate sends
// its frames back to back, with no gap in the bytes long enough to end a
// read on its own. Every frame must reach the receiver, and each soon after
// its end, so the display follows the controller: the terminal's own
// recording says what each read gave and which frames each pass drew.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/windows/wine.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kWineStartS = 30;
constexpr int kCom = 14;
constexpr int kStreamS = 10;
// 115200 baud with 11 bits a byte (8 data, even parity, start and stop).
constexpr int64_t kBytesPerSecond = 115200 / 11;
// The display follows the controller at least this often a second.
constexpr double kLeastUpdatesPerSecond = 60;

// A 'U' frame with its 52 data bytes, numbered so that no two in a row are
// alike.
Bytes Frame(uint32_t n) {
  Bytes f = {0xAA, 'U', 52};
  for (int i = 0; i < 52; ++i) f.push_back(static_cast<uint8_t>(n + static_cast<uint32_t>(i)));
  unsigned sum = 0;
  for (uint8_t b : f) sum += b;
  f.push_back(static_cast<uint8_t>(-sum));
  return f;
}

struct Pass {
  int64_t us;
  long frames;
};

struct Reading {
  size_t bytes = 0;  // from the controller, over all reads
  std::vector<Pass> passes;
  int64_t first_read_us = -1, last_read_us = -1;
  bool ended = false;
};

Reading Read(const std::string& file) {
  std::ifstream f(file);
  Reading r;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    int64_t us = 0;
    std::string entry;
    in >> us >> entry;
    if (entry == "R") {
      std::string hex;
      while (in >> hex) ++r.bytes;
      if (r.first_read_us < 0) r.first_read_us = us;
      r.last_read_us = us;
    } else if (entry == "Q") {
      long frames = 0;
      in >> frames;
      r.passes.push_back({us, frames});
    } else if (entry == "E") {
      r.ended = true;
    }
  }
  return r;
}

TEST(WineLine, FramesBackToBackEachReachTheReceiverAndTheDisplayFollows) {
  TempDir dir;
  e2e::Pty line;
  ASSERT_TRUE(line.ok());
  // Wine takes the port without a lock: this keeps native terminals of
  // other tests (retrying a stale /dev/pts name) off it.
  ASSERT_EQ(::flock(line.held_slave(), LOCK_EX | LOCK_NB), 0);
  wine::ComLink port(R94_WINEPREFIX, kCom, line.slave());
  ASSERT_TRUE(port.ok());
  const std::string exe = wine::OwnTerminal(dir);
  ASSERT_FALSE(exe.empty());
  Child term;
  ASSERT_TRUE(term.Start("/usr/bin/wine",
                         {dir.File(exe), "--headless", "--device", "COM" + std::to_string(kCom),
                          "--record", "line.rec"},
                         dir.path(), wine::Env(R94_WINEPREFIX)));
  ASSERT_TRUE(term.WaitStderr("device opened", Seconds(kWineStartS))) << term.err();

  // The bytes at the line's rate, a few at a time: never a pause of even a
  // millisecond or two, as on the wire. What the terminal sends is read
  // and dropped.
  uint32_t sent = 0;
  size_t sent_bytes = 0;
  Bytes pending;
  const Clock::time_point start = Clock::now();
  for (;;) {
    const auto elapsed = Clock::now() - start;
    if (elapsed >= std::chrono::seconds(kStreamS) && pending.empty()) break;
    const int64_t due = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count() *
                        kBytesPerSecond / 1000000;
    while (static_cast<int64_t>(sent_bytes + pending.size()) < due &&
           elapsed < std::chrono::seconds(kStreamS)) {
      const Bytes f = Frame(sent++);
      pending.insert(pending.end(), f.begin(), f.end());
    }
    const size_t n = std::min<size_t>(
        pending.size(), static_cast<size_t>(std::max<int64_t>(0, due - int64_t(sent_bytes))));
    if (n > 0) {
      const ssize_t w = ::write(line.master(), pending.data(), n);
      if (w > 0) {
        pending.erase(pending.begin(), pending.begin() + w);
        sent_bytes += static_cast<size_t>(w);
      }
    }
    uint8_t drop[256];
    while (::read(line.master(), drop, sizeof drop) > 0) {
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));  // the line's pace
  }

  // Until the last frame has been drawn (the recording is written every
  // quarter of a second).
  const std::string rec = dir.File("line.rec");
  Reading r;
  const e2e::Deadline d = Seconds(kWineStartS);
  do {
    r = Read(rec);
    if (!r.passes.empty() && r.passes.back().frames >= static_cast<long>(sent)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // polls the file
  } while (!d.Passed());
  ASSERT_TRUE(wine::Close(R94_WINEPREFIX, wine::TerminalName(dir)));
  int status = 0;
  ASSERT_TRUE(term.WaitEnd(Seconds(kWineStartS), &status)) << term.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << term.err();

  r = Read(rec);
  ASSERT_TRUE(r.ended) << term.err();
  EXPECT_EQ(r.bytes, sent_bytes);
  ASSERT_FALSE(r.passes.empty());
  EXPECT_EQ(r.passes.back().frames, static_cast<long>(sent)) << "frames lost";
  // The passes that drew a frame newer than the pass before, while the
  // frames came.
  long updates = 0, last = 0;
  for (const Pass& p : r.passes) {
    if (p.us > r.last_read_us) break;
    if (p.frames > last) ++updates;
    last = p.frames;
  }
  const double seconds = static_cast<double>(r.last_read_us - r.first_read_us) / 1e6;
  ASSERT_GT(seconds, kStreamS / 2.0);
  EXPECT_GE(static_cast<double>(updates) / seconds, kLeastUpdatesPerSecond)
      << updates << " updates in " << seconds << " s for " << sent << " frames";
}

}  // namespace
