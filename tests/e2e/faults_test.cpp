// The built r94panel when things go wrong around it: its window destroyed by
// another X client, the terminal it was started from gone (SIGHUP), an
// earlier run killed in the middle of a write, and keys that change together
// while the program is busy. A real window under Xvfb, real keys (xdotool),
// the link on a pseudo-terminal.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/window.h"

namespace {

using e2e::Bytes;
using e2e::kWaitS;
using e2e::Seconds;

constexpr const char* kSettings = "R94CLCD.CFG";

using e2e::IsFullState;

class Faults : public ::testing::Test {
 protected:
  // Xvfb, the terminal in its window with the settings byte `prep`, its
  // start-up messages read and the focus on it. A held key must not repeat
  // within a case.
  void Start(uint8_t prep) {
    ASSERT_TRUE(win_.StartServer(e2e::kSlowRepeat));
    ASSERT_TRUE(pty_.ok());
    ASSERT_TRUE(dir_.Write(kSettings, {prep}));
    ASSERT_TRUE(win_.StartPanel({"--device", pty_.slave(), "--scale", "1"}, dir_.path()));
    ASSERT_TRUE(e2e::ReadStartup(pty_, prep));
    window_ = win_.window;
    ASSERT_TRUE(win_.Focus());
  }

  bool Xdo(const std::vector<std::string>& args) { return win_.Xdo(args); }

  void ExpectKey(uint8_t type, uint8_t index) { e2e::ExpectKey(pty_, type, index); }

  // The program's exit: its status, no sanitizer report, no abort.
  void ExpectExit(int code) {
    int status = 0;
    ASSERT_TRUE(panel_.WaitExit(Seconds(kWaitS), &status)) << "still running";
    EXPECT_TRUE(e2e::ExitedWith(status, code)) << "status " << status << "\n" << panel_.err();
    EXPECT_EQ(panel_.err().find("Sanitizer"), std::string::npos) << panel_.err();
    EXPECT_EQ(panel_.err().find("terminate"), std::string::npos) << panel_.err();
  }

  Bytes Saved() {
    Bytes saved;
    EXPECT_TRUE(dir_.Read(kSettings, &saved)) << "no settings file";
    return saved;
  }

  // The key events of `keys` sent while the program is stopped, so that
  // they all wait for one pass, as they would behind a long pass.
  void WhileBusy(const std::vector<std::string>& keys) {
    ASSERT_TRUE(panel_.Signal(SIGSTOP));
    std::vector<std::string> args = {"keydown", "--delay", "0"};
    args.insert(args.end(), keys.begin(), keys.end());
    const bool sent = Xdo(args);
    ASSERT_TRUE(panel_.Signal(SIGCONT));
    ASSERT_TRUE(sent);
  }

  e2e::TempDir dir_;
  e2e::Pty pty_;
  e2e::PanelWindow win_;
  e2e::Child& panel_ = win_.panel;
  Window window_ = 0;
};

// Another X client destroys the window while F3 is held: the controller
// learns that F3 is let go, the position is kept, and the program says why
// and ends with status 1, not with an abort.
TEST_F(Faults, WindowDestroyedByAnotherClientEndsInOrder) {
  Start(2);
  ASSERT_TRUE(Xdo({"keydown", "F3"}));
  ExpectKey('l', 0x02);
  ASSERT_TRUE(Xdo({"windowclose", std::to_string(window_)}));
  ExpectKey('L', 0x02);
  ExpectExit(1);
  EXPECT_NE(panel_.err().find("the window is gone"), std::string::npos) << panel_.err();
  EXPECT_EQ(Saved(), Bytes{2});
  Xdo({"keyup", "F3"});
}

struct SignalCase {
  const char* name;
  int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class FaultsSignal : public Faults, public ::testing::WithParamInterface<SignalCase> {};

// The terminal or the ssh session it was started from went away (SIGHUP),
// or Ctrl+\ was pressed there (SIGQUIT): the same orderly end as SIGTERM.
TEST_P(FaultsSignal, EndsAsSigtermDoesWithTheHeldKeyReleased) {
  Start(4);
  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  ExpectKey('l', 0x00);
  ASSERT_TRUE(panel_.Signal(GetParam().sig));
  ExpectKey('L', 0x00);
  ExpectExit(0);
  EXPECT_EQ(Saved(), Bytes{4});
  Xdo({"keyup", "F1"});
}

INSTANTIATE_TEST_SUITE_P(Signals, FaultsSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP},
                                           SignalCase{"SIGQUIT", SIGQUIT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Keys that change together go out in the transmitter's order, F1 first,
// whatever order their events came in.
TEST_F(Faults, KeysChangedTogetherGoOutF1First) {
  Start(0);
  WhileBusy({"F2", "F1"});
  ExpectKey('l', 0x00);
  ExpectKey('l', 0x03);
  ASSERT_TRUE(Xdo({"keyup", "F1"}));
  ExpectKey('L', 0x00);
  ASSERT_TRUE(Xdo({"keyup", "F2"}));
  ExpectKey('L', 0x03);
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  ExpectExit(0);
}

// F4's event before F3's in one batch is still F4 under a held F3: the
// overlay toggle, never reported to the controller.
TEST_F(Faults, F4BeforeF3TogetherIsTheOverlayToggle) {
  Start(0);
  WhileBusy({"F4", "F3"});
  ExpectKey('l', 0x02);
  ASSERT_TRUE(Xdo({"keyup", "F4"}));
  ASSERT_TRUE(Xdo({"keyup", "F3"}));
  // Nothing for F4 came in between.
  ExpectKey('L', 0x02);
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  ExpectExit(0);
}

// --- A stderr that takes nothing ----------------------------------------------

enum class Stopped : uint8_t { FullPipe, ConsoleCtrlS };

struct StderrCase {
  const char* name;
  Stopped how;
};

void PrintTo(const StderrCase& c, std::ostream* os) { *os << c.name; }

class FaultsStderr : public Faults, public ::testing::WithParamInterface<StderrCase> {
 protected:
  ~FaultsStderr() override {
    for (int fd : {give_, keep_})
      if (fd >= 0) ::close(fd);
  }

  // A stderr that blocks the first write: a pipe filled up whose reader
  // never reads, or a console whose output Ctrl+S stopped. The test keeps
  // both ends to the end.
  ::testing::AssertionResult MakeStopped(Stopped how) {
    if (how == Stopped::FullPipe) {
      int p[2];
      if (::pipe2(p, O_CLOEXEC) != 0) return ::testing::AssertionFailure() << "no pipe";
      keep_ = p[0];
      give_ = p[1];
      ::fcntl(give_, F_SETFL, O_NONBLOCK);
      const std::string filler(4096, '.');
      while (::write(give_, filler.data(), filler.size()) > 0) {
      }
      ::fcntl(give_, F_SETFL, 0);
      return ::testing::AssertionSuccess();
    }
    termios t{};
    ::tcgetattr(console_.master(), &t);
    ::cfmakeraw(&t);
    t.c_iflag |= IXON;
    ::tcsetattr(console_.master(), TCSANOW, &t);
    give_ = ::open(console_.slave().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (give_ < 0) return ::testing::AssertionFailure() << "no console";
    if (::write(console_.master(), "\x13", 1) != 1)
      return ::testing::AssertionFailure() << "no Ctrl+S";
    // Stopped once the console takes no more output.
    const bool stopped = e2e::WaitFor(Seconds(kWaitS), [&] {
      pollfd p{give_, POLLOUT, 0};
      return ::poll(&p, 1, 0) == 0;
    });
    return stopped ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "the console still writes";
  }

  e2e::Pty console_;
  int give_ = -1, keep_ = -1;
};

// The terminal logs (the device opened, the link up, the summaries asked
// for with SIGUSR1) to a stderr that takes nothing: the keys and the
// switch still reach the controller, the full state still comes every
// 3 s, and SIGTERM still ends it in order with the position saved.
TEST_P(FaultsStderr, TheLinkAndTheKeysNeverWaitForIt) {
  ASSERT_TRUE(MakeStopped(GetParam().how));
  panel_.StderrTo(give_);
  ASSERT_NO_FATAL_FAILURE(Start(3));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(pty_.Write(wire::Frame('U', Bytes(141, 0x21))));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(panel_.Signal(SIGUSR1));
  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  ExpectKey('l', 0x00);
  ASSERT_TRUE(Xdo({"keyup", "F1"}));
  ExpectKey('L', 0x00);
  ASSERT_TRUE(Xdo({"key", "Right"}));
  uint8_t last = 4;
  e2e::ExpectState(pty_, &last, 5);
  // Two more, from the 3 s clock alone.
  for (int i = 0; i < 2; ++i) {
    Bytes got;
    ASSERT_TRUE(pty_.ReadMessage(&got, Seconds(kWaitS))) << "no full state";
    EXPECT_EQ(got, (Bytes{0x0F, 5}));
  }
  ASSERT_TRUE(panel_.Signal(SIGTERM));
  ExpectExit(0);
  EXPECT_EQ(Saved(), Bytes{4});
}

INSTANTIATE_TEST_SUITE_P(Stderr, FaultsStderr,
                         ::testing::Values(StderrCase{"PipeNobodyReads", Stopped::FullPipe},
                                           StderrCase{"ConsoleStoppedWithCtrlS",
                                                      Stopped::ConsoleCtrlS}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a run killed in the middle of its writes left behind is gone once
// the next run has started; the files themselves stay.
TEST(FaultsFiles, TheNextStartRemovesTemporaryFilesOfKilledWrites) {
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  const Bytes junk(64, 0xEE);
  ASSERT_TRUE(dir.Write(kSettings, {3}));
  ASSERT_TRUE(dir.Write("SCR_03.BMP", junk));
  for (const char* left : {"R94CLCD.CFG.tmp", "SCR_03.BMP.tmp", "SCR_FF.BMP.tmp"})
    ASSERT_TRUE(dir.Write(left, junk)) << left;
  e2e::Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  // The first message comes after the start-up has tidied up.
  Bytes got;
  ASSERT_TRUE(pty.ReadMessage(&got, Seconds(kWaitS))) << c.err();
  EXPECT_EQ(got, (Bytes{0x0F, 0x04}));
  for (const char* left : {"R94CLCD.CFG.tmp", "SCR_03.BMP.tmp", "SCR_FF.BMP.tmp"})
    EXPECT_FALSE(dir.Exists(left)) << left;
  EXPECT_TRUE(dir.Exists("SCR_03.BMP"));
  ASSERT_TRUE(c.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << c.err();
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{3});
}

}  // namespace
