// The Windows build under wine, against the native r94sim: the pty r94sim
// makes is the COM port of the wine prefix (dosdevices/comN points at
// r94sim's --link name, which follows the pty through an unplug), so the
// Windows link thread, port set-up, reconnect and console interrupt run on
// real bytes. Each case has a COM number of its own: the cases run at once.
// The terminal ends as a window program does, by WM_CLOSE (tests/e2e/windows/wine.h).
#include "e2e/windows/wine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

constexpr const char* kSettings = "R94CLCD.CFG";
constexpr const char* kLink = "ttyR94";
constexpr int kWineStartS = 30;  // a program up under wine, on a loaded machine
constexpr int kScenarioS = 90;   // a whole scenario, its own deadlines included

const std::vector<std::string> kWineEnv = {"WINEPREFIX=" R94_WINEPREFIX, "WINEDEBUG=-all",
                                           "WINEDLLOVERRIDES=mscoree,mshtml="};

// The prefix's server runs before any program does: a program that starts
// it would hand the server its stdout and stderr, which then stay open
// after the program has ended.
class WineServer : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(std::system(R94_WINE_PREFIX_SCRIPT " " R94_WINEPREFIX " start >/dev/null"), 0);
    ASSERT_EQ(std::system(R94_WINE_PREFIX_SCRIPT " " R94_WINEPREFIX_X " make >/dev/null"), 0);
  }
};
const auto* const kWineServer = ::testing::AddGlobalTestEnvironment(new WineServer);

// dosdevices/comN as a link to `target` for as long as the object lives.
class ComPort {
 public:
  ComPort(int n, const std::string& target)
      : path_(std::string(R94_WINEPREFIX) + "/dosdevices/com" + std::to_string(n)) {
    ::unlink(path_.c_str());
    ok_ = ::symlink(target.c_str(), path_.c_str()) == 0;
  }
  ~ComPort() { ::unlink(path_.c_str()); }
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

bool StartTerminal(Child* c, const TempDir& dir, const std::string& device) {
  const std::string exe = wine::OwnTerminal(dir);
  return !exe.empty() &&
         c->Start("/usr/bin/wine", {dir.File(exe), "--headless", "--device", device}, dir.path(),
                  kWineEnv);
}

// A pty's slave kept locked while the test runs. These ptys are in the
// system's /dev/pts (wine's server must see them), and wine takes a COM port
// with neither the lock nor the exclusive flag the native programs use, so
// a native terminal elsewhere that retries a stale /dev/pts name (a number
// the kernel gave out anew to this test's pty) would open it beside wine's
// terminal and flush its line; with the lock held here it finds the port in
// use and leaves it alone.
class SlaveLock {
 public:
  explicit SlaveLock(const std::string& slave)
      : fd_(::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {
    ok_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  explicit SlaveLock(int held) : ok_(::flock(held, LOCK_EX | LOCK_NB) == 0) {}
  ~SlaveLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  SlaveLock(const SlaveLock&) = delete;
  SlaveLock& operator=(const SlaveLock&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// r94sim on a new pty with its link in `dir`; false if it printed no path.
bool StartSim(Child* sim, const TempDir& dir, const std::vector<std::string>& more) {
  std::vector<std::string> args = {"--pty", "--link", dir.File(kLink)};
  args.insert(args.end(), more.begin(), more.end());
  return sim->Start(R94SIM_BIN, args, dir.path()) && sim->WaitStdout("\n", Seconds(kWineStartS));
}

// The pty r94sim printed first.
std::string FirstPty(const Child& sim) { return sim.out().substr(0, sim.out().find('\n')); }

// The terminal started in `dir` closed from outside (taskkill), then a
// clean exit.
void CloseCleanly(Child& c, const TempDir& dir) {
  ASSERT_TRUE(wine::Close(R94_WINEPREFIX, wine::TerminalName(dir)));
  int status = 0;
  ASSERT_TRUE(c.WaitEnd(Seconds(kWineStartS), &status)) << "no exit after WM_CLOSE\n" << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
}

struct WineCase {
  const char* name;
  const char* file;    // under e2e/scenarios/
  int com;             // the prefix's COM number
  const char* device;  // what the terminal is told
  uint8_t prep;        // the switch position in the settings file
  int reconnects;      // unplugs, each followed by a new connection with frames
};

void PrintTo(const WineCase& c, std::ostream* os) { *os << c.name; }

class WineTerminal : public ::testing::TestWithParam<WineCase> {};

TEST_P(WineTerminal, ScenarioHoldsAndClosingKeepsTheSwitch) {
  const WineCase& tc = GetParam();
  TempDir dir;
  // Bytes past the first are dropped by the orderly end's rewrite, so the
  // file after the close shows that the shutdown saved it.
  ASSERT_TRUE(dir.Write(kSettings, {tc.prep, 0x55, 0x55}));
  Child sim;
  ASSERT_TRUE(StartSim(&sim, dir, {"--scenario", std::string(R94_E2E_SCENARIOS) + "/" + tc.file}))
      << sim.err();
  ComPort port(tc.com, dir.File(kLink));
  ASSERT_TRUE(port.ok());
  const SlaveLock lock(FirstPty(sim));
  ASSERT_TRUE(lock.ok());

  Child term;
  ASSERT_TRUE(StartTerminal(&term, dir, tc.device));
  int status = 0;
  ASSERT_TRUE(sim.WaitEnd(Seconds(kScenarioS), &status)) << "scenario still running\n"
                                                         << sim.err() << "r94panel.exe:\n"
                                                         << term.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim:\n"
                                          << sim.err() << "r94panel.exe:\n"
                                          << term.err();
  if (tc.reconnects > 0) {
    // Each unplug is told, and is followed by an opening that carries
    // frames. (Under wine on a loaded machine a pty opened anew is now and
    // then lost once more right after; the terminal then opens it again, so
    // the count of openings is not fixed here.)
    EXPECT_TRUE(term.WaitStderr("link lost", Seconds(kWineStartS))) << term.err();
    const std::string& err = term.err();
    size_t at = 0;
    for (int i = 0; i < tc.reconnects; ++i) {
      at = err.find("link lost", at);
      ASSERT_NE(at, std::string::npos) << err;
      at = err.find("device opened", at);
      ASSERT_NE(at, std::string::npos) << err;
      at = err.find(": link up\r\n", at);  // Windows ends its lines with CR LF
      ASSERT_NE(at, std::string::npos) << err;
    }
  }
  CloseCleanly(term, dir);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{tc.prep});
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, WineTerminal,
    ::testing::Values(WineCase{"StartupReleasesAndPeriodicState", "startup.scn", 3, "COM3", 3, 0},
                      WineCase{"GarbageAndBadFrames", "garbage.scn", 4, "com4", 0, 0},
                      // COM10 and above exist only in the device namespace.
                      WineCase{"UnplugAndReplug", "reconnect.scn", 11, "\\\\.\\COM11", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A second terminal on a port the first one holds says so, leaves the
// first one's link alone, and takes the port once the first has gone.
TEST(WinePort, SecondTerminalIsToldThePortIsInUseAndTakesItLater) {
  TempDir dir, dir2;
  ComPort port(6, dir.File(kLink));
  ASSERT_TRUE(port.ok());
  // The first terminal waits for a port that is not there yet, and says
  // when it has it.
  Child first, second, sim;
  ASSERT_TRUE(StartTerminal(&first, dir, "COM6"));
  ASSERT_TRUE(first.WaitStderr("not found; retrying every second", Seconds(kWineStartS)))
      << first.err();
  ASSERT_TRUE(StartSim(&sim, dir, {})) << sim.err();
  const SlaveLock lock(FirstPty(sim));
  ASSERT_TRUE(lock.ok());
  ASSERT_TRUE(first.WaitStderr(": link up\r\n", Seconds(kWineStartS))) << first.err();

  ASSERT_TRUE(StartTerminal(&second, dir2, "\\\\.\\com6"));
  ASSERT_TRUE(second.WaitStderr("in use by another program", Seconds(kWineStartS))) << second.err();
  CloseCleanly(first, dir);
  EXPECT_EQ(Child::Count(first.err(), "link lost"), 0) << first.err();
  ASSERT_TRUE(second.WaitStderr(": link up\r\n", Seconds(kWineStartS))) << second.err();
  CloseCleanly(second, dir2);
}

// A null-modem cable between two ptys: what either program writes to its
// port reaches the other's, until the cable goes.
class Cable {
 public:
  Cable(e2e::Pty& a, e2e::Pty& b) : a_(a), b_(b), stop_(::eventfd(0, EFD_CLOEXEC)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~Cable() {
    const uint64_t one = 1;
    (void)!::write(stop_, &one, sizeof one);
    thread_.join();
    ::close(stop_);
  }
  Cable(const Cable&) = delete;
  Cable& operator=(const Cable&) = delete;

 private:
  void Run() {
    for (;;) {
      pollfd p[3] = {{stop_, POLLIN, 0}, {a_.master(), POLLIN, 0}, {b_.master(), POLLIN, 0}};
      if (::poll(p, 3, -1) < 0) continue;
      if (p[0].revents) return;
      if (p[1].revents & POLLIN) Pass(a_, b_);
      if (p[2].revents & POLLIN) Pass(b_, a_);
    }
  }
  static void Pass(e2e::Pty& from, e2e::Pty& to) {
    uint8_t buf[512];
    const ssize_t n = ::read(from.master(), buf, sizeof buf);
    if (n > 0) to.Write(Bytes(buf, buf + n));
  }

  e2e::Pty& a_;
  e2e::Pty& b_;
  int stop_;
  std::thread thread_;
};

// r94sim.exe serves a COM port as the native one serves a tty: the Windows
// controller and the Windows terminal on two ports joined by a cable.
TEST(WineSim, ServesAComPortToTheTerminal) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {3}));
  e2e::Pty sim_side, term_side;
  ASSERT_TRUE(sim_side.ok() && term_side.ok());
  ComPort sim_port(12, sim_side.slave()), term_port(13, term_side.slave());
  ASSERT_TRUE(sim_port.ok() && term_port.ok());
  const SlaveLock sim_lock(sim_side.held_slave()), term_lock(term_side.held_slave());
  ASSERT_TRUE(sim_lock.ok() && term_lock.ok());
  Cable cable(sim_side, term_side);
  Child sim, term;
  ASSERT_TRUE(sim.Start("/usr/bin/wine",
                        {R94SIM_EXE, "--device", "COM12", "--scenario",
                         std::string(R94_E2E_SCENARIOS) + "/startup.scn"},
                        dir.path(), kWineEnv));
  ASSERT_TRUE(StartTerminal(&term, dir, "COM13"));
  int status = 0;
  ASSERT_TRUE(sim.WaitEnd(Seconds(kScenarioS), &status)) << "scenario still running\n"
                                                         << sim.err() << "r94panel.exe:\n"
                                                         << term.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim.exe:\n"
                                          << sim.err() << "r94panel.exe:\n"
                                          << term.err();
  CloseCleanly(term, dir);
}

// No pseudo-terminals on Windows: the demo's simulated controller talks to
// the terminal through a byte pipe inside the process, and the receiver and
// transmitter run on it as on a port.
TEST(WineDemo, TourReachesTheTerminalThroughThePipeAndClosingKeepsTheSwitch) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {5}));
  Child c;
  std::vector<std::string> env = kWineEnv;
  env.push_back("R94_DEMO_TRACE=1");
  const std::string exe = wine::OwnTerminal(dir);
  ASSERT_FALSE(exe.empty());
  ASSERT_TRUE(c.Start("/usr/bin/wine", {dir.File(exe), "--headless", "--tour"}, dir.path(), env));
  // The tour's first act, and the terminal's saved position 5 at the
  // controller.
  for (const char* step : {"mode 12 reached the terminal", "mode 0 reached the terminal",
                           "mode 27 reached the terminal"})
    ASSERT_TRUE(c.WaitStderr(step, Seconds(kScenarioS))) << c.err();
  EXPECT_NE(c.err().find("panel state 0x06 reached the controller"), std::string::npos) << c.err();
  CloseCleanly(c, dir);
  EXPECT_EQ(c.err().find("link lost"), std::string::npos) << c.err();
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{5});
}

}  // namespace
