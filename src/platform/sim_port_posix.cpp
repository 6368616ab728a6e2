#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/serial_posix.h"
#include "platform/sim_port.h"

namespace {

constexpr int kHungUpPollMs = 100;  // how often a hung-up pty is looked at
constexpr int kReopenMs = 1000;     // how often a vanished tty is tried again
constexpr int kWriteBudgetMs = 20;  // a frame the line cannot take in time is dropped

std::atomic<bool> gStop{false};
sigset_t gWaitMask;  // the mask inside ppoll: stop signals let through
bool gSignalsCaught = false;

void OnStop(int) { gStop = true; }

}  // namespace

struct SimPort {
  bool pty = false;
  std::string path;
  int fd = -1;
  bool linked = true;      // pty: the slave is open (or was never opened)
  uint64_t retryAt = 0;    // tty: when to try reopening
  bool reported = false;   // tty: the loss was told on stderr
  bool full = false;       // the last write found the line full: do not wait on it again
  bool unplugged = false;  // a scenario pulled the cable
  std::string link;        // pty: a symbolic link to the slave, or empty
  int wakeFd = -1;         // eventfd of SimPortWake
};

uint64_t SimPortNowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void SimPortCatchStopSignals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnStop;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t block;
  sigemptyset(&block);
  sigaddset(&block, SIGINT);
  sigaddset(&block, SIGTERM);
  sigprocmask(SIG_BLOCK, &block, &gWaitMask);
  sigdelset(&gWaitMask, SIGINT);
  sigdelset(&gWaitMask, SIGTERM);
  gSignalsCaught = true;
}

bool SimPortStopRequested() { return gStop; }

namespace {

// poll() on the line (dev may be null: only sleep) and the wake-up, which a
// stop signal interrupts, and only there. The line's events land in *dev.
int WaitFds(SimPort* p, pollfd* dev, int timeout_ms) {
  pollfd fds[2];
  nfds_t n = 0;
  if (dev) fds[n++] = *dev;
  const nfds_t wake = n;
  if (p->wakeFd >= 0) fds[n++] = pollfd{p->wakeFd, POLLIN, 0};
  timespec ts{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  const int r = ppoll(fds, n, &ts, gSignalsCaught ? &gWaitMask : nullptr);
  if (dev) dev->revents = r > 0 ? fds[0].revents : 0;
  if (r > 0 && p->wakeFd >= 0 && (fds[wake].revents & POLLIN)) {
    uint64_t count;
    (void)!read(p->wakeFd, &count, sizeof count);
  }
  return r;
}

// The terminal's own open and set-up; the words are the simulator's.
int OpenTty(const std::string& path, std::string* error) {
  SerialError e;
  const int fd = SerialOpenTty(path.c_str(), &e);
  if (fd >= 0) return fd;
  const std::string why = std::strerror(e.err);
  switch (e.fault) {
    case SerialFault::Open:
    case SerialFault::Lock: *error = path + ": " + why; break;
    case SerialFault::InUse: *error = path + ": in use by another program"; break;
    case SerialFault::NotTty: *error = "not a terminal: " + why; break;
    case SerialFault::Exclusive: *error = path + ": exclusive mode: " + why; break;
    case SerialFault::ModemLines: *error = path + ": modem lines: " + why; break;
    case SerialFault::LineSettings: *error = "cannot set the line: " + why; break;
  }
  return -1;
}

void Lose(SimPort* p) {
  if (p->pty) {
    p->linked = false;  // the master stays; the terminal may come back
    return;
  }
  SerialClose(p->fd, false);  // gone: what it did not take is discarded
  p->fd = -1;
  p->retryAt = SimPortNowMs() + kReopenMs;
  if (!p->reported) std::fprintf(stderr, "r94sim: %s is gone; trying again\n", p->path.c_str());
  p->reported = true;
}

// A new raw pty master; *slave its slave's path. -1 on failure.
int OpenMaster(std::string* slave, std::string* error) {
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0) {
    *error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    if (fd >= 0) close(fd);
    return -1;
  }
  char name[128];
  if (ptsname_r(fd, name, sizeof name) != 0) {
    *error = std::string("no pseudo-terminal name: ") + std::strerror(errno);
    close(fd);
    return -1;
  }
  // Raw on the master sets the slave's line too: no echo, no line editing,
  // no translation of the bytes 0x0D, 0x11, 0x13 and the like.
  termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  *slave = name;
  return fd;
}

SimPort* NewPort(bool pty, int fd, const std::string& path) {
  auto* p = new SimPort;
  p->pty = pty;
  p->fd = fd;
  p->path = path;
  p->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return p;
}

// Points the link at the slave in one step (a new link renamed over the old).
bool PointLink(const SimPort* p, std::string* error) {
  const std::string tmp = p->link + ".new";
  unlink(tmp.c_str());
  if (symlink(p->path.c_str(), tmp.c_str()) != 0 || rename(tmp.c_str(), p->link.c_str()) != 0) {
    *error = p->link + ": " + std::strerror(errno);
    unlink(tmp.c_str());
    return false;
  }
  return true;
}

void DropLink(const SimPort* p) {
  if (!p->link.empty()) unlink(p->link.c_str());
}

// With `drain` the frames already written get a brief chance to leave.
void CloseLine(SimPort* p, bool drain) {
  if (p->fd < 0) return;
  if (p->pty)
    close(p->fd);
  else
    SerialClose(p->fd, drain);
  p->fd = -1;
}

}  // namespace

SimPort* SimPortOpenPty(std::string* slave, std::string* error) {
  const int fd = OpenMaster(slave, error);
  if (fd < 0) return nullptr;
  return NewPort(true, fd, *slave);
}

SimPort* SimPortOpenLocal(std::string* name, std::string* error) {
  return SimPortOpenPty(name, error);
}

SimPort* SimPortOpenDevice(const std::string& path, std::string* error) {
  const int fd = OpenTty(path, error);
  if (fd < 0) return nullptr;
  return NewPort(false, fd, path);
}

void SimPortClose(SimPort* p) {
  if (!p) return;
  DropLink(p);
  CloseLine(p, true);
  if (p->wakeFd >= 0) close(p->wakeFd);
  delete p;
}

bool SimPortSetLink(SimPort* p, const std::string& link, std::string* error) {
  if (!p->pty) {
    *error = "a link is made only to a pseudo-terminal";
    return false;
  }
  struct stat st;
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *error = link + ": exists and is not a symbolic link";
    return false;
  }
  p->link = link;
  if (!PointLink(p, error)) {
    p->link.clear();
    return false;
  }
  return true;
}

void SimPortUnplug(SimPort* p) {
  if (p->unplugged) return;
  DropLink(p);
  CloseLine(p, false);
  p->unplugged = true;
}

bool SimPortPlug(SimPort* p, std::string* slave, std::string* error) {
  slave->clear();
  if (!p->unplugged) return true;
  if (p->pty) {
    const int fd = OpenMaster(slave, error);
    if (fd < 0) return false;
    p->fd = fd;
    p->path = *slave;
    p->linked = true;
    p->full = false;
    p->unplugged = false;
    if (!p->link.empty() && !PointLink(p, error)) return false;
    return true;
  }
  p->unplugged = false;
  p->full = false;
  p->reported = false;
  std::string why;
  p->fd = OpenTty(p->path, &why);
  if (p->fd < 0) p->retryAt = SimPortNowMs() + kReopenMs;
  return true;
}

void SimPortWake(SimPort* p) {
  const uint64_t one = 1;
  if (p->wakeFd >= 0) (void)!write(p->wakeFd, &one, sizeof one);
}

SimIoEvent SimPortWait(SimPort* p, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n) {
  *n = 0;
  if (gStop) return SimIoEvent::Stop;
  const int timeout = static_cast<int>(timeout_ms);
  pollfd fd{p->fd, POLLIN, 0};

  if (p->unplugged) {
    WaitFds(p, nullptr, timeout);
    return gStop ? SimIoEvent::Stop : SimIoEvent::Idle;
  }
  if (p->pty && !p->linked) {
    // A master reports POLLHUP for as long as no slave is open: sleep, look.
    WaitFds(p, nullptr, std::min(timeout, kHungUpPollMs));
    if (gStop) return SimIoEvent::Stop;
    if (poll(&fd, 1, 0) >= 0 && !(fd.revents & POLLHUP)) {
      p->linked = true;
      p->full = false;
      return SimIoEvent::Connected;
    }
    return SimIoEvent::Idle;
  }
  if (!p->pty && p->fd < 0) {
    WaitFds(p, nullptr, timeout);
    if (gStop) return SimIoEvent::Stop;
    if (SimPortNowMs() < p->retryAt) return SimIoEvent::Idle;
    std::string error;
    p->fd = OpenTty(p->path, &error);
    if (p->fd < 0) {
      p->retryAt = SimPortNowMs() + kReopenMs;
      return SimIoEvent::Idle;
    }
    std::fprintf(stderr, "r94sim: %s is back\n", p->path.c_str());
    p->reported = false;
    p->full = false;
    return SimIoEvent::Connected;
  }

  const int r = WaitFds(p, &fd, timeout);
  if (gStop) return SimIoEvent::Stop;
  if (r <= 0) return SimIoEvent::Idle;
  if (fd.revents & POLLIN) {
    const ssize_t got = read(p->fd, buf, cap);
    if (got > 0) {
      *n = static_cast<size_t>(got);
      return SimIoEvent::Bytes;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return SimIoEvent::Idle;
    Lose(p);  // 0 from a tty, EIO from a pty whose slave closed
    return SimIoEvent::Disconnected;
  }
  if (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    Lose(p);
    return SimIoEvent::Disconnected;
  }
  return SimIoEvent::Idle;
}

void SimPortWrite(SimPort* p, const uint8_t* data, size_t n) {
  if (p->fd < 0 || (p->pty && !p->linked)) return;
  const uint64_t until = SimPortNowMs() + kWriteBudgetMs;
  while (n > 0) {
    const ssize_t w = write(p->fd, data, n);
    if (w > 0) {
      data += w;
      n -= static_cast<size_t>(w);
      if (n == 0) p->full = false;
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) {
      Lose(p);
      return;
    }
    const uint64_t now = SimPortNowMs();
    if (p->full || now >= until) {  // nobody reads: the next frames bring the news
      p->full = true;
      return;
    }
    pollfd fd{p->fd, POLLOUT, 0};
    WaitFds(p, &fd, static_cast<int>(until - now));
    if (fd.revents & (POLLHUP | POLLERR)) {
      Lose(p);
      return;
    }
  }
}
