// r94sim as a program, against real pseudo-terminals: it prints its pty,
// serves frames and answers the panel, outlives the terminal closing its end
// (without spinning), ends on SIGINT and SIGTERM, plays scenarios with the
// promised exit codes, and drives a tty given with --device.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::kWaitS;
using e2e::Seconds;
using Frames = e2e::Line::Frames;

bool StartSim(Child* c, const std::vector<std::string>& args, const e2e::TempDir& dir) {
  return c->Start(R94SIM_BIN, args, dir.path());
}

uint8_t Status(const wire::Parsed& f, int offset) {  // a byte of the status record of a 'U' frame
  return f.data[52 + offset];
}
constexpr int kErrod = 35, kRezim = 36;

// Reads frames until `done`, with the harness's deadline for one wait.
Frames ReadFrames(e2e::Line& line, const std::function<bool(const Frames&)>& done) {
  return line.ReadFrames(done, Seconds(kWaitS));
}

// The process's state letter and its user and system time in seconds, from
// /proc/<pid>/stat.
struct ProcStat {
  char state = '?';
  double cpu = 0;
};
ProcStat Stat(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
  ProcStat st;
  if (close == std::string::npos) return st;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = close + 2; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += s[i];
    }
  }
  if (fields.size() < 13) return st;
  st.state = fields[0].empty() ? '?' : fields[0][0];
  st.cpu = (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
  return st;
}

// CPU seconds `pid` used over a wall-clock window of 1.5 s, counted from
// when it first sleeps (its start-up and the work before its wait are not
// idling). A process that spins never sleeps: then from the deadline on.
double CpuOverWindow(pid_t pid) {
  e2e::WaitFor(Seconds(kWaitS), [&] { return Stat(pid).state == 'S'; });
  const double before = Stat(pid).cpu;
  e2e::WaitFor(e2e::Deadline(std::chrono::milliseconds(1500)), [] { return false; });
  return Stat(pid).cpu - before;
}

TEST(SimProgram, ServesItsPtyAndAnswersThePanel) {
  e2e::TempDir dir;
  Child c;
  ASSERT_TRUE(StartSim(&c, {"--pty"}, dir));
  const std::string path = c.FirstLine(Seconds(kWaitS));
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  e2e::Tty tty(path);
  ASSERT_TRUE(tty.ok());

  auto frames = ReadFrames(tty, [](auto& f) { return f.size() >= 30; });
  ASSERT_GE(frames.size(), 30u);
  EXPECT_EQ(frames[0].type, 'Y');
  EXPECT_EQ(frames[0].data.size(), 8u);
  EXPECT_EQ(frames[1].type, 'U');
  EXPECT_EQ(frames[1].data.size(), 141u);
  EXPECT_EQ(Status(frames[1], kRezim), 12);
  EXPECT_EQ(Status(frames[1], kErrod), 100);

  ASSERT_TRUE(tty.Write({0x0F, 0x05, 'l', 0x03, 'L', 0x03}));  // switch at 4, GO
  frames = ReadFrames(
      tty, [](auto& f) { return f.back().type == 'U' && Status(f.back(), kErrod) == 115; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(Status(frames.back(), kErrod), 115);
  ASSERT_TRUE(tty.Write({'l', 0x00, 'L', 0x00}));  // ANO: set-up, the machine parameters in 'V'
  frames = ReadFrames(tty, [](auto& f) { return f.back().type == 'V'; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().type, 'V');
  EXPECT_EQ(frames.back().data[75 + kRezim], 3);

  tty.Close();
  ASSERT_TRUE(c.Signal(SIGTERM));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
}

TEST(SimProgram, OutlivesTheTerminalWithoutSpinning) {
  e2e::TempDir dir;
  Child c;
  ASSERT_TRUE(StartSim(&c, {}, dir));
  const std::string path = c.FirstLine(Seconds(kWaitS));
  {
    e2e::Tty tty(path);
    ASSERT_TRUE(tty.ok()) << path;
    auto frames = ReadFrames(tty, [](auto& f) { return f.size() >= 3; });
    ASSERT_GE(frames.size(), 3u);
  }  // the terminal goes away: the master hangs up

  EXPECT_LT(CpuOverWindow(c.pid()), 0.5) << "r94sim spins while the terminal is gone";

  // The terminal is back: served again, the configuration with it.
  e2e::Tty tty(path);
  ASSERT_TRUE(tty.ok());
  auto frames = ReadFrames(tty, [](auto& f) {
    bool config = false;
    for (const auto& one : f) config |= one.type == 'Y';
    return config && f.size() >= 5;
  });
  ASSERT_GE(frames.size(), 5u);
  bool config = false;
  for (const auto& f : frames) config |= f.type == 'Y';
  EXPECT_TRUE(config);
  tty.Close();
  ASSERT_TRUE(c.Signal(SIGINT));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
}

TEST(SimProgram, IdleWithoutATerminalUsesLittleTime) {
  e2e::TempDir dir;
  Child c;
  ASSERT_TRUE(StartSim(&c, {"--tour"}, dir));
  ASSERT_FALSE(c.FirstLine(Seconds(kWaitS)).empty());
  EXPECT_LT(CpuOverWindow(c.pid()), 0.5);
  ASSERT_TRUE(c.Signal(SIGTERM));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
}

TEST(SimProgram, ScenarioExitCodes) {
  e2e::TempDir dir;
  // Held: the terminal's full state, then GO answered by the model.
  ASSERT_TRUE(dir.WriteText("good.scn",
                            "mode auto\n"
                            "expect state 0x02 within 5000\n"
                            "expect DATA3.ERROD 115 within 5000\n"));
  {
    Child c;
    ASSERT_TRUE(StartSim(&c, {"--scenario", dir.File("good.scn")}, dir));
    e2e::Tty tty(c.FirstLine(Seconds(kWaitS)));
    ASSERT_TRUE(tty.ok());
    ASSERT_TRUE(tty.Write({0x0F, 0x02, 'l', 0x03}));
    EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
  }
  {
    ASSERT_TRUE(dir.WriteText("failing.scn", "# nothing comes\n\nexpect key l F1 within 300\n"));
    Child c;
    ASSERT_TRUE(StartSim(&c, {"--scenario", dir.File("failing.scn")}, dir));
    e2e::Tty tty(c.FirstLine(Seconds(kWaitS)));
    EXPECT_EQ(c.Finish(Seconds(kWaitS)), 1);
    EXPECT_NE(c.err().find("line 3: expect key l F1 within 300: not seen within 300 ms"),
              std::string::npos)
        << c.err();
  }
  {
    ASSERT_TRUE(dir.WriteText("bad.scn", "reset\nset DATA3.REZIM 300\n"));
    Child c;
    ASSERT_TRUE(StartSim(&c, {"--scenario", dir.File("bad.scn")}, dir));
    EXPECT_EQ(c.Finish(Seconds(kWaitS)), 2);
    EXPECT_NE(c.err().find("line 2: set DATA3.REZIM 300"), std::string::npos) << c.err();
  }
  {
    Child c;
    ASSERT_TRUE(StartSim(&c, {"--scenario", "/nonexistent/scenario"}, dir));
    EXPECT_EQ(c.Finish(Seconds(kWaitS)), 2);
  }
}

TEST(SimProgram, DrivesATtyAndHoldsItExclusively) {
  e2e::TempDir dir;
  // r94sim opens the slave by its name; the test's own descriptor of it stays
  // open so that the master does not hang up before r94sim's does.
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());

  Child c;
  ASSERT_TRUE(StartSim(&c, {"--device", pty.slave()}, dir));
  auto frames = ReadFrames(pty, [](auto& f) { return f.size() >= 5; });
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames[0].type, 'Y');
  termios line;
  ASSERT_EQ(tcgetattr(pty.held_slave(), &line), 0);
  // A pty keeps no parity (Linux clears PARENB on it); the rest of 8E1 raw shows.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARODD | CSTOPB | CRTSCTS), CS8);
  EXPECT_EQ(line.c_iflag & (INPCK | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(cfgetospeed(&line), B115200);

  Child second;
  ASSERT_TRUE(StartSim(&second, {"--device", pty.slave()}, dir));
  EXPECT_EQ(second.Finish(Seconds(kWaitS)), 3);
  EXPECT_NE(second.err().find("in use by another program"), std::string::npos) << second.err();

  ASSERT_TRUE(pty.Write({0x0F, 0x01, 'l', 0x03}));
  frames = ReadFrames(
      pty, [](auto& f) { return f.back().type == 'U' && Status(f.back(), kErrod) == 115; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(Status(frames.back(), kErrod), 115);

  ASSERT_TRUE(c.Signal(SIGTERM));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
}

TEST(SimProgram, HelpAndBadArguments) {
  e2e::TempDir dir;
  Child c;
  ASSERT_TRUE(StartSim(&c, {"--help"}, dir));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0);
  EXPECT_NE(c.out().find("--scenario FILE"), std::string::npos) << c.out();
  ASSERT_TRUE(StartSim(&c, {"--frobnicate"}, dir));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 2);
}

}  // namespace
