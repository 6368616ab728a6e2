// End-to-end harness: runs a built program as a child process in its own
// temporary working directory and talks to it through a real pseudo-terminal.
//
//   TempDir  a fresh directory, removed with everything in it
//   Line     one end of a serial line, raw: bytes and frames read with deadlines
//   Pty      a pseudo-terminal pair: the test keeps the master (a Line), the
//            program gets the slave's path
//   Tty      a terminal the test opens by its path, as the terminal program
//            would (a Line)
//   Child    fork/exec with stdout and stderr collected, environment,
//            signals, exit status
//
// Every wait takes a Deadline and waits on the real condition (poll), never a
// fixed sleep; deadlines are generous so a loaded machine does not fail them.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/mount.h>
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
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "e2e/wait.h"
#include "wire.h"

extern char** environ;

namespace e2e {

using Bytes = std::vector<uint8_t>;

// The serial programs' lock files (LCK..pts_3 in /run/lock) name a pty by
// its number, which every private devpts instance has again: the run's
// own lock folder, so a lock of another run's /dev/pts/3 never holds this
// one's. /var/lock is a link to it on Debian; a folder of its own there
// gets the same.
inline void PrivatePortLocks() {
  for (const char* dir : {"/run/lock", "/var/lock"}) {
    struct stat st;
    if (::lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // The mount it is stacked on made private first, so that it never
    // propagates to the system's namespace: the nearest mount point at or
    // above the folder (EINVAL for a folder that is none).
    const std::string folder = dir;
    bool private_parent = false;
    for (const std::string& at : {folder, folder.substr(0, folder.rfind('/')), std::string("/")}) {
      if (::mount(nullptr, at.c_str(), nullptr, MS_PRIVATE, nullptr) == 0) {
        private_parent = true;
        break;
      }
      if (errno != EINVAL) break;
    }
    if (private_parent)
      ::mount("tmpfs", dir, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=1777,size=1m");
  }
}

// Where the pseudo-terminals of a test process and of the programs it
// starts live. A terminal that lost its pty tries /dev/pts/N again every
// second and takes whatever pty the kernel has numbered N since; in a devpts
// instance of the process's own no other process's terminal ever sees this
// process's numbers, nor this one theirs. What holds where:
//   OwnDevpts        root, whether or not "/" is a mount point (a chroot of
//                    a plain folder): a mount namespace of the process's own
//                    with a new devpts instance on /dev/pts. The mount it
//                    sits on (/dev/pts, else /dev, else /) is made private
//                    first, so nothing mounted here reaches the system.
//   OwnDevptsUserNs  not root (or root without the right to mount), where
//                    the kernel allows user namespaces: the same inside a
//                    user namespace that maps the user's own uid and gid
//                    only, so every program still runs as that user. Mounts
//                    made there never propagate out.
//   Shared           elsewhere (a user in a chroot or without user
//                    namespaces; root in a chroot with no mount point at or
//                    above /dev/pts; the wine tests): the system's
//                    /dev/pts. What holds there is that every pty number a
//                    test had stays taken until the test has ended
//                    (TakenUntilTestEnd, in every mode), so the terminal of
//                    a test still running never finds its old name on
//                    another test's pty. A program outside these tests that
//                    retries a stale name is not kept off a live pty there:
//                    the terminal under test opens its pty by name and
//                    refuses one that is locked, so the test cannot lock the
//                    pty it hands over.
// /dev/ptmx opens the instance mounted at /dev/pts beside it (Linux 4.7 on),
// so the programs' own posix_openpt lands in the new one too.
enum class PtyHome { OwnDevpts, OwnDevptsUserNs, Shared };

namespace detail {

// Private: the mount a devpts on /dev/pts is stacked on, the nearest mount
// point at or above it. In a chroot "/" may be none (EINVAL) while /dev/pts
// and /dev are.
inline bool PrivateUnderDevPts() {
  for (const char* at : {"/dev/pts", "/dev", "/"}) {
    if (::mount(nullptr, at, nullptr, MS_PRIVATE, nullptr) == 0) return true;
    if (errno != EINVAL) return false;
  }
  return false;
}

inline bool MountDevpts(const char* options) {
  return ::mount("devpts", "/dev/pts", "devpts", MS_NOSUID | MS_NOEXEC, options) == 0;
}

inline bool WriteProc(const char* path, const std::string& text) {
  const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace detail

// Once, before any test of the process runs (and before it has threads,
// which a user namespace needs).
inline PtyHome OwnPtys() {
  if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 && detail::PrivateUnderDevPts() &&
      detail::MountDevpts("newinstance,ptmxmode=0666,mode=0620,gid=5")) {
    PrivatePortLocks();
    return PtyHome::OwnDevpts;
  }
  const std::string uid = std::to_string(::geteuid()), gid = std::to_string(::getegid());
  // EPERM in a chroot, ENOSPC or EPERM where user namespaces are off.
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return PtyHome::Shared;
  if (!detail::WriteProc("/proc/self/setgroups", "deny") ||
      !detail::WriteProc("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
      !detail::WriteProc("/proc/self/gid_map", gid + " " + gid + " 1\n")) {
    // Unmapped, the process would be the overflow user and own nothing it
    // makes: no test could be trusted.
    std::fprintf(stderr, "e2e: no id map in a user namespace of its own: %s\n",
                 std::strerror(errno));
    std::_Exit(1);
  }
  // The tty group is not mapped here: the ptys get the user's own group.
  if (!detail::MountDevpts("newinstance,ptmxmode=0666,mode=0620")) return PtyHome::Shared;
  PrivatePortLocks();
  return PtyHome::OwnDevptsUserNs;
}
// The wine tests keep the system's /dev/pts: the wine server they share,
// outside any test's namespace, must see their ptys (they lock them too).
#ifndef R94_E2E_SHARED_PTYS
inline const PtyHome kPtyHome = OwnPtys();
#else
inline const PtyHome kPtyHome = PtyHome::Shared;
#endif

// Descriptors of pty slaves, held until the running test has ended. While
// one is open the kernel gives the pty's number to no new pty, though the
// name goes with the master: so a terminal the test started, trying its
// old name until it is stopped with the test, never finds another test's
// pty under it. A listener closes them when the test has ended, after the
// test's own objects (every Child of it) are gone.
class TakenUntilTestEnd : public ::testing::EmptyTestEventListener {
 public:
  static void Keep(int fd) {
    if (fd < 0) return;
    std::lock_guard<std::mutex> hold(Lock());
    Fds().push_back(fd);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    std::lock_guard<std::mutex> hold(Lock());
    for (int fd : Fds()) ::close(fd);
    Fds().clear();
  }

 private:
  static std::mutex& Lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<int>& Fds() {
    static std::vector<int> fds;
    return fds;
  }
};
inline const bool kTakenUntilTestEnd = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TakenUntilTestEnd);
  return true;
}();

// ---------------------------------------------------------------------------

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/r94e2e.XXXXXX";
    if (::mkdtemp(tmpl)) path_ = tmpl;
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

  bool Write(const std::string& name, const Bytes& data) const {
    std::ofstream f(File(name), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    f.close();
    return !f.fail();
  }
  bool WriteText(const std::string& name, const std::string& text) const {
    return Write(name, Bytes(text.begin(), text.end()));
  }
  // The file's bytes; false when it cannot be read.
  bool Read(const std::string& name, Bytes* out) const {
    std::ifstream f(File(name), std::ios::binary);
    if (!f) return false;
    out->assign(std::istreambuf_iterator<char>(f), {});
    return !f.bad();
  }
  bool Remove(const std::string& name) const { return ::unlink(File(name).c_str()) == 0; }
  bool Exists(const std::string& name) const {
    struct stat st;
    return ::lstat(File(name).c_str(), &st) == 0;
  }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path_, ec))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

// One end of a serial line, non-blocking; the descriptor belongs to it.
class Line {
 public:
  Line() = default;
  ~Line() { CloseLine(); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  bool ok() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool Write(const Bytes& b) {
    size_t done = 0;
    Deadline d = Seconds(kWaitS);
    while (done < b.size() && !d.Passed()) {
      ssize_t w = ::write(fd_, b.data() + done, b.size() - done);
      if (w > 0) {
        done += static_cast<size_t>(w);
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        return false;
      } else {
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, d.RemainingMs());
      }
    }
    return done == b.size();
  }

  // Exactly n bytes from the program, or false at the deadline.
  bool Read(size_t n, Bytes* out, const Deadline& d) {
    out->clear();
    while (out->size() < n) {
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, d.RemainingMs());
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      uint8_t buf[256];
      ssize_t got = ::read(fd_, buf, std::min(sizeof buf, n - out->size()));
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
    while ((got = ::read(fd_, buf, sizeof buf)) > 0) all.insert(all.end(), buf, buf + got);
    return all;
  }

  using Frames = std::vector<wire::Parsed>;
  // Frames from the other end until `done` holds for the frames of this
  // call, or the deadline, or the other end hangs up; the frames either way.
  // Bytes after the frame that satisfied `done` stay for the next call.
  Frames ReadFrames(const std::function<bool(const Frames&)>& done, const Deadline& d) {
    Frames frames;
    for (;;) {
      size_t at = 0;
      wire::Parsed f;
      bool met = false;
      while (!met && wire::Next(rx_, &at, &f, true)) {
        frames.push_back(f);
        met = done(frames);
      }
      rx_.erase(rx_.begin(), rx_.begin() + static_cast<std::ptrdiff_t>(at));
      if (met || d.Passed()) return frames;
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, d.RemainingMs());
      if (r <= 0) continue;
      uint8_t buf[1024];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0)
        rx_.insert(rx_.end(), buf, buf + n);
      else if (n == 0 || (errno != EAGAIN && errno != EINTR))
        return frames;
    }
  }

 protected:
  void CloseLine() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    rx_.clear();
  }
  int fd_ = -1;

 private:
  Bytes rx_;
};

// A pseudo-terminal pair. The test keeps the master, raw; the program under
// test opens the slave by its name.
class Pty : public Line {
 public:
  Pty() { Open(); }
  ~Pty() { Close(); }

  const std::string& slave() const { return slave_; }
  int master() const { return fd_; }
  // The test's own descriptor of the slave (see Open).
  int held_slave() const { return held_; }

  // The cable pulled: the slave hangs up and its name goes away. Its
  // number stays taken until the test has ended (TakenUntilTestEnd).
  void Close() {
    CloseLine();
    TakenUntilTestEnd::Keep(held_);
    held_ = -1;
  }

 private:
  void Open() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    char name[128];
    if (::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0 || ::ptsname_r(fd_, name, sizeof name) != 0) {
      Close();
      return;
    }
    slave_ = name;
    // Raw from the start, so nothing the test writes before the program has
    // set the line up is echoed back or changed.
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
    // While no slave descriptor is open the master reports a hang-up and
    // reads fail; holding one keeps the master quiet until the program opens
    // its own. The test never reads from it, so every byte goes to the program.
    held_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }

  int held_ = -1;
  std::string slave_;
};

// A terminal device opened by its path and set raw, as a terminal program
// takes the slave of a pseudo-terminal another program made.
class Tty : public Line {
 public:
  explicit Tty(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    termios t{};
    ::tcgetattr(fd_, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  void Close() { CloseLine(); }
};

// Keeps a pseudo-terminal's number taken while the test runs, by holding a
// descriptor of its slave (never read, line left as it is). A terminal
// outlives the pty another program made when that program ends first (r94sim
// at the end of its scenario), and it tries the path again every second;
// without this the number may by then name another test's new pty, and the
// terminal would take that one over. The descriptor stays open until the
// test has ended (TakenUntilTestEnd), whatever the order of destruction.
class KeepOpen {
 public:
  explicit KeepOpen(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
  ~KeepOpen() { TakenUntilTestEnd::Keep(fd_); }
  KeepOpen(const KeepOpen&) = delete;
  KeepOpen& operator=(const KeepOpen&) = delete;
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

// ---------------------------------------------------------------------------

class Child {
 public:
  Child() = default;
  ~Child() {
    Kill();
    CloseOutput();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts `program args...` in `cwd`, with stdout and stderr to pipes. Each
  // entry of `env` is "NAME=value", set in place of an inherited value, or a
  // bare "NAME", removed. A started child that still runs is killed first.
  // XDG_CONFIG_HOME and XDG_STATE_HOME are under `cwd` unless `env` says.
  //
  // Sanitizer findings end the program with a status of their own (86), so
  // one can never pass for an expected exit status. Leak checking stays on
  // unless ASAN_OPTIONS (inherited or in `env`) turns it off; those options
  // are added after these.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd, const std::vector<std::string>& env = {}) {
    Kill();
    CloseOutput();
    out_.clear();
    err_.clear();
    int out[2], err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    if (stderr_to_ < 0 && ::pipe2(err, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return false;
    }
    std::vector<std::string> argv_s{program};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_s = Environment(env, cwd);
    std::vector<char*> envp;
    for (auto& e : env_s) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      // A test binary that dies does not leave a terminal running.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::dup2(out[1], 1);
      ::dup2(stderr_to_ >= 0 ? stderr_to_ : err[1], 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execve(program.c_str(), argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    out_fd_ = out[0];
    ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
    if (stderr_to_ < 0) {
      ::close(err[1]);
      err_fd_ = err[0];
      ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
    }
    return true;
  }

  // Each Start from now on gives the program `fd` (the test's, which it
  // keeps open) as its stderr in place of a pipe that is collected: err()
  // stays empty.
  void StderrTo(int fd) { stderr_to_ = fd; }

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }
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
  // The first line of stdout, without its newline; empty when none came.
  std::string FirstLine(const Deadline& d) {
    if (!WaitStdout("\n", d)) return "";
    return out_.substr(0, out_.find('\n'));
  }

  // Waits for the exit (the output pipes reach their end, then the status).
  // True with the raw wait status in `status`.
  bool WaitExit(const Deadline& d, int* status) {
    while (out_fd_ >= 0 || err_fd_ >= 0) {
      if (d.Passed()) return false;
      Collect(d.RemainingMs());
    }
    if (pid_ <= 0) return false;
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

  // The exit as a shell reports it: the exit code, or 128 + the signal that
  // ended it; -1 when it still runs at the deadline.
  int Finish(const Deadline& d) {
    int status = 0;
    if (!WaitExit(d, &status)) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // What has come so far, without waiting.
  const std::string& CollectedErr() {
    while (Collect(0)) {
    }
    return err_;
  }

  static int Count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
    return n;
  }

 private:
  static std::string Name(const std::string& entry) { return entry.substr(0, entry.find('=')); }

  static std::vector<std::string> Environment(const std::vector<std::string>& changes,
                                              const std::string& cwd) {
    std::string asan = "ASAN_OPTIONS=detect_leaks=1:exitcode=86";
    if (const char* user = ::getenv("ASAN_OPTIONS")) asan += std::string(":") + user;
    // The user's configuration and state folders are the test's own (inside
    // `cwd`, absent until a test makes them), unless `changes` name others:
    // a developer's own ~/.config/r94panel never reaches a test.
    std::vector<std::string> all = {"XDG_CONFIG_HOME=" + cwd + "/.config",
                                    "XDG_STATE_HOME=" + cwd + "/.local/state"};
    all.insert(all.end(), changes.begin(), changes.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e, name = Name(v);
      if (name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS") continue;
      bool changed = false;
      for (const auto& c : all) changed = changed || Name(c) == name;
      if (!changed) env.push_back(v);
    }
    for (size_t i = 0; i < all.size(); ++i) {
      const std::string& c = all[i];
      if (c.find('=') == std::string::npos) continue;  // removed
      if (Name(c) == "ASAN_OPTIONS") {
        asan += ":" + c.substr(c.find('=') + 1);
        continue;
      }
      // A later change of the same name wins.
      bool later = false;
      for (size_t j = i + 1; j < all.size(); ++j) later = later || Name(all[j]) == Name(c);
      if (!later) env.push_back(c);
    }
    env.push_back(asan);
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:exitcode=86");
    return env;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  void CloseOutput() {
    if (out_fd_ >= 0) ::close(out_fd_);
    if (err_fd_ >= 0) ::close(err_fd_);
    out_fd_ = err_fd_ = -1;
  }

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
  int stderr_to_ = -1;
  std::string out_;
  std::string err_;
};

// A clean end: exited by itself with status `code`.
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

// The terminal's full state (0x0F and the switch byte), as against a key
// message ('l' pressed or 'L' released).
inline bool IsFullState(const Bytes& m) { return m.size() == 2 && m[0] == 0x0F; }

// The next key message on `pty`, past any full state.
inline void ExpectKey(Pty& pty, uint8_t type, uint8_t index) {
  const Bytes want{type, index};
  Deadline d = Seconds(kWaitS);
  Bytes got;
  do {
    ASSERT_TRUE(pty.ReadMessage(&got, d)) << "waiting for " << Hex(want);
  } while (IsFullState(got));
  EXPECT_EQ(got, want) << "got " << Hex(got) << ", expected " << Hex(want);
}

// The next full state whose byte differs from `last`; no key message may
// come before it.
inline void ExpectState(Pty& pty, uint8_t* last, uint8_t want) {
  Deadline d = Seconds(kWaitS);
  Bytes got;
  do {
    ASSERT_TRUE(pty.ReadMessage(&got, d)) << "waiting for the state " << int{want};
    ASSERT_TRUE(IsFullState(got)) << "a key message " << Hex(got);
  } while (got[1] == *last);
  EXPECT_EQ(got[1], want) << "state byte";
  *last = got[1];
}

}  // namespace e2e
