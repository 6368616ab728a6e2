// Opening the port, for the terminal and for r94sim --device, against real
// pseudo-terminals: the line the terminal sets up, a pty opened a second
// time, a port another program holds (waited for by the terminal, refused by
// r94sim without a trace on it), a port minicom holds by its lock file.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Deadline;
using e2e::kWaitS;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

constexpr const char* kSettings = "R94CLCD.CFG";
constexpr int kNobody = 65534;

// The full panel state with no key held: the selector position + 1.
Bytes FullState(uint8_t prep) { return {0x0F, static_cast<uint8_t>(prep + 1)}; }

void StopCleanly(Child& c) {
  ASSERT_TRUE(c.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
  EXPECT_EQ(c.err().find("Sanitizer"), std::string::npos) << c.err();
}

void ExpectNextMessage(Pty& pty, const Bytes& want, const Deadline& d) {
  Bytes got;
  ASSERT_TRUE(pty.ReadMessage(&got, d)) << "waiting for " << e2e::Hex(want);
  EXPECT_EQ(got, want) << "got " << e2e::Hex(got) << ", expected " << e2e::Hex(want);
}

int Exclusive(int fd) {
  int on = -1;
  return ::ioctl(fd, TIOCGEXCL, &on) == 0 ? on : -1;
}

// Whether a program that has the port open without its lock can take the
// lock now (another open file description, as another program has).
bool LockFree(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// What an open of the port by an ordinary user gives: 0 or the errno (EBUSY
// while the port is in exclusive use). Root is let through exclusive use, so
// a root test opens as nobody.
int OpenByAnotherUser(const std::string& path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(255);
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ::_exit(fd >= 0 ? 0 : errno);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void ExpectSameLine(const termios& a, const termios& b) {
  EXPECT_EQ(a.c_iflag, b.c_iflag);
  EXPECT_EQ(a.c_oflag, b.c_oflag);
  EXPECT_EQ(a.c_cflag, b.c_cflag);
  EXPECT_EQ(a.c_lflag, b.c_lflag);
  EXPECT_EQ(Bytes(a.c_cc, a.c_cc + NCCS), Bytes(b.c_cc, b.c_cc + NCCS));
  EXPECT_EQ(cfgetispeed(&a), cfgetispeed(&b));
  EXPECT_EQ(cfgetospeed(&a), cfgetospeed(&b));
}

// A line unlike the link's, so any change shows: cooked, echoing, 9600 7O2.
void SetForeignLine(int fd) {
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST;
  t.c_lflag |= ICANON | ECHO | ISIG;
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7 | CSTOPB | PARODD;
  t.c_cc[VMIN] = 1;
  ASSERT_EQ(cfsetispeed(&t, B9600), 0);
  ASSERT_EQ(cfsetospeed(&t, B9600), 0);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
}

// The link's line as a previous terminal left it: raw 8E1 (a pty keeps no
// parity) at 115200.
void SetLinkLine(int fd) {
  termios t{};
  ASSERT_EQ(::tcgetattr(fd, &t), 0);
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  ASSERT_EQ(cfsetispeed(&t, B115200), 0);
  ASSERT_EQ(cfsetospeed(&t, B115200), 0);
  ASSERT_EQ(::tcsetattr(fd, TCSANOW, &t), 0);
}

// Holds the port as another program would: its lock and, if asked, its
// exclusive use. The descriptor stays the test's; Release gives both back.
void Hold(int fd, bool exclusive) {
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  if (exclusive) {
    ASSERT_EQ(::ioctl(fd, TIOCEXCL), 0);
  }
}
void Release(int fd) {
  ASSERT_EQ(::ioctl(fd, TIOCNXCL), 0);
  ASSERT_EQ(::flock(fd, LOCK_UN), 0);
}

// --- The terminal's line -------------------------------------------------------

TEST(SerialPort, TerminalSetsUpARawLineAt115200AndHoldsItAlone) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  SetForeignLine(pty.held_slave());
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  ExpectNextMessage(pty, FullState(0), Seconds(kWaitS));

  termios t{};
  ASSERT_EQ(::tcgetattr(pty.held_slave(), &t), 0);
  // 8 data bits, 1 stop bit, no flow control; a pty keeps no parity, so
  // PARENB is not looked at.
  EXPECT_EQ(t.c_cflag & (CSIZE | PARODD | CSTOPB | CRTSCTS | CMSPAR | CREAD | CLOCAL),
            tcflag_t{CS8 | CREAD | CLOCAL});
  EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR |
                         BRKINT | IGNBRK),
            0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetispeed(&t), speed_t{B115200});
  EXPECT_EQ(cfgetospeed(&t), speed_t{B115200});
  EXPECT_EQ(Exclusive(pty.held_slave()), 1);
  EXPECT_FALSE(LockFree(pty.slave()));

  StopCleanly(c);
  // Given back as it ends.
  EXPECT_EQ(Exclusive(pty.held_slave()), 0);
  EXPECT_TRUE(LockFree(pty.slave()));
  EXPECT_EQ(e2e::WithoutReports(c.err()), "");
}

// --- A pty opened again ----------------------------------------------------------

// Waits until a terminal has the pty set up (115200 shows on it) or holds it
// exclusively, which it takes just before.
bool WaitForSetUp(const std::string& path, const Deadline& d) {
  return e2e::WaitFor(d, [&] {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == EBUSY) return true;
    termios t{};
    const bool fast = fd >= 0 && ::tcgetattr(fd, &t) == 0 && cfgetospeed(&t) == B115200;
    if (fd >= 0) ::close(fd);
    return fast;
  });
}

TEST(SerialPort, TerminalStartedTwiceOnOneSimulatorPtyLinksBothTimes) {
  TempDir dir;
  // Each terminal's full state reaches the controller: the first with the
  // switch at 1, the second at 3, each allowed a start.
  ASSERT_TRUE(dir.WriteText("twice.scn",
                            "mode hold\n"
                            "expect state 0x02 within 60000\n"
                            "expect state 0x04 within 60000\n"));
  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN, {"--pty", "--scenario", dir.File("twice.scn")}, dir.path()));
  const std::string slave = sim.FirstLine(Seconds(kWaitS));
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  const e2e::KeepOpen keep(slave);

  ASSERT_TRUE(dir.Write(kSettings, {1}));
  Child first;
  ASSERT_TRUE(first.Start(R94PANEL_BIN, {"--headless", "--device", slave}, dir.path()));
  ASSERT_TRUE(WaitForSetUp(slave, Seconds(kWaitS))) << first.err();
  StopCleanly(first);

  // The pty is at the link's line now: the second set-up changes nothing.
  ASSERT_TRUE(dir.Write(kSettings, {3}));
  Child second;
  ASSERT_TRUE(second.Start(R94PANEL_BIN, {"--headless", "--device", slave}, dir.path()));
  int status = 0;
  ASSERT_TRUE(sim.WaitExit(Seconds(2 * e2e::kStartS), &status)) << "r94sim:\n"
                                                                << sim.err() << "second r94panel:\n"
                                                                << second.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim:\n"
                                          << sim.err() << "second r94panel:\n"
                                          << second.err();
  StopCleanly(second);
  EXPECT_EQ(e2e::WithoutReports(first.err()), "");
  EXPECT_EQ(second.err().find("line settings"), std::string::npos) << second.err();
}

// --- A port another program holds ------------------------------------------------

struct HeldCase {
  const char* name;
  bool linkLine;  // the holder left the link's line on it (as a terminal does)
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class TerminalWaits : public ::testing::TestWithParam<HeldCase> {};

TEST_P(TerminalWaits, ForAHeldPortAndTakesItWithinTwoSecondsOfItsRelease) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  if (GetParam().linkLine) SetLinkLine(pty.held_slave());
  Hold(pty.held_slave(), true);
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  ASSERT_TRUE(c.WaitStderr("in use by another program", Seconds(kWaitS))) << c.err();

  Release(pty.held_slave());
  // Nothing went out while the port was held: the first bytes are the full
  // state, within two seconds (the terminal tries about once a second).
  ExpectNextMessage(pty, FullState(0), Deadline(std::chrono::seconds(2)));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kWaitS))) << c.err();
  EXPECT_EQ(Exclusive(pty.held_slave()), 1);
  StopCleanly(c);
  EXPECT_EQ(c.err().find("line settings"), std::string::npos) << c.err();
}

INSTANTIATE_TEST_SUITE_P(Holders, TerminalWaits,
                         ::testing::Values(HeldCase{"FreshLine", false},
                                           HeldCase{"LinkLineAlreadySet", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  bool exclusive;  // the holder uses TIOCEXCL besides its lock
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class SimDevice : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(SimDevice, RefusedOnAHeldPortLeavesItAsItWas) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const int held = pty.held_slave();
  // An ordinary user may open it, unless it is in exclusive use.
  ASSERT_EQ(::fchmod(held, 0666), 0);
  SetForeignLine(held);
  Hold(held, GetParam().exclusive);
  termios before{};
  ASSERT_EQ(::tcgetattr(held, &before), 0);
  const int exclusiveBefore = Exclusive(held);
  const int openBefore = OpenByAnotherUser(pty.slave());
  ASSERT_EQ(openBefore, GetParam().exclusive ? EBUSY : 0);

  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN, {"--device", pty.slave()}, dir.path()));
  int status = 0;
  ASSERT_TRUE(sim.WaitExit(Seconds(kWaitS), &status)) << sim.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 3)) << "status " << status << "\n" << sim.err();
  EXPECT_NE(sim.err().find(pty.slave() + ": in use by another program"), std::string::npos)
      << sim.err();

  termios after{};
  ASSERT_EQ(::tcgetattr(held, &after), 0);
  ExpectSameLine(before, after);
  EXPECT_EQ(Exclusive(held), exclusiveBefore);
  EXPECT_EQ(OpenByAnotherUser(pty.slave()), openBefore);
  EXPECT_FALSE(LockFree(pty.slave())) << "the holder's lock no longer holds";
  EXPECT_EQ(pty.Pending(), Bytes{}) << "r94sim wrote to a port it was refused";

  // Given back, the port is r94sim's: its configuration frame comes first.
  Release(held);
  Child served;
  ASSERT_TRUE(served.Start(R94SIM_BIN, {"--device", pty.slave()}, dir.path()));
  Bytes got;
  ASSERT_TRUE(pty.Read(3, &got, Seconds(kWaitS))) << served.err();
  EXPECT_EQ(got, (Bytes{0xAA, 'Y', 8}));
  StopCleanly(served);
}

INSTANTIATE_TEST_SUITE_P(Holders, SimDevice,
                         ::testing::Values(RefusedCase{"LockOnly", false},
                                           RefusedCase{"LockAndExclusiveUse", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A port minicom holds ---------------------------------------------------------

// Debian's minicom on a terminal of its own (a pty whose master the test
// reads), with a configuration that sends nothing to the port: it claims
// the port by a lock file in /run/lock alone, named by the path below /dev
// with '/' made '_' (LCK..pts_3).
class Minicom {
 public:
  ~Minicom() { End(SIGKILL); }

  bool Start(const std::string& port, const TempDir& home) {
    std::ofstream(home.File(".minirc.dfl")) << "pu minit\npu mreset\npu mhangup\npu rtscts No\n";
    pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::setenv("HOME", home.path().c_str(), 1);
      ::setenv("TERM", "vt100", 1);
      ::execlp("minicom", "minicom", "-D", port.c_str(), "-b", "115200", nullptr);
      ::_exit(127);
    }
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    return true;
  }
  pid_t pid() const { return pid_; }
  // What it has shown on its terminal so far.
  const std::string& Screen() {
    char buf[4096];
    ssize_t n;
    while (master_ >= 0 && (n = ::read(master_, buf, sizeof buf)) > 0)
      shown_.append(buf, static_cast<size_t>(n));
    return shown_;
  }
  // Ends it with `sig` (or waits for its own end with 0); its exit status.
  int End(int sig, const Deadline& d = Seconds(kWaitS)) {
    if (pid_ <= 0) return -1;
    if (sig) ::kill(pid_, sig);
    int status = -1;
    e2e::WaitFor(d, [&] {
      Screen();
      return ::waitpid(pid_, &status, WNOHANG) == pid_;
    });
    Screen();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string shown_;
};

// The PID a lock file of /run/lock names; 0 while there is none.
long LockOwner(const std::string& name) {
  std::ifstream f("/run/lock/" + name);
  long pid = 0;
  f >> pid;
  return f ? pid : 0;
}

std::string MinicomLockName(const std::string& port) {
  std::string rest = port.substr(std::string("/dev/").size());
  std::replace(rest.begin(), rest.end(), '/', '_');
  return "LCK.." + rest;
}

TEST(SerialPort, APortMinicomHoldsIsWaitedForAndOursRefusesMinicom) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string lock = MinicomLockName(pty.slave());
  Minicom minicom;
  ASSERT_TRUE(minicom.Start(pty.slave(), dir));
  ASSERT_TRUE(e2e::WaitFor(Seconds(kWaitS),
                           [&] {
                             minicom.Screen();
                             termios t{};
                             return LockOwner(lock) == minicom.pid() &&
                                    ::tcgetattr(pty.held_slave(), &t) == 0 &&
                                    cfgetospeed(&t) == B115200;
                           }))
      << "minicom never took the port:\n"
      << minicom.Screen();

  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  ASSERT_TRUE(c.WaitStderr("in use by another program", Seconds(kWaitS))) << c.err();
  EXPECT_NE(c.err().find("/run/lock/" + lock), std::string::npos) << c.err();
  // r94sim --device opens the same way.
  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN, {"--device", pty.slave()}, dir.path()));
  EXPECT_EQ(sim.Finish(Seconds(kWaitS)), 3) << sim.err();
  EXPECT_NE(sim.err().find(pty.slave() + ": in use by another program"), std::string::npos)
      << sim.err();
  EXPECT_EQ(pty.Pending(), Bytes{}) << "bytes on a port minicom holds";

  // minicom ends and takes its lock away: the port is the terminal's, and
  // the lock file now names the terminal.
  minicom.End(SIGTERM);
  ExpectNextMessage(pty, FullState(0), Seconds(kWaitS));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kWaitS))) << c.err();
  EXPECT_EQ(LockOwner(lock), c.pid());

  // A minicom started now is refused by that lock.
  Minicom second;
  ASSERT_TRUE(second.Start(pty.slave(), dir));
  const int status = second.End(0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(second.Screen().find("is locked"), std::string::npos) << second.Screen();

  StopCleanly(c);
  EXPECT_EQ(LockOwner(lock), 0) << "the terminal left its lock file behind";
  EXPECT_EQ(e2e::WithoutReports(c.err()).find("line settings"), std::string::npos) << c.err();
}

// Lock files another program left, in both forms: one whose process lives
// holds the port, one whose process ended is replaced by the terminal's.
struct LockFileCase {
  const char* name;
  bool binary;  // an int of the machine's order, as old programs write it
  bool alive;
};

void PrintTo(const LockFileCase& c, std::ostream* os) { *os << c.name; }

class LockFile : public ::testing::TestWithParam<LockFileCase> {};

TEST_P(LockFile, OfALivingProcessHoldsThePortAndAStaleOneDoesNot) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  const std::string lock = "/run/lock/" + MinicomLockName(pty.slave());
  pid_t pid = 1;  // init lives as long as the test
  if (!GetParam().alive) {
    pid = ::fork();
    if (pid == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
  }
  {
    std::ofstream f(lock, std::ios::binary);
    if (GetParam().binary) {
      const int32_t v = pid;
      f.write(reinterpret_cast<const char*>(&v), sizeof v);
    } else {
      char text[16];
      std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(pid));
      f << text;
    }
    ASSERT_TRUE(f.good()) << lock;
  }
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  if (GetParam().alive) {
    ASSERT_TRUE(
        c.WaitStderr("in use by another program (its lock file " + lock + ")", Seconds(kWaitS)))
        << c.err();
    EXPECT_EQ(pty.Pending(), Bytes{});
    ASSERT_EQ(::unlink(lock.c_str()), 0);  // the other program ends
  }
  ExpectNextMessage(pty, FullState(0), Seconds(kWaitS));
  EXPECT_EQ(LockOwner(MinicomLockName(pty.slave())), c.pid());
  StopCleanly(c);
  EXPECT_EQ(LockOwner(MinicomLockName(pty.slave())), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, LockFile,
                         ::testing::Values(LockFileCase{"TextAlive", false, true},
                                           LockFileCase{"BinaryAlive", true, true},
                                           LockFileCase{"TextStale", false, false},
                                           LockFileCase{"BinaryStale", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
