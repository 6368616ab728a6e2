// The demo's simulated controller inside this process, on its real
// pseudo-terminal: the test takes the terminal's place on the slave, and the
// wheel hook turns the hand wheel the frames then show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/demo_controller.h"
#include "link/records.h"
#include "sim/frames.h"
#include "unit/sim_util.h"

namespace {

constexpr size_t kStatus = sizeof(data1);  // the status record's place in a 'U' frame

int32_t Three(const std::vector<uint8_t>& d, size_t at) { return ldt(d.data() + at); }

// Reads the slave until a 'U' frame satisfies `want` or 20 s pass.
template <typename Want>
bool ReadUntil(int fd, Want want, std::vector<uint8_t>* status) {
  std::vector<uint8_t> stream;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) continue;
    stream.insert(stream.end(), buf, buf + n);
    const std::vector<Frame> frames = SplitFrames(stream);
    for (auto f = frames.rbegin(); f != frames.rend(); ++f) {
      if (f->type != 'U' || f->data.size() != kStatus + sizeof(data3)) continue;
      *status = std::vector<uint8_t>(f->data.begin() + kStatus, f->data.end());
      if (want(*status)) return true;
      break;
    }
    // Keep the tail only: a frame is never longer than kMaxFrame.
    if (stream.size() > 4 * kMaxFrame) stream.erase(stream.begin(), stream.end() - kMaxFrame);
  }
  return false;
}

TEST(DemoWheel, TurnsTheSimulatedHandWheel) {
  DemoWheel(5);  // no demo yet: nothing happens
  std::string slave, error;
  ASSERT_TRUE(DemoStart(false, &slave, &error)) << error;
  const int fd = open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0) << slave;
  termios t;
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);

  // Switch at 0, GO, "Changed grinding wheel?" ANO: manual mode, X selected.
  const uint8_t panel[] = {0x0F, 0x01, 'l', 0x03, 'L', 0x03, 'l', 0x00, 'L', 0x00};
  ASSERT_EQ(write(fd, panel, sizeof panel), static_cast<ssize_t>(sizeof panel));
  std::vector<uint8_t> st;
  const size_t rezim = offsetof(data3, REZIM), erro = offsetof(data3, ERROD);
  ASSERT_TRUE(ReadUntil(
      fd, [&](auto& s) { return s[rezim] == 0 && s[erro] == 0; }, &st));
  const int32_t x = Three(st, offsetof(data3, XOSX));

  // Two detents, too few for the multiplier: 0.010 each.
  DemoWheel(2);
  EXPECT_TRUE(ReadUntil(
      fd, [&](auto& s) { return Three(s, offsetof(data3, XOSX)) != x; }, &st));
  EXPECT_EQ(Three(st, offsetof(data3, XOSX)), x + 20);

  close(fd);
  DemoStop();
  DemoWheel(1);  // after the end: nothing happens
  DemoStop();    // and a second stop is harmless
}

}  // namespace
