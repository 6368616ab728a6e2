// The main loop's wait between passes, and the wake-up that ends it: the link
// thread wakes the loop after an accepted frame and after every tick, a quit
// request wakes it too, so the loop sleeps whenever nothing can have changed.
//
// Headless, the waiter is built in (an eventfd and poll). A window layer
// takes the waiting over by installing its own waiter before any thread
// that wakes the loop starts (before InitCOM): its `wait` then waits for
// window events as well (and handles them), its `wake` must be callable from
// any thread and make a pending or the next `wait` return (for SDL, push a
// user event, or signal MainLoopFd where the window layer polls it).
// SetMainLoopWaiter(nullptr) goes back to the built-in one. Plain header: no
// system types.
#pragma once

struct MainLoopWaiter {
  void (*wake)();                // any thread; never blocks
  void (*wait)(int timeout_ms);  // main thread; returns when woken or after the time-out
};

void SetMainLoopWaiter(const MainLoopWaiter* waiter);

// Any thread. A wake-up that comes while the loop is busy is kept, so the
// next wait returns at once: no wake-up is lost.
void WakeMainLoop();
// Main thread. Waits until woken or until `timeout_ms` (negative: no limit).
void WaitMainLoop(int timeout_ms);

// The built-in wake-up as a descriptor, for a window layer that waits on
// descriptors of its own (the X connection's) and on this one together, so
// that a wake-up goes through no window system: -1 where there is no such
// descriptor. SignalMainLoopFd wakes it (any thread), DrainMainLoopFd empties
// it once a wait has seen it (main thread).
int MainLoopFd();
void SignalMainLoopFd();
void DrainMainLoopFd();
