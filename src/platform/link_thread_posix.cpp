#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "link/com.h"
#include "link/link_stats.h"
#include "platform/clock.h"
#include "platform/link_thread.h"
#include "platform/log.h"
#include "platform/quit.h"
#include "platform/quit_posix.h"
#include "platform/serial_posix.h"
#include "platform/wake.h"

namespace {

// The PC timer tick: 65536 counts of the 1.193182 MHz timer, 54.925 ms.
constexpr long kTickNs = 54925401;
// Reopen attempts while the device is missing: about once a second.
constexpr uint64_t kRetryTicks = 18;
// The longest a panel message may wait for room in the device's output.
constexpr long kSendWaitNs = 5 * 1000 * 1000;

std::string devicePath;
int timerFd = -1;
int stopFd = -1;
int signalFd = -1;

// The device descriptor. Only the link thread changes it, always under
// fdLock; the sending main thread uses it under fdLock, so a message never
// goes to a descriptor that is being closed or reused.
std::mutex fdLock;
int devFd = -1;

// The last problem reported on stderr (link thread, and InitCOM before the
// thread starts). Empty while the link is up.
std::string lastReport;
uint64_t ticksSinceTry = 0;

// Why the device is not open, for LinkDeviceProblem; empty while it is.
std::mutex problemLock;
std::string problem;

void SetProblem(const std::string& why) {
  std::lock_guard<std::mutex> hold(problemLock);
  problem = why;
}

void LinkMain();

// Who else hears of the link's bytes and events (a recording); set before
// the thread starts, called on the thread that saw them, outside LinkLock.
LinkTap tap;

// The thread, stopped and joined by CloseCOM. Should the process end
// another way while it runs (exit() from a library), it is stopped here:
// a thread object still joinable when it is destroyed aborts the process.
// Defined after everything the thread uses, so it is destroyed first.
class LinkThread {
 public:
  ~LinkThread() { Stop(); }
  void Start() {
    thread_ = std::thread(LinkMain);
    // Named, so that top, gdb and a watchdog's test can find it.
    ::pthread_setname_np(thread_.native_handle(), "r94-link");
  }
  void Stop() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // the process ends from the thread itself
      return;
    }
    const uint64_t one = 1;
    (void)!::write(stopFd, &one, sizeof one);
    thread_.join();
  }

 private:
  std::thread thread_;
};
LinkThread linkThread;

void Report(const std::string& what) {
  if (what == lastReport) return;
  lastReport = what;
  LogLine(devicePath + ": " + what);
}

// True when the device opened. Otherwise the reason is said once (unless
// the caller asks for the fault and it is NotTty, which the caller says) and
// kept for LinkDeviceProblem.
bool TryOpen(SerialFault* fault = nullptr, std::string* reason = nullptr) {
  std::string why;
  SerialFault f = SerialFault::Open;
  const int fd = SerialOpen(devicePath.c_str(), &why, &f);
  if (fd < 0) {
    SetProblem(why);
    if (fault) *fault = f;
    if (reason) *reason = why;
    // At start a device that is no terminal ends the program instead.
    if (!fault || f != SerialFault::NotTty) Report(why + "; retrying every second");
    return false;
  }
  SetProblem("");
  {
    std::lock_guard<std::mutex> hold(fdLock);
    devFd = fd;
  }
  Bump(LinkCount.opens);
  LinkCount.opened_us.store(MonotonicUs(), std::memory_order_relaxed);
  {
    // Only after the descriptor is in place, so the full state that the next
    // pass sends cannot go nowhere.
    std::lock_guard<std::mutex> hold(LinkLock);
    ComConnected();
  }
  if (tap.opened) tap.opened(MonotonicUs());
  // The opening and the first frame are said by the diagnosis (app/diag.h).
  lastReport.clear();
  WakeMainLoop();
  return true;
}

// Closed at once: a replugged adapter gets a new device behind the same name
// only after the old descriptor is gone.
void DeviceGone(const std::string& why) {
  int fd;
  {
    std::lock_guard<std::mutex> hold(fdLock);
    fd = devFd;
    devFd = -1;
  }
  SerialClose(fd, false);
  Bump(LinkCount.losses);
  LinkCount.opened_us.store(-1, std::memory_order_relaxed);
  if (tap.lost) tap.lost(why.c_str(), MonotonicUs());
  SetProblem("link lost (" + why + ")");
  Report("link lost (" + why + "); retrying every second");
  ticksSinceTry = 0;
}

void ReadDevice(short revents) {
  if (revents & POLLIN) {
    uint8_t buf[4096];
    const ssize_t n = ::read(devFd, buf, sizeof buf);
    if (n > 0) {
      const int64_t now = MonotonicUs();
      const uint32_t before = FramesAccepted.load(std::memory_order_acquire);
      {
        std::lock_guard<std::mutex> hold(LinkLock);
        ComBytes(buf, static_cast<size_t>(n));
      }
      LinkCount.last_byte_us.store(now, std::memory_order_relaxed);
      if (tap.received) tap.received(buf, static_cast<size_t>(n), now);
      if (FramesAccepted.load(std::memory_order_acquire) != before) {
        LinkCount.last_frame_us.store(now, std::memory_order_relaxed);
        WakeMainLoop();
      }
      return;
    }
    if (n == 0) return DeviceGone("the device hung up");
    if (errno != EAGAIN && errno != EINTR) return DeviceGone(std::strerror(errno));
  }
  if (revents & POLLNVAL) return DeviceGone("descriptor no longer valid");
  if (revents & POLLHUP) return DeviceGone("the device hung up");
  if (revents & POLLERR) return DeviceGone("device error");
}

void Tick() {
  uint64_t expirations = 0;
  if (::read(timerFd, &expirations, sizeof expirations) != sizeof expirations) return;
  {
    // A late wake-up runs every tick it missed.
    std::lock_guard<std::mutex> hold(LinkLock);
    for (uint64_t i = 0; i < expirations; ++i) Timer();
  }
  if (tap.ticked) tap.ticked(expirations, MonotonicUs());
  WakeMainLoop();
  if (devFd < 0) {
    ticksSinceTry += expirations;
    if (ticksSinceTry >= kRetryTicks) {
      ticksSinceTry = 0;
      TryOpen();
    }
  }
}

void LinkMain() {
  for (;;) {
    pollfd p[4] = {
        {stopFd, POLLIN, 0}, {signalFd, POLLIN, 0}, {devFd, POLLIN, 0}, {timerFd, POLLIN, 0}};
    if (::poll(p, 4, -1) < 0) {
      if (errno == EINTR) continue;
      LogPrintf("r94panel: link thread: poll: %s\n", std::strerror(errno));
      RequestQuit();
      return;
    }
    if (p[0].revents) return;
    if (p[1].revents) TakeQuitSignals(signalFd);
    // Bytes that are waiting arrived before the tick that is waiting with
    // them was seen: they go to the receiver first.
    if (p[2].revents) ReadDevice(p[2].revents);
    if (p[3].revents) Tick();
  }
}

timespec Now() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

long NsBetween(const timespec& a, const timespec& b) {
  return (b.tv_sec - a.tv_sec) * 1000000000L + (b.tv_nsec - a.tv_nsec);
}

// The transmitter's hook (main thread). A device that cannot take the
// message within kSendWaitNs drops it: the screen must never freeze, and the
// full state that goes out every 55 ticks puts the controller right again.
// Returns how many bytes went out.
size_t WriteOrDrop(const uint8_t* bytes, size_t n) {
  const timespec start = Now();
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(devFd, bytes + done, n - done);
    if (w > 0) {
      done += static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN) break;  // the link thread sees the device go
    const long left = kSendWaitNs - NsBetween(start, Now());
    if (left <= 0) break;
    const timespec wait{0, left};
    pollfd p{devFd, POLLOUT, 0};
    if (::ppoll(&p, 1, &wait, nullptr) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
  }
  return done;
}

void DeviceSend(const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> hold(fdLock);
  if (devFd < 0) return;
  const size_t done = WriteOrDrop(bytes, n);
  Bump(LinkCount.bytes_out, done);
  if (done < n) Bump(LinkCount.sends_dropped);
  if (tap.sent && done > 0) tap.sent(bytes, done, MonotonicUs());
}

void CloseFd(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

void SetLinkTap(const LinkTap& t) { tap = t; }

std::string LinkDeviceProblem() {
  std::lock_guard<std::mutex> hold(problemLock);
  return problem;
}

int InitCOM(const char* device_path) {
  ComInitState();
  devicePath = device_path;
  lastReport.clear();
  ticksSinceTry = 0;
  SetProblem("");
  timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  signalFd = OpenQuitSignalFd();
  const itimerspec every_tick{{0, kTickNs}, {0, kTickNs}};
  if (timerFd < 0 || stopFd < 0 || signalFd < 0 ||
      ::timerfd_settime(timerFd, 0, &every_tick, nullptr) != 0) {
    LogPrintf("r94panel: cannot start the link: %s\n", std::strerror(errno));
    CloseFd(&timerFd);
    CloseFd(&stopFd);
    CloseFd(&signalFd);
    return 1;
  }
  // The first attempt comes before the first pass, so the start-up messages
  // reach a device that is there. A device that is there but no terminal is
  // a mistake of the configuration: retrying would not mend it.
  SerialFault fault = SerialFault::Open;
  std::string why;
  if (!TryOpen(&fault, &why) && fault == SerialFault::NotTty) {
    std::fprintf(stderr, "r94panel: %s: %s\n", devicePath.c_str(), why.c_str());
    CloseFd(&timerFd);
    CloseFd(&stopFd);
    CloseFd(&signalFd);
    return 2;
  }
  ComSend = DeviceSend;
  linkThread.Start();
  return 0;
}

void CloseCOM() {
  ComSend = nullptr;
  linkThread.Stop();
  int fd;
  {
    std::lock_guard<std::mutex> hold(fdLock);
    fd = devFd;
    devFd = -1;
  }
  SerialClose(fd, true);
  CloseFd(&timerFd);
  CloseFd(&stopFd);
  CloseFd(&signalFd);
}
