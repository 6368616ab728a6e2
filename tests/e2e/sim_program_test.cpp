// r94sim as a program, against real pseudo-terminals: it prints its pty,
// serves frames and answers the panel, outlives the terminal closing its end
// (without spinning), ends on SIGINT and SIGTERM, plays scenarios with the
// promised exit codes, and drives a tty given with --device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDeadline = std::chrono::seconds(10);

struct Child {
  pid_t pid = -1;
  int out = -1, err = -1;
};

Child Spawn(const std::vector<std::string>& args) {
  int o[2], e[2];
  EXPECT_EQ(pipe2(o, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(e, O_CLOEXEC), 0);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    dup2(o[1], 1);
    dup2(e[1], 2);
    std::vector<char*> argv;
    std::string bin = R94SIM_BIN;
    argv.push_back(bin.data());
    for (auto& a : const_cast<std::vector<std::string>&>(args)) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(bin.c_str(), argv.data());
    _exit(127);
  }
  close(o[1]);
  close(e[1]);
  c.out = o[0];
  c.err = e[0];
  return c;
}

// Reads one line from fd (the pty path), waiting at most the deadline.
std::string ReadLine(int fd) {
  std::string s;
  const auto end = Clock::now() + kDeadline;
  char ch;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    if (read(fd, &ch, 1) != 1) break;
    if (ch == '\n') return s;
    s += ch;
  }
  return s;
}

std::string ReadAll(int fd) {
  std::string s;
  char buf[512];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
  return s;
}

// Waits for the child's end; -1 if it did not end in time.
int Finish(Child* c) {
  const auto end = Clock::now() + kDeadline;
  int status = 0;
  while (Clock::now() < end) {
    if (waitpid(c->pid, &status, WNOHANG) == c->pid) {
      c->pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    poll(nullptr, 0, 20);
  }
  return -1;
}

void Kill(Child* c) {
  if (c->pid > 0) {
    kill(c->pid, SIGKILL);
    waitpid(c->pid, nullptr, 0);
    c->pid = -1;
  }
}

int OpenRaw(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t;
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

struct Frame {
  uint8_t type;
  std::vector<uint8_t> data;
};

// Reads frames from fd until `want` says stop or the deadline passes.
template <typename Want>
std::vector<Frame> ReadFrames(int fd, Want want) {
  std::vector<uint8_t> b;
  std::vector<Frame> frames;
  const auto end = Clock::now() + kDeadline;
  while (Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    uint8_t buf[1024];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    b.insert(b.end(), buf, buf + n);
    size_t i = 0;
    while (i + 4 <= b.size()) {
      const size_t len = b[i + 2];
      if (b[i] != 0xAA || b[i + 1] < 'U' || b[i + 1] > 'Z') {
        ++i;
        continue;
      }
      if (i + 4 + len > b.size()) break;
      uint8_t sum = 0;
      for (size_t k = 0; k < len + 4; ++k) sum = static_cast<uint8_t>(sum + b[i + k]);
      if (sum != 0) {
        ++i;
        continue;
      }
      frames.push_back(
          {b[i + 1], std::vector<uint8_t>(b.begin() + i + 3, b.begin() + i + 3 + len)});
      i += len + 4;
      if (want(frames)) return frames;
    }
    b.erase(b.begin(), b.begin() + i);
  }
  return frames;
}

uint8_t Status(const Frame& f, int offset) {  // a byte of the status record of a 'U' frame
  return f.data[52 + offset];
}
constexpr int kErrod = 35, kRezim = 36;

void Send(int fd, std::vector<uint8_t> bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

double CpuSeconds(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = s.rfind(')');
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
  return (std::stod(fields[11]) + std::stod(fields[12])) / sysconf(_SC_CLK_TCK);
}

TEST(SimProgram, ServesItsPtyAndAnswersThePanel) {
  Child c = Spawn({"--pty"});
  const std::string path = ReadLine(c.out);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  const int fd = OpenRaw(path);
  ASSERT_GE(fd, 0);

  auto frames = ReadFrames(fd, [](auto& f) { return f.size() >= 30; });
  ASSERT_GE(frames.size(), 30u);
  EXPECT_EQ(frames[0].type, 'Y');
  EXPECT_EQ(frames[0].data.size(), 8u);
  EXPECT_EQ(frames[1].type, 'U');
  EXPECT_EQ(frames[1].data.size(), 141u);
  EXPECT_EQ(Status(frames[1], kRezim), 12);
  EXPECT_EQ(Status(frames[1], kErrod), 100);

  Send(fd, {0x0F, 0x05, 'l', 0x03, 'L', 0x03});  // switch at 4, GO
  frames = ReadFrames(
      fd, [](auto& f) { return f.back().type == 'U' && Status(f.back(), kErrod) == 115; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(Status(frames.back(), kErrod), 115);
  Send(fd, {'l', 0x00, 'L', 0x00});  // ANO: set-up, the machine parameters in 'V' frames
  frames = ReadFrames(fd, [](auto& f) { return f.back().type == 'V'; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().type, 'V');
  EXPECT_EQ(frames.back().data[75 + kRezim], 3);

  close(fd);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Finish(&c), 0);
  Kill(&c);
}

TEST(SimProgram, OutlivesTheTerminalWithoutSpinning) {
  Child c = Spawn({});
  const std::string path = ReadLine(c.out);
  int fd = OpenRaw(path);
  ASSERT_GE(fd, 0);
  auto frames = ReadFrames(fd, [](auto& f) { return f.size() >= 3; });
  ASSERT_GE(frames.size(), 3u);
  close(fd);  // the terminal goes away: the master hangs up

  const double before = CpuSeconds(c.pid);
  poll(nullptr, 0, 1500);
  const double used = CpuSeconds(c.pid) - before;
  EXPECT_LT(used, 0.5) << "r94sim spins while the terminal is gone";

  fd = OpenRaw(path);  // the terminal is back: served again, the configuration with it
  ASSERT_GE(fd, 0);
  frames = ReadFrames(fd, [](auto& f) {
    bool config = false;
    for (const auto& one : f) config |= one.type == 'Y';
    return config && f.size() >= 5;
  });
  ASSERT_GE(frames.size(), 5u);
  bool config = false;
  for (const auto& f : frames) config |= f.type == 'Y';
  EXPECT_TRUE(config);
  close(fd);
  kill(c.pid, SIGINT);
  EXPECT_EQ(Finish(&c), 0);
  Kill(&c);
}

TEST(SimProgram, IdleWithoutATerminalUsesLittleTime) {
  Child c = Spawn({"--tour"});
  ReadLine(c.out);
  poll(nullptr, 0, 300);
  const double before = CpuSeconds(c.pid);
  poll(nullptr, 0, 1500);
  EXPECT_LT(CpuSeconds(c.pid) - before, 0.5);
  kill(c.pid, SIGTERM);
  EXPECT_EQ(Finish(&c), 0);
  Kill(&c);
}

std::string TempFile(const char* text) {
  char name[] = "/tmp/r94sim_test_XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
  close(fd);
  return name;
}

TEST(SimProgram, ScenarioExitCodes) {
  // Held: the terminal's full state, then GO answered by the model.
  const std::string good = TempFile(
      "mode auto\n"
      "expect state 0x02 within 5000\n"
      "expect DATA3.ERROD 115 within 5000\n");
  Child c = Spawn({"--scenario", good});
  int fd = OpenRaw(ReadLine(c.out));
  ASSERT_GE(fd, 0);
  Send(fd, {0x0F, 0x02, 'l', 0x03});
  EXPECT_EQ(Finish(&c), 0) << ReadAll(c.err);
  close(fd);
  Kill(&c);

  const std::string failing = TempFile("# nothing comes\n\nexpect key l F1 within 300\n");
  c = Spawn({"--scenario", failing});
  fd = OpenRaw(ReadLine(c.out));
  EXPECT_EQ(Finish(&c), 1);
  EXPECT_NE(ReadAll(c.err).find("line 3: expect key l F1 within 300: not seen within 300 ms"),
            std::string::npos);
  close(fd);
  Kill(&c);

  const std::string bad = TempFile("reset\nset DATA3.REZIM 300\n");
  c = Spawn({"--scenario", bad});
  EXPECT_EQ(Finish(&c), 2);
  EXPECT_NE(ReadAll(c.err).find("line 2: set DATA3.REZIM 300"), std::string::npos);
  Kill(&c);

  c = Spawn({"--scenario", "/nonexistent/scenario"});
  EXPECT_EQ(Finish(&c), 2);
  Kill(&c);
  unlink(good.c_str());
  unlink(failing.c_str());
  unlink(bad.c_str());
}

TEST(SimProgram, DrivesATtyAndHoldsItExclusively) {
  int master, slave;
  char name[128];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // r94sim opens the slave by its name; ours stays open so that the master
  // does not hang up before it does.
  termios t;
  tcgetattr(master, &t);
  cfmakeraw(&t);
  tcsetattr(master, TCSANOW, &t);

  Child c = Spawn({"--device", name});
  auto frames = ReadFrames(master, [](auto& f) { return f.size() >= 5; });
  ASSERT_GE(frames.size(), 5u);
  EXPECT_EQ(frames[0].type, 'Y');
  termios line;
  ASSERT_EQ(tcgetattr(slave, &line), 0);
  // A pty keeps no parity (Linux clears PARENB on it); the rest of 8E1 raw shows.
  EXPECT_EQ(line.c_cflag & (CSIZE | PARODD | CSTOPB | CRTSCTS), CS8);
  EXPECT_EQ(line.c_iflag & (INPCK | ISTRIP | IXON | IXOFF), 0u);
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(cfgetospeed(&line), B115200);

  Child second = Spawn({"--device", name});
  EXPECT_EQ(Finish(&second), 3);
  EXPECT_NE(ReadAll(second.err).find("in use by another program"), std::string::npos);
  Kill(&second);

  Send(master, {0x0F, 0x01, 'l', 0x03});
  frames = ReadFrames(
      master, [](auto& f) { return f.back().type == 'U' && Status(f.back(), kErrod) == 115; });
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(Status(frames.back(), kErrod), 115);

  kill(c.pid, SIGTERM);
  EXPECT_EQ(Finish(&c), 0);
  Kill(&c);
  close(slave);
  close(master);
}

TEST(SimProgram, HelpAndBadArguments) {
  Child c = Spawn({"--help"});
  EXPECT_EQ(Finish(&c), 0);
  EXPECT_NE(ReadAll(c.out).find("--scenario FILE"), std::string::npos);
  Kill(&c);
  c = Spawn({"--frobnicate"});
  EXPECT_EQ(Finish(&c), 2);
  Kill(&c);
}

}  // namespace
