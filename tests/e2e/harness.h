// End-to-end harness: runs a built program as a child process in its own
// temporary working directory and talks to it through a real pseudo-terminal.
//
//   TempDir  a fresh directory, removed with everything in it
//   Pty      a pseudo-terminal pair: the test keeps the master (raw), the
//            program gets the slave's path; bytes read with deadlines
//   Child    fork/exec with stdout and stderr collected, signals, exit status
//
// Every wait takes a Deadline and waits on the real condition (poll), never a
// fixed sleep; deadlines are generous so a loaded machine does not fail them.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace e2e {

using Bytes = std::vector<uint8_t>;

class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds d) : end_(std::chrono::steady_clock::now() + d) {}
  // Milliseconds left for poll(): 0 once passed.
  int RemainingMs() const {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
  }
  bool Passed() const { return std::chrono::steady_clock::now() >= end_; }

 private:
  std::chrono::steady_clock::time_point end_;
};

inline Deadline Seconds(int s) { return Deadline(std::chrono::seconds(s)); }

// ---------------------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/r94e2e.XXXXXX";
    if (::mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    if (!path_.empty())
      ::nftw(
          path_.c_str(), [](const char* p, const struct stat*, int, FTW*) { return ::remove(p); },
          16, FTW_DEPTH | FTW_PHYS);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  bool Write(const std::string& name, const Bytes& data) const {
    FILE* f = std::fopen(File(name).c_str(), "wb");
    if (!f) return false;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
  }
  // The file's bytes; false when it does not exist.
  bool Read(const std::string& name, Bytes* out) const {
    FILE* f = std::fopen(File(name).c_str(), "rb");
    if (!f) return false;
    out->clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) out->push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return true;
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::lstat(File(name).c_str(), &st) == 0;
  }
  // Points `name` at `target`, replacing an old link in one step (rename), as
  // udev does with /dev/serial/by-id names.
  bool Symlink(const std::string& target, const std::string& name) const {
    const std::string tmp = File(name + ".new");
    ::unlink(tmp.c_str());
    return ::symlink(target.c_str(), tmp.c_str()) == 0 &&
           ::rename(tmp.c_str(), File(name).c_str()) == 0;
  }

 private:
  std::string path_;
};

// ---------------------------------------------------------------------------

class Pty {
 public:
  Pty() { Open(); }
  ~Pty() { Close(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0; }
  const std::string& slave() const { return slave_; }
  int master() const { return master_; }
  // The test's own descriptor of the slave (see Open).
  int held_slave() const { return held_; }

  // The cable pulled: the slave hangs up and its name goes away.
  void Close() {
    if (held_ >= 0) ::close(held_);
    if (master_ >= 0) ::close(master_);
    held_ = master_ = -1;
  }

  bool Write(const Bytes& b) {
    size_t done = 0;
    Deadline d = Seconds(10);
    while (done < b.size() && !d.Passed()) {
      ssize_t w = ::write(master_, b.data() + done, b.size() - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, d.RemainingMs());
      }
    }
    return done == b.size();
  }

  // Exactly n bytes from the program, or false at the deadline.
  bool Read(size_t n, Bytes* out, const Deadline& d) {
    out->clear();
    while (out->size() < n) {
      pollfd p{master_, POLLIN, 0};
      int r = ::poll(&p, 1, d.RemainingMs());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      uint8_t buf[256];
      ssize_t got = ::read(master_, buf, std::min(sizeof buf, n - out->size()));
      if (got > 0)
        out->insert(out->end(), buf, buf + got);
      else if (got < 0 && errno != EAGAIN && errno != EINTR)
        return false;
    }
    return true;
  }

  // The next two-byte panel message.
  bool ReadMessage(Bytes* msg, const Deadline& d) { return Read(2, msg, d); }

  // Whatever the program has written so far, without waiting.
  Bytes Pending() {
    Bytes all;
    uint8_t buf[256];
    ssize_t got;
    while ((got = ::read(master_, buf, sizeof buf)) > 0) all.insert(all.end(), buf, buf + got);
    return all;
  }

 private:
  void Open() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (master_ < 0) return;
    char name[128];
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0 ||
        ::ptsname_r(master_, name, sizeof name) != 0) {
      Close();
      return;
    }
    slave_ = name;
    // Raw from the start, so nothing the test writes before the program has
    // set the line up is echoed back or changed.
    termios t{};
    ::tcgetattr(master_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master_, TCSANOW, &t);
    // While no slave descriptor is open the master reports a hang-up and
    // reads fail; holding one keeps the master quiet until the program opens
    // its own. The test never reads from it, so every byte goes to the program.
    held_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }

  int master_ = -1;
  int held_ = -1;
  std::string slave_;
};

// ---------------------------------------------------------------------------

class Child {
 public:
  Child() = default;
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts `program args...` in `cwd`, with stdout and stderr to pipes and
  // `env` ("NAME=value") added to the environment.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd, const std::vector<std::string>& env = {}) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (::pipe2(err, O_CLOEXEC) != 0) return false;
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Sanitizer findings end the program with a status of their own, so one
    // can never pass for an expected exit status. Leak checking stays on.
    std::string asan = "ASAN_OPTIONS=detect_leaks=1:exitcode=86";
    if (const char* user = ::getenv("ASAN_OPTIONS")) asan += std::string(":") + user;
    std::string ubsan = "UBSAN_OPTIONS=print_stacktrace=1:exitcode=86";
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0 &&
          std::strncmp(*e, "UBSAN_OPTIONS=", 14) != 0 &&
          std::strncmp(*e, "XDG_CONFIG_HOME=", 16) != 0 &&
          std::strncmp(*e, "XDG_STATE_HOME=", 15) != 0)
        envp.push_back(*e);
    envp.push_back(asan.data());
    envp.push_back(ubsan.data());
    // The user's configuration and state folders are the test's own (inside
    // `cwd`, absent until a test makes them), unless `env` names others: a
    // developer's own ~/.config/r94panel never reaches a test.
    std::vector<std::string> extra = env;
    const struct {
      const char* key;
      const char* under_cwd;
    } own[] = {{"XDG_CONFIG_HOME=", "/.config"}, {"XDG_STATE_HOME=", "/.local/state"}};
    for (const auto& o : own) {
      bool named = false;
      for (const std::string& e : env) named = named || e.rfind(o.key, 0) == 0;
      if (!named) extra.push_back(o.key + cwd + o.under_cwd);
    }
    for (auto& e : extra) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A test binary that dies does not leave a terminal running.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
    ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
    return true;
  }

  pid_t pid() const { return pid_; }
  bool Signal(int sig) const { return pid_ > 0 && ::kill(pid_, sig) == 0; }

  // Collects output until stderr holds `needle` `count` times, or the deadline.
  bool WaitStderr(const std::string& needle, const Deadline& d, int count = 1) {
    while (Count(err_, needle) < count) {
      if (err_fd_ < 0 || d.Passed()) return false;
      Collect(d.RemainingMs());
    }
    return true;
  }
  // The same for stdout.
  bool WaitStdout(const std::string& needle, const Deadline& d, int count = 1) {
    while (Count(out_, needle) < count) {
      if (out_fd_ < 0 || d.Passed()) return false;
      Collect(d.RemainingMs());
    }
    return true;
  }

  // Waits for the exit (the output pipes reach their end, then the status).
  // True with the raw wait status in `status`.
  bool WaitExit(const Deadline& d, int* status) {
    while (out_fd_ >= 0 || err_fd_ >= 0) {
      if (d.Passed()) return false;
      Collect(d.RemainingMs());
    }
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd >= 0) {
      pollfd p{pidfd, POLLIN, 0};
      ::poll(&p, 1, d.RemainingMs());
      ::close(pidfd);
    }
    pid_t r = ::waitpid(pid_, status, WNOHANG);
    if (r != pid_) return false;
    pid_ = -1;
    return true;
  }

  // Waits for the exit of the process itself, whoever else still holds its
  // output pipes (under wine the prefix's own processes may, when the
  // program started them), then takes what output is there.
  bool WaitEnd(const Deadline& d, int* status) {
    int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    if (pidfd < 0) return false;
    pollfd p{pidfd, POLLIN, 0};
    ::poll(&p, 1, d.RemainingMs());
    ::close(pidfd);
    pid_t r = ::waitpid(pid_, status, WNOHANG);
    if (r != pid_) return false;
    pid_ = -1;
    Collect(0);
    return true;
  }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

  static int Count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  // One poll over both pipes; false when nothing came.
  bool Collect(int timeout_ms) {
    pollfd p[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(p, 2, timeout_ms) <= 0) return false;
    Drain(&out_fd_, &out_, p[0].revents);
    Drain(&err_fd_, &err_, p[1].revents);
    return true;
  }

  static void Drain(int* fd, std::string* into, short revents) {
    if (*fd < 0 || revents == 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(*fd, buf, sizeof buf)) > 0) into->append(buf, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      ::close(*fd);
      *fd = -1;
    }
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

// A clean end: exited by itself with status 0.
inline bool ExitedWith(int status, int code) {
  return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

// stderr without the lines in which the terminal reports a healthy link
// (the device opened, the link up or back, a controller that is quiet) and
// what the controller put on the message line (its alarm journal): whatever
// is left says that something went wrong.
inline std::string WithoutReports(const std::string& err) {
  static const char* const kHealthy[] = {": device opened\n", ": link up\n", ": link back\n",
                                         ": no frames for 5 s\n"};
  std::string rest;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string line = err.substr(at, end - at);
    at = end;
    bool healthy = line.find(" r94panel: alarm: ") != std::string::npos;
    for (const char* h : kHealthy) {
      const std::string tail = h;
      healthy |= line.size() >= tail.size() &&
                 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
    }
    if (!healthy) rest += line;
  }
  return rest;
}

inline std::string Hex(const Bytes& b) {
  std::string s;
  char t[4];
  for (uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02X ", v);
    s += t;
  }
  return s;
}

}  // namespace e2e
