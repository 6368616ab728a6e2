#include <windows.h>

#include <atomic>

#include "platform/wake.h"

namespace {

// An auto-reset event: any number of wake-ups between two waits make the
// next wait return once.
HANDLE WakeEvent() {
  static const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  return event;
}

void HeadlessWake() { SetEvent(WakeEvent()); }

void HeadlessWait(int timeout_ms) {
  WaitForSingleObject(WakeEvent(), timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
}

const MainLoopWaiter kHeadless{HeadlessWake, HeadlessWait};
std::atomic<const MainLoopWaiter*> current{&kHeadless};

}  // namespace

void SetMainLoopWaiter(const MainLoopWaiter* waiter) {
  current.store(waiter ? waiter : &kHeadless, std::memory_order_release);
}

void WakeMainLoop() { current.load(std::memory_order_acquire)->wake(); }

void WaitMainLoop(int timeout_ms) { current.load(std::memory_order_acquire)->wait(timeout_ms); }

// Windows waits on the window's messages and the event through SDL.
int MainLoopFd() { return -1; }

void SignalMainLoopFd() {}

void DrainMainLoopFd() {}
