// The built terminal against real pseudo-terminals: what goes out on the
// link at start, periodically and after a reconnect, how it takes frames,
// signals and a device that is missing, vanishes, is taken or is no tty.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

constexpr const char* kSettings = "R94CLCD.CFG";
// A start-up's wait is long enough for a full state (every 3 s) too.
using e2e::kStartS;

// The full panel state with no key held: the selector position + 1.
Bytes FullState(uint8_t prep) { return {0x0F, static_cast<uint8_t>(prep + 1)}; }

using wire::Frame;

void StartTerminal(Child* c, const TempDir& dir, const std::string& device) {
  ASSERT_TRUE(c->Start(R94PANEL_BIN, {"--headless", "--device", device}, dir.path()));
}

// The first five messages of a fresh start, in order.
void ExpectStartup(Pty& pty, uint8_t prep) {
  const Bytes expected[] = {FullState(prep), {'L', 0x00}, {'L', 0x03}, {'L', 0x02}, {'L', 0x01}};
  for (const Bytes& want : expected) {
    Bytes got;
    ASSERT_TRUE(pty.ReadMessage(&got, Seconds(kStartS))) << "waiting for " << e2e::Hex(want);
    EXPECT_EQ(got, want) << "got " << e2e::Hex(got) << ", expected " << e2e::Hex(want);
  }
}

void ExpectNextMessage(Pty& pty, const Bytes& want) {
  Bytes got;
  ASSERT_TRUE(pty.ReadMessage(&got, Seconds(kStartS))) << "waiting for " << e2e::Hex(want);
  EXPECT_EQ(got, want) << "got " << e2e::Hex(got) << ", expected " << e2e::Hex(want);
}

// A quit signal, then a clean exit with no sanitizer finding.
void StopCleanly(Child& c, int sig = SIGTERM) {
  ASSERT_TRUE(c.Signal(sig));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kStartS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
  EXPECT_EQ(c.err().find("Sanitizer"), std::string::npos) << c.err();
}

// --- Start-up --------------------------------------------------------------

struct StartCase {
  const char* name;
  bool file;
  Bytes settings;
  uint8_t prep;  // the position the start-up state must carry
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class StartupMessages : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupMessages, FullStateWithTheSavedPositionThenEveryKeyReleased) {
  const StartCase& tc = GetParam();
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  if (tc.file) {
    ASSERT_TRUE(dir.Write(kSettings, tc.settings));
  }
  Child c;
  StartTerminal(&c, dir, pty.slave());
  ExpectStartup(pty, tc.prep);
  StopCleanly(c);
  EXPECT_EQ(e2e::WithoutReports(c.err()), "");
}

INSTANTIATE_TEST_SUITE_P(Settings, StartupMessages,
                         ::testing::Values(StartCase{"NoFile", false, {}, 0},
                                           StartCase{"Empty", true, {}, 0},
                                           StartCase{"Position4", true, {4}, 4},
                                           StartCase{"Position6", true, {6}, 6},
                                           StartCase{"OnlyFirstByteCounts", true, {2, 5, 6}, 2},
                                           // Past the switch's range: the first position.
                                           StartCase{"OutOfRange", true, {9}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Link, FullStateComesAgainAndAgain) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(dir.Write(kSettings, {3}));
  Child c;
  StartTerminal(&c, dir, pty.slave());
  ExpectStartup(pty, 3);
  // Every 55 ticks, and nothing else in between while no key changes.
  ExpectNextMessage(pty, FullState(3));
  ExpectNextMessage(pty, FullState(3));
  StopCleanly(c);
}

// --- Frames from the controller ----------------------------------------------

// The records have no view without a window; what shows that the frames went
// through the receiver and the intake is a terminal that stays up, keeps
// sending the panel state and ends cleanly under the sanitizers.
TEST(Link, TakesFramesAndGarbageAndKeepsTalking) {
  TempDir dir;
  Pty pty;
  Child c;
  StartTerminal(&c, dir, pty.slave());
  ExpectStartup(pty, 0);

  Bytes status(89, 0);
  status[0] = 26;  // a mode code
  Bytes u(52, 0x11);
  u.insert(u.end(), status.begin(), status.end());
  Bytes v(75, 0xAA);  // start bytes inside the data are data
  v.insert(v.end(), status.begin(), status.end());
  Bytes high = Frame('Z', {}), low = Frame('Y', {1, 2, 3, 4, 5, 6, 7, 8});
  high.back() = static_cast<uint8_t>(high.back() + 1);  // checksums off by one
  low.back() = static_cast<uint8_t>(low.back() - 1);

  Bytes stream;
  auto add = [&](const Bytes& b) { stream.insert(stream.end(), b.begin(), b.end()); };
  add(Frame('Z', {}));
  add(Frame('Y', {1, 2, 3, 4, 5, 6, 7, 8}));
  add(Frame('U', u));
  add(Frame('V', v));
  add(Frame('W', u));
  add(Frame('X', u));
  add(high);
  add(low);
  add({0xAA, 0xAA, 0x55, 0x00, 0x01, 0x02});  // a start that is not one
  add({0x00, 0xFF, 0x13, 0x11, 0x0D, 0x0A});  // line noise, XON/XOFF, CR LF
  add(Frame('U', Bytes(255, 0xFF)));          // longer than any record
  add(Frame('X', {1, 2}));                    // shorter than its records
  for (int i = 0; i < 200; ++i) add(Frame(static_cast<uint8_t>('U' + i % 6), u));
  add(Frame('Z', {}));
  ASSERT_TRUE(pty.Write(stream));

  ExpectNextMessage(pty, FullState(0));
  StopCleanly(c);
  EXPECT_EQ(e2e::WithoutReports(c.err()), "");
}

// --- Signals -----------------------------------------------------------------

struct SignalCase {
  const char* name;
  int sig;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

class QuitSignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(QuitSignal, EndsLikeEscAndSavesThePosition) {
  TempDir dir;
  Pty pty;
  // Several bytes: only the first is the position, and one byte is written back.
  ASSERT_TRUE(dir.Write(kSettings, {5, 1, 2}));
  Child c;
  StartTerminal(&c, dir, pty.slave());
  ExpectStartup(pty, 5);
  StopCleanly(c, GetParam().sig);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{5});
}

INSTANTIATE_TEST_SUITE_P(Signals, QuitSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Link, SignalWithoutDeviceStillSavesThePosition) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {4}));
  Child c;
  StartTerminal(&c, dir, dir.File("nothing-here"));
  ASSERT_TRUE(c.WaitStderr("not found", Seconds(kStartS))) << c.err();
  StopCleanly(c);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{4});
}

// --- The device comes, goes and comes back -------------------------------------

TEST(Link, StartsTalkingWhenTheDeviceAppears) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {2}));
  const std::string path = dir.File("ttyR94");
  Child c;
  StartTerminal(&c, dir, path);
  ASSERT_TRUE(c.WaitStderr("not found", Seconds(kStartS))) << c.err();
  EXPECT_NE(c.err().find(path), std::string::npos) << c.err();

  Pty pty;
  ASSERT_TRUE(dir.Symlink(pty.slave(), "ttyR94"));
  // The full state comes first on the new connection, not three seconds later.
  ExpectNextMessage(pty, FullState(2));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kStartS))) << c.err();
  ExpectNextMessage(pty, FullState(2));
  StopCleanly(c);
}

TEST(Link, UnpluggedAndReplugged) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {1}));
  const std::string path = dir.File("ttyR94");
  Pty first;
  ASSERT_TRUE(dir.Symlink(first.slave(), "ttyR94"));
  Child c;
  StartTerminal(&c, dir, path);
  ExpectStartup(first, 1);

  // The adapter pulled out: its name goes, the slave hangs up. The name
  // first, so that it never names a pty number another test takes next.
  ASSERT_TRUE(dir.Remove("ttyR94"));
  first.Close();
  ASSERT_TRUE(c.WaitStderr("link lost", Seconds(kStartS))) << c.err();
  EXPECT_NE(c.err().find(path + ": link lost"), std::string::npos) << c.err();

  Pty second;
  ASSERT_TRUE(dir.Symlink(second.slave(), "ttyR94"));
  ExpectNextMessage(second, FullState(1));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kStartS), 2)) << c.err();

  // And once more, to show the first reconnect left nothing behind.
  ASSERT_TRUE(dir.Remove("ttyR94"));
  second.Close();
  ASSERT_TRUE(c.WaitStderr("link lost", Seconds(kStartS), 2)) << c.err();
  Pty third;
  ASSERT_TRUE(dir.Symlink(third.slave(), "ttyR94"));
  ExpectNextMessage(third, FullState(1));
  StopCleanly(c);
}

// --- Devices it must not use ---------------------------------------------------

TEST(Link, DeviceLockedByAnotherProgramIsLeftAloneUntilFreed) {
  TempDir dir;
  Pty pty;
  ASSERT_EQ(::flock(pty.held_slave(), LOCK_EX | LOCK_NB), 0);
  Child c;
  StartTerminal(&c, dir, pty.slave());
  ASSERT_TRUE(c.WaitStderr("in use by another program", Seconds(kStartS))) << c.err();

  ASSERT_EQ(::flock(pty.held_slave(), LOCK_UN), 0);
  // The first bytes on the port are the full state: nothing of the start-up
  // messages went to the port while another program held it.
  ExpectNextMessage(pty, FullState(0));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kStartS))) << c.err();
  StopCleanly(c);
}

TEST(Link, SecondTerminalOnTheSamePortIsRefusedOnce) {
  TempDir dir_a, dir_b;
  Pty pty;
  Child a;
  StartTerminal(&a, dir_a, pty.slave());
  ExpectStartup(pty, 0);
  Child b;
  StartTerminal(&b, dir_b, pty.slave());
  ASSERT_TRUE(b.WaitStderr("in use by another program", Seconds(kStartS))) << b.err();
  // Two full states of the first terminal take at least three seconds, so
  // the second one has retried a few times meanwhile: still one line, and
  // the first terminal's stream is undisturbed.
  ExpectNextMessage(pty, FullState(0));
  ExpectNextMessage(pty, FullState(0));
  StopCleanly(b);
  EXPECT_EQ(Child::Count(b.err(), "in use by another program"), 1) << b.err();
  StopCleanly(a);
  EXPECT_EQ(e2e::WithoutReports(a.err()), "");
}

// A device that is there but no terminal is a mistake of the configuration:
// one line and status 2 at start, before any window, and nothing of it or of
// the settings touched.
struct NotTtyCase {
  const char* name;
  std::string (*make)(const TempDir&);  // the device path
  const char* words;
};

void PrintTo(const NotTtyCase& c, std::ostream* os) { *os << c.name; }

class NotATerminal : public ::testing::TestWithParam<NotTtyCase> {};

TEST_P(NotATerminal, IsRefusedAtStartWithOneLineAndStatus2) {
  TempDir dir;
  const std::string path = GetParam().make(dir);
  ASSERT_FALSE(path.empty());
  Bytes before;
  const bool file = dir.Read("not-a-tty", &before);
  Child c;
  StartTerminal(&c, dir, path);
  EXPECT_EQ(c.Finish(Seconds(kStartS)), 2) << c.err();
  EXPECT_EQ(c.err(), "r94panel: " + path + ": " + GetParam().words + "\n");
  EXPECT_FALSE(dir.Exists(kSettings)) << "the settings were written";
  if (file) {
    Bytes after;
    ASSERT_TRUE(dir.Read("not-a-tty", &after));
    EXPECT_EQ(after, before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NotATerminal,
    ::testing::Values(NotTtyCase{"DevNull", [](const TempDir&) { return std::string("/dev/null"); },
                                 "not a tty (a serial device is needed)"},
                      NotTtyCase{"Directory", [](const TempDir& d) { return d.path(); },
                                 "not a tty but a directory (a serial device is needed)"},
                      NotTtyCase{"RegularFile",
                                 [](const TempDir& d) {
                                   return d.Write("not-a-tty", {'d', 'a', 't', 'a'})
                                              ? d.File("not-a-tty")
                                              : std::string();
                                 },
                                 "not a tty but a regular file (a serial device is needed)"},
                      NotTtyCase{"Fifo",
                                 [](const TempDir& d) {
                                   return ::mkfifo(d.File("fifo").c_str(), 0600) == 0
                                              ? d.File("fifo")
                                              : std::string();
                                 },
                                 "not a tty but a FIFO (a serial device is needed)"}),
    [](const auto& info) { return std::string(info.param.name); });

// A port the user may not open yet (the dialout group still to come) is no
// mistake of the configuration: said with the hint, and waited for.
TEST(Link, APortNotYetPermittedIsWaitedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the terminal as another user";
  TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  Pty pty;
  ASSERT_EQ(::fchmod(pty.held_slave(), 0600), 0);
  Child c;
  ASSERT_TRUE(c.Start("/usr/bin/setpriv",
                      {"--reuid=65534", "--regid=65534", "--clear-groups", R94PANEL_BIN,
                       "--headless", "--device", pty.slave()},
                      dir.path()));
  ASSERT_TRUE(
      c.WaitStderr("permission denied (the user needs access to it, e.g. the dialout "
                   "group); retrying every second",
                   Seconds(kStartS)))
      << c.err();
  ASSERT_EQ(::fchmod(pty.held_slave(), 0666), 0);
  ExpectNextMessage(pty, FullState(0));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kStartS))) << c.err();
  StopCleanly(c);
}

// A name that turns up later as no terminal (a file copied to the adapter's
// name by mistake) is said once and waited on like a missing device: the
// program runs, and the real device behind the name is taken when it comes.
TEST(Link, ANameThatTurnsUpAsNoTerminalIsSaidAndWaitedOn) {
  TempDir dir;
  const std::string path = dir.File("ttyR94");
  Child c;
  StartTerminal(&c, dir, path);
  ASSERT_TRUE(c.WaitStderr("not found", Seconds(kStartS))) << c.err();
  ASSERT_TRUE(dir.WriteText("ttyR94", "data"));
  ASSERT_TRUE(c.WaitStderr(path + ": not a tty but a regular file (a serial device is needed); "
                                  "retrying every second",
                           Seconds(kStartS)))
      << c.err();
  Pty pty;
  ASSERT_TRUE(dir.Symlink(pty.slave(), "ttyR94"));
  ExpectNextMessage(pty, FullState(0));
  ASSERT_TRUE(c.WaitStderr("device opened", Seconds(kStartS))) << c.err();
  StopCleanly(c);
  EXPECT_EQ(Child::Count(c.err(), "not a tty"), 1) << c.err();
}

}  // namespace
