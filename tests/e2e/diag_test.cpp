// The link's diagnosis, end to end: the built terminal on a pseudo-terminal
// whose other end is a controller that says nothing, one that sends bytes
// that never make a frame (a wrong speed or parity looks like that), one
// whose frames all fail the checksum, and a good one. Each must give its
// state line on stderr, stamped, once; SIGUSR1 must give the counters.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <regex>
#include <thread>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

// The diagnosis needs 5 s of a line's behaviour; the rest is margin for a
// loaded machine.
constexpr int kWaitS = 30;

Bytes Frame(uint8_t type, const Bytes& data) {
  Bytes f{0xAA, type, static_cast<uint8_t>(data.size())};
  f.insert(f.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : f) sum = static_cast<uint8_t>(sum + b);
  f.push_back(static_cast<uint8_t>(-sum));
  return f;
}

enum class Line : uint8_t { Silent, Random, BadChecksum, Good };

// What the controller's side writes every 20 ms while it talks.
Bytes Chunk(Line line, std::mt19937* rng) {
  switch (line) {
    case Line::Silent: return {};
    case Line::Random: {
      // Any byte, but never a type byte right after a start byte: no frame
      // can ever begin, as on a line at the wrong speed.
      Bytes b(48);
      for (size_t i = 0; i < b.size(); ++i) {
        uint8_t v = static_cast<uint8_t>((*rng)());
        if (i > 0 && b[i - 1] == 0xAA && v >= 0x55 && v <= 0x5A) v ^= 0x80;
        b[i] = v;
      }
      return b;
    }
    case Line::BadChecksum: {
      Bytes f = Frame('U', Bytes(141, 0x21));
      f.back() = static_cast<uint8_t>(f.back() + 1);
      return f;
    }
    case Line::Good: return Frame('U', Bytes(141, 0x21));
  }
  return {};
}

// The controller's side, on its own thread, until told to stop or pause.
class Controller {
 public:
  Controller(Pty* pty, Line line) : pty_(pty), line_(line), thread_([this] { Run(); }) {}
  ~Controller() {
    stop_ = true;
    thread_.join();
  }
  void Pause(bool p) { paused_ = p; }

 private:
  void Run() {
    std::mt19937 rng(94);
    while (!stop_) {
      if (!paused_) {
        const Bytes b = Chunk(line_, &rng);
        if (!b.empty()) pty_->Write(b);
        pty_->Pending();  // the panel's messages, unread otherwise
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the line's pace, not a wait
    }
  }
  Pty* pty_;
  Line line_;
  std::atomic<bool> stop_{false}, paused_{false};
  std::thread thread_;
};

void StopCleanly(Child& c) {
  ASSERT_TRUE(c.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
}

// "2024-05-07 09:13:02.250 +0200 r94panel: <device>: <text>" on a line of its own.
bool HasStampedLine(const std::string& err, const std::string& device, const std::string& text) {
  const std::regex line(
      "(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d{4} "
      "r94panel: " +
      std::regex_replace(device, std::regex("[/.]"), "\\$&") + ": " +
      std::regex_replace(text, std::regex("[.,()]"), "\\$&") + "\n");
  return std::regex_search(err, line);
}

// The number after `label` in the summary's lines.
long CountAfter(const std::string& err, const std::string& label) {
  const size_t at = err.rfind(label);
  return at == std::string::npos ? -1 : std::strtol(err.c_str() + at + label.size(), nullptr, 10);
}

const char kGarbled[] =
    "bytes but no valid frame for 5 s: check the speed 115200, 8 data bits, even parity, 1 stop "
    "bit, and the cable";

struct DiagCase {
  const char* name;
  Line line;
  const char* state;    // the line that must come after "device opened"
  const char* counter;  // a summary counter that must be above 0 ("" none)
};

void PrintTo(const DiagCase& c, std::ostream* os) { *os << c.name; }

class Diagnosis : public ::testing::TestWithParam<DiagCase> {};

TEST_P(Diagnosis, SaysWhatTheLineDoesOnce) {
  const DiagCase& tc = GetParam();
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  Controller controller(&pty, tc.line);

  ASSERT_TRUE(c.WaitStderr(std::string(": ") + tc.state + "\n", Seconds(kWaitS))) << c.err();
  EXPECT_TRUE(HasStampedLine(c.err(), pty.slave(), "device opened")) << c.err();
  EXPECT_TRUE(HasStampedLine(c.err(), pty.slave(), tc.state)) << c.err();
  EXPECT_LT(c.err().find("device opened"), c.err().find(tc.state)) << c.err();

  ASSERT_TRUE(c.Signal(SIGUSR1));
  ASSERT_TRUE(c.WaitStderr("reconnects", Seconds(kWaitS))) << c.err();
  if (*tc.counter) {
    EXPECT_GT(CountAfter(c.err(), tc.counter), 0) << c.err();
  }
  if (tc.line != Line::Good) {
    EXPECT_EQ(CountAfter(c.err(), "frames "), 0) << c.err();
  }
  StopCleanly(c);
  EXPECT_EQ(Child::Count(c.err(), std::string(": ") + tc.state + "\n"), 1) << c.err();
  EXPECT_EQ(Child::Count(c.err(), "device opened\n"), 1) << c.err();
  if (tc.line != Line::Good) {
    EXPECT_EQ(Child::Count(c.err(), "link up"), 0) << c.err();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Diagnosis,
    ::testing::Values(DiagCase{"NothingComes", Line::Silent, "no frames for 5 s", ""},
                      DiagCase{"RandomBytes", Line::Random, kGarbled, "stray bytes "},
                      DiagCase{"EveryChecksumWrong", Line::BadChecksum, kGarbled, "checksum "},
                      DiagCase{"GoodFrames", Line::Good, "link up", "U "}),
    [](const auto& info) { return std::string(info.param.name); });

// A good controller that falls silent and comes back: each change once, in
// order, and the link up is said on the first connection too.
TEST(Diagnosis, SilenceAndBack) {
  TempDir dir;
  Pty pty;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  Controller controller(&pty, Line::Good);
  ASSERT_TRUE(c.WaitStderr(": link up\n", Seconds(kWaitS))) << c.err();
  controller.Pause(true);
  ASSERT_TRUE(c.WaitStderr(": no frames for 5 s\n", Seconds(kWaitS))) << c.err();
  controller.Pause(false);
  ASSERT_TRUE(c.WaitStderr(": link back\n", Seconds(kWaitS))) << c.err();
  StopCleanly(c);
  const std::string& e = c.err();
  EXPECT_LT(e.find("device opened"), e.find("link up")) << e;
  EXPECT_LT(e.find("link up"), e.find("no frames for 5 s")) << e;
  EXPECT_LT(e.find("no frames for 5 s"), e.find("link back")) << e;
  EXPECT_EQ(Child::Count(e, "link up"), 1) << e;
  EXPECT_EQ(e2e::WithoutLinkReports(e), "");
}

}  // namespace
