// The service manager's protocol end to end: the built r94panel, headless on
// a pty of the test's own, tells a datagram socket of the test's own, named
// in NOTIFY_SOCKET as systemd names its own, that it is ready, what its
// link does, and that it is alive. The watchdog's pings stop while the
// whole process is stopped and while only its link thread is held (by
// ptrace, which stops one thread and leaves the main loop running).
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "link/records.h"

namespace {

using e2e::Bytes;
using e2e::Deadline;
using e2e::Seconds;

// Half of it is the ping's period.
constexpr int kWatchdogMs = 600;
// How long the link thread is held and watched.
constexpr int kHeldMs = 4500;

class Listener {
 public:
  explicit Listener(const std::string& path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~Listener() {
    if (fd_ >= 0) ::close(fd_);
    ::unlink(path_.c_str());
  }
  bool ok() const { return fd_ >= 0; }

  // The next datagram before `d`; each may carry several lines.
  bool Next(std::string* msg, const Deadline& d) {
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, d.RemainingMs());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n < 0) return false;
      msg->assign(buf, static_cast<size_t>(n));
      return true;
    }
  }
  // Waits for a datagram holding `needle`, past others.
  bool WaitFor(const std::string& needle, const Deadline& d, std::string* seen = nullptr) {
    std::string m;
    while (Next(&m, d)) {
      if (seen) *seen += m + "\n";
      if (m.find(needle) != std::string::npos) return true;
    }
    return false;
  }
  // The datagrams holding `needle` that come before `d`.
  int Count(const std::string& needle, const Deadline& d) {
    int n = 0;
    std::string m;
    while (Next(&m, d)) n += m.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
  void Drain() {
    std::string m;
    while (Next(&m, Deadline(std::chrono::milliseconds(0)))) {
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

std::string ReadFile(const std::string& path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The thread of `pid` named `name`, or 0.
pid_t ThreadNamed(pid_t pid, const std::string& name) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  pid_t found = 0;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (ReadFile(dir + "/" + e->d_name + "/comm") == name + "\n") found = std::stoi(e->d_name);
  }
  ::closedir(d);
  return found;
}

// Whether the process is stopped ('T' in its stat line).
bool Stopped(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
}

Bytes StatusFrame() {
  Bytes data(sizeof(data1) + sizeof(data3), 0);
  return wire::Frame('U', data);
}

TEST(Service, ReadyStatusAndAWatchdogThatStopsWithEitherThread) {
  e2e::TempDir dir;
  Listener manager(dir.File("notify"));
  ASSERT_TRUE(manager.ok()) << std::strerror(errno);
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  e2e::Child term;
  ASSERT_TRUE(term.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path(),
                         {"NOTIFY_SOCKET=" + dir.File("notify"),
                          "WATCHDOG_USEC=" + std::to_string(kWatchdogMs * 1000), "WATCHDOG_PID"}));

  std::string seen;
  ASSERT_TRUE(manager.WaitFor("READY=1", Seconds(e2e::kStartS), &seen)) << seen << term.err();
  EXPECT_TRUE(
      manager.WaitFor("STATUS=" + pty.slave() + ": device opened", Seconds(e2e::kWaitS), &seen))
      << seen;
  ASSERT_TRUE(pty.Write(StatusFrame()));
  EXPECT_TRUE(manager.WaitFor("STATUS=" + pty.slave() + ": link up", Seconds(e2e::kWaitS), &seen))
      << seen;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(manager.WaitFor("WATCHDOG=1", Seconds(e2e::kWaitS), &seen)) << seen;

  // The link thread held, the main loop running: the tick no longer moves,
  // so at most the one ping of a tick counted just before comes. Without
  // the link's wake-ups the loop passes once a second (its backstop), so
  // the time watched holds several passes.
  const pid_t link = ThreadNamed(term.pid(), "r94-link");
  ASSERT_NE(link, 0) << "no thread named r94-link";
  ASSERT_EQ(::ptrace(PTRACE_SEIZE, link, nullptr, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(::ptrace(PTRACE_INTERRUPT, link, nullptr, nullptr), 0) << std::strerror(errno);
  int st = 0;
  ASSERT_EQ(::waitpid(link, &st, __WALL), link);
  manager.Drain();
  EXPECT_LE(manager.Count("WATCHDOG=1", Deadline(std::chrono::milliseconds(kHeldMs))), 1);
  ASSERT_EQ(::ptrace(PTRACE_DETACH, link, nullptr, nullptr), 0) << std::strerror(errno);
  EXPECT_TRUE(manager.WaitFor("WATCHDOG=1", Seconds(e2e::kWaitS))) << "no ping after the release";

  // The whole process stopped: nothing at all.
  ASSERT_TRUE(term.Signal(SIGSTOP));
  ASSERT_TRUE(e2e::WaitFor(Seconds(e2e::kWaitS), [&] { return Stopped(term.pid()); }));
  manager.Drain();
  EXPECT_EQ(manager.Count("WATCHDOG=1", Deadline(std::chrono::milliseconds(3 * kWatchdogMs))), 0);
  ASSERT_TRUE(term.Signal(SIGCONT));
  EXPECT_TRUE(manager.WaitFor("WATCHDOG=1", Seconds(e2e::kWaitS))) << "no ping after SIGCONT";

  ASSERT_TRUE(term.Signal(SIGTERM));
  EXPECT_TRUE(manager.WaitFor("STOPPING=1", Seconds(e2e::kWaitS)));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(e2e::kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << term.err();
}

}  // namespace
