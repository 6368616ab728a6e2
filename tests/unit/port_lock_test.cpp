// The serial programs' lock files: what a lock file's bytes name, the names
// a port goes by, a lock held, stale or ours, taken and given back in a
// folder of the test's own; and the words the operator reads for each
// reason a port is not taken.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/port_lock_posix.h"
#include "platform/serial_posix.h"

namespace {

// One lock file's content and the verdict expected of the parser; pid is compared only when
// names_one is true, so the zeros in the refused cases are fillers.
struct PidCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool names_one;
  long pid;
};

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

// Copies the int in the machine's own byte order. On a little-endian machine 12345 (0x3039)
// becomes '9', '0', 0, 0, so this form can begin with ASCII digits, and a parser that stopped at
// the first non-digit would read 90.
std::vector<uint8_t> Binary(int32_t v) {
  std::vector<uint8_t> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// Four bytes can be either form: "1234" has the size of a binary int, yet being all digits it must
// be read as text. Zero and negative values are refused in both forms' cases.
TEST(PortLock, TheBytesOfALockFileNameItsOwner) {
  const PidCase cases[] = {
      {"ten digits and a newline", Text("     12345\n"), true, 12345},
      {"no padding", Text("12345\n"), true, 12345},
      {"no newline", Text("      4242"), true, 4242},
      {"a binary int", Binary(12345), true, 12345},
      {"a binary int of a large pid", Binary(4194000), true, 4194000},
      {"four digits, no newline, taken as text", Text("1234"), true, 1234},
      {"empty: its owner is still writing it", {}, false, 0},
      {"blanks only", Text("          \n"), false, 0},
      {"words", Text("minicom\n"), false, 0},
      {"digits then junk", Text("123abc\n"), false, 0},
      {"pid 0", Text("         0\n"), false, 0},
      {"a negative binary int", Binary(-5), false, 0},
  };
  for (const PidCase& c : cases) {
    SCOPED_TRACE(c.name);
    long pid = -1;
    // The bytes carry no terminating zero, so the length alone bounds the read; the empty case
    // passes length 0 with a pointer that may be null.
    EXPECT_EQ(ParseLockPid(c.bytes.data(), c.bytes.size(), &pid), c.names_one);
    if (c.names_one) {
      EXPECT_EQ(pid, c.pid);
    }
  }
}

// The names in check are looked for as another program's locks, those in take are the ones we
// create; both are compared in order.
struct NamesCase {
  const char* path;
  const char* device;
  std::vector<std::string> check, take;
};

// Slashes below /dev become underscores, so /dev/pts/3 gives LCK..pts_3, while the bare LCK..3 is
// checked but not taken. A link adds its device's name to both lists, equal names appear once, and
// the path outside /dev goes by its base name.
TEST(PortLock, APortGoesByMinicomsNameAndItsBaseNameAndThoseOfItsDevice) {
  const NamesCase cases[] = {
      {"/dev/ttyS0", "/dev/ttyS0", {"LCK..ttyS0"}, {"LCK..ttyS0"}},
      {"/dev/pts/3", "/dev/pts/3", {"LCK..pts_3", "LCK..3"}, {"LCK..pts_3"}},
      {"/dev/serial/by-id/usb-FTDI_A1-if00-port0",
       "/dev/ttyUSB0",
       {"LCK..serial_by-id_usb-FTDI_A1-if00-port0", "LCK..usb-FTDI_A1-if00-port0", "LCK..ttyUSB0"},
       {"LCK..serial_by-id_usb-FTDI_A1-if00-port0", "LCK..ttyUSB0"}},
      {"/home/op/ttyR94", "", {"LCK..ttyR94"}, {"LCK..ttyR94"}},
  };
  for (const NamesCase& c : cases) {
    SCOPED_TRACE(c.path);
    const PortLockNames n = PortLockNamesOf(c.path, c.device);
    EXPECT_EQ(n.check, c.check);
    EXPECT_EQ(n.take, c.take);
  }
}

// A pid that is certainly no process now: a child that has ended.
long DeadPid() {
  // The parent has to reap the child: until waitpid collects it, an ended child stays a zombie
  // whose pid still exists.
  const pid_t pid = ::fork();
  // _exit skips the exit handlers and leaves unflushed the stdio buffers inherited from the test
  // program.
  if (pid == 0) ::_exit(0);
  ::waitpid(pid, nullptr, 0);
  return pid;
}

class LockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94lock.XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template must be a writable array and is
    // copied to dir_ only afterwards.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Put(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the code under test looks; earlier content is replaced.
    std::ofstream(dir_ + "/" + name) << text;
  }
  // A missing file reads as an empty string, the same as an empty file, so absence is tested with
  // Exists.
  std::string Read(const std::string& name) {
    std::ifstream f(dir_ + "/" + name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) { return std::filesystem::exists(dir_ + "/" + name); }
  static std::string PidText(long pid) {
    char t[16];
    // Right-aligned in ten columns: pid 1 gives nine blanks, "1" and a newline, 11 characters plus
    // the terminator.
    std::snprintf(t, sizeof t, "%10ld\n", pid);
    return t;
  }
  std::string dir_;
};

// An empty file counts as held, since its owner may have created it and not yet written its pid.
TEST_F(LockFolder, ALivingOwnerHoldsAStaleOneOrOurOwnDoesNot) {
  struct Case {
    const char* name;
    std::string text;
    bool held;
  };
  const Case cases[] = {
      {"a living program (init)", PidText(1), true},
      {"a program that ended", PidText(DeadPid()), false},
      {"this process", PidText(::getpid()), false},
      {"no pid in it yet", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("LCK..ttyS0", c.text);
    std::string file;
    // LCK..ttyS1 does not exist, so the search must go on past a missing name to find the second.
    EXPECT_EQ(PortLockHeld({dir_}, {"LCK..ttyS1", "LCK..ttyS0"}, &file), c.held);
    if (c.held) {
      EXPECT_EQ(file, dir_ + "/LCK..ttyS0");
    }
  }
  std::string file;
  EXPECT_FALSE(PortLockHeld({dir_}, {"LCK..ttyS1"}, &file)) << "no such lock";
}

// Covers both ways to a lock in one call: the first name is free, the second has a dead owner's
// file to replace.
TEST_F(LockFolder, TakenWithOurPidReplacingAStaleOneAndGivenBack) {
  Put("LCK..ttyUSB0", PidText(DeadPid()));
  std::vector<std::string> made;
  std::string file;
  ASSERT_TRUE(PortLockTake(dir_, {"LCK..serial_by-id_x", "LCK..ttyUSB0"}, &made, &file));
  EXPECT_EQ(made,
            (std::vector<std::string>{dir_ + "/LCK..serial_by-id_x", dir_ + "/LCK..ttyUSB0"}));
  EXPECT_EQ(Read("LCK..ttyUSB0"), PidText(::getpid())) << "the ASCII form, ten wide";
  EXPECT_EQ(Read("LCK..serial_by-id_x"), PidText(::getpid()));
  PortLockRelease(made);
  EXPECT_FALSE(Exists("LCK..ttyUSB0"));
  EXPECT_FALSE(Exists("LCK..serial_by-id_x"));
}

// The free name comes first and the held one second, so a lock made before the refusal must be
// removed again, and made must not list it.
TEST_F(LockFolder, ALockAnotherHoldsIsLeftAndNothingOfOursStays) {
  Put("LCK..ttyUSB0", PidText(1));
  std::vector<std::string> made;
  std::string file;
  EXPECT_FALSE(PortLockTake(dir_, {"LCK..serial_by-id_x", "LCK..ttyUSB0"}, &made, &file));
  EXPECT_EQ(file, dir_ + "/LCK..ttyUSB0");
  EXPECT_TRUE(made.empty());
  EXPECT_FALSE(Exists("LCK..serial_by-id_x")) << "our first lock was left behind";
  EXPECT_EQ(Read("LCK..ttyUSB0"), PidText(1));
}

// Release has to look at the file's present content; having created the path earlier is not enough
// to delete it.
TEST_F(LockFolder, AReleaseLeavesALockThatNoLongerNamesUs) {
  std::vector<std::string> made;
  std::string file;
  ASSERT_TRUE(PortLockTake(dir_, {"LCK..ttyS0"}, &made, &file));
  Put("LCK..ttyS0", PidText(1));  // taken over meanwhile (ours thought stale)
  PortLockRelease(made);
  EXPECT_EQ(Read("LCK..ttyS0"), PidText(1));
}

// A folder that does not exist plays the part here. True therefore does not prove that a lock file
// was made; only made tells that.
TEST_F(LockFolder, AFolderWeMayNotWriteIsNoFailure) {
  std::vector<std::string> made;
  std::string file;
  EXPECT_TRUE(PortLockTake(dir_ + "/missing", {"LCK..ttyS0"}, &made, &file));
  EXPECT_TRUE(made.empty());
}

// --- The operator's words -----------------------------------------------------

TEST(SerialFaultWords, SayWhyThePortIsNotTaken) {
  // The third member, when filled, adds detail to the words: a lock file's path for InUse, the
  // kind of file for NotTty.
  struct Case {
    SerialError e;
    const char* words;
  };
  const Case cases[] = {
      {{SerialFault::Open, ENOENT, ""}, "not found"},
      {{SerialFault::Open, ENXIO, ""}, "not found"},
      {{SerialFault::Open, EACCES, ""},
       "permission denied (the user needs access to it, e.g. the dialout group)"},
      {{SerialFault::InUse, EBUSY, ""}, "in use by another program"},
      {{SerialFault::InUse, EBUSY, "/run/lock/LCK..ttyS0"},
       "in use by another program (its lock file /run/lock/LCK..ttyS0)"},
      {{SerialFault::NotTty, ENOTTY, ""}, "not a tty (a serial device is needed)"},
      {{SerialFault::NotTty, ENOTTY, "a directory"},
       "not a tty but a directory (a serial device is needed)"},
      {{SerialFault::LineSettings, EINVAL, ""}, "line settings: Invalid argument"},
  };
  for (const Case& c : cases) EXPECT_EQ(SerialFaultText(c.e), c.words);
}

// A missing path gives false, as does a real terminal, which leaves it to the open to report the
// error.
TEST(SerialFaultWords, WhatIsNoTerminalIsToldWithoutOpeningIt) {
  struct Case {
    const char* path;
    bool no_terminal;
    const char* what;
  };
  const Case cases[] = {
      {"/dev/null", true, ""},       {"/etc/passwd", true, "a regular file"},
      {"/tmp", true, "a directory"}, {"/no/such/device", false, ""},
      {"/dev/tty", false, ""},  // a terminal's class
  };
  // The class of a character device comes from sysfs; without it only the
  // open can tell.
  const bool sysfs = std::filesystem::exists("/sys/dev/char/1:3");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    if (!sysfs && std::string(c.path) == "/dev/null") continue;
    // The "?" shows that what is really written: for /dev/null it must come back empty, not
    // untouched.
    std::string what = "?";
    EXPECT_EQ(SerialNotATerminal(c.path, &what), c.no_terminal);
    if (c.no_terminal) {
      EXPECT_EQ(what, c.what);
    }
  }
}

}  // namespace
