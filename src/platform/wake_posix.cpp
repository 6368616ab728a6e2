#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/wake.h"

namespace {

// One counter: every wake adds to it, a finished wait empties it, so any
// number of wake-ups between two waits make the next wait return once.
int WakeFd() {
  static const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  return fd;
}

void HeadlessWake() {
  const uint64_t one = 1;
  // EAGAIN only when the counter is full, and then a wake-up is pending anyway.
  while (::write(WakeFd(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void Drain() {
  uint64_t count;
  (void)!::read(WakeFd(), &count, sizeof count);
}

void HeadlessWait(int timeout_ms) {
  pollfd p{WakeFd(), POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) > 0 && (p.revents & POLLIN)) Drain();
}

const MainLoopWaiter kHeadless{HeadlessWake, HeadlessWait};
std::atomic<const MainLoopWaiter*> current{&kHeadless};

}  // namespace

void SetMainLoopWaiter(const MainLoopWaiter* waiter) {
  current.store(waiter ? waiter : &kHeadless, std::memory_order_release);
}

void WakeMainLoop() { current.load(std::memory_order_acquire)->wake(); }

void WaitMainLoop(int timeout_ms) { current.load(std::memory_order_acquire)->wait(timeout_ms); }

int MainLoopFd() { return WakeFd(); }

void SignalMainLoopFd() { HeadlessWake(); }

void DrainMainLoopFd() { Drain(); }
