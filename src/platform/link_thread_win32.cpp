// The link thread on Windows: one wait on the stop event, the port's
// overlapped read and a high-resolution waitable timer. The read is always
// pending while the port is open, and small: it completes at a short pause
// after the bytes or after a few milliseconds of a busy line
// (platform/serial_win32.h), so every byte reaches the receiver in order and
// each frame soon after its end; the timer is re-armed from a schedule of due times, so the
// ticks keep the PC timer's 54.925 ms on average whatever the wake-ups'
// delays.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "link/com.h"
#include "link/link_stats.h"
#include "platform/clock.h"
#include "platform/line_pipe_win32.h"
#include "platform/link_thread.h"
#include "platform/log.h"
#include "platform/serial_win32.h"
#include "platform/wake.h"

// Older mingw-w64 headers lack it; the value is that of the Windows SDK.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// The PC timer tick: 65536 counts of the 1.193182 MHz timer, 54.925 ms.
constexpr int64_t kTickNs = 54925401;
// Reopen attempts while the device is missing: about once a second.
constexpr uint64_t kRetryTicks = 18;
// The longest a panel message may wait for room in the port's output.
constexpr DWORD kSendWaitMs = 5;
// After a long stop of the whole machine (sleep, a debugger) the ticks that
// were missed are run up to this many, then the schedule starts afresh: the
// counters they drive have all run out long before.
constexpr int64_t kMostMissedTicks = 256;

std::string devicePath;
HANDLE stopEvent = nullptr;
HANDLE timer = nullptr;
HANDLE readEvent = nullptr;
HANDLE writeEvent = nullptr;

// The port. Only the link thread changes it, always under devLock; the
// sending main thread uses it under devLock, so a message never goes to a
// handle that is being closed. `pipe` instead of a port: the demo's
// simulated controller in the same process.
std::mutex devLock;
SerialPort dev;
LinePipeEnd* pipe = nullptr;

// The read in flight (link thread only). A read that ends with nothing is a
// driver that does not wait for bytes, read again at the next tick, not in
// a spin; a port that gives only that for kMostEmpty reads in a row (some
// USB adapters pulled out), or no longer answers, is lost.
OVERLAPPED readOv{};
bool readPending = false;
bool quietUntilTick = false;
int emptyReads = 0;
constexpr int kMostEmpty = 36;  // two seconds of ticks
uint8_t readBuf[kLinkReadBytes];

std::string lastReport;

// Why the port is not open, for LinkDeviceProblem; empty while it is.
std::mutex problemLock;
std::string problem;

void SetProblem(const std::string& why) {
  std::lock_guard<std::mutex> hold(problemLock);
  problem = why;
}
uint64_t ticksSinceTry = 0;

void LinkMain();

// Who else hears of the link's bytes and events (a recording); set before
// the thread starts, called on the thread that saw them, outside LinkLock.
LinkTap tap;

// The thread, stopped and joined by CloseCOM. Should the process end
// another way while it runs (exit() from a library), it is stopped here:
// a thread object still joinable when it is destroyed aborts the process.
class LinkThread {
 public:
  ~LinkThread() { Stop(); }
  void Start() { thread_ = std::thread(LinkMain); }
  void Stop() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // the process ends from the thread itself
      return;
    }
    SetEvent(stopEvent);
    thread_.join();
  }

 private:
  std::thread thread_;
};
LinkThread linkThread;

// The tick schedule, in nanoseconds of the performance counter.
int64_t counterHz = 1;
int64_t nextTickNs = 0;

int64_t NowNs() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  const int64_t q = c.QuadPart;
  return q / counterHz * 1000000000 + q % counterHz * 1000000000 / counterHz;
}

bool ArmTimer() {
  // Relative due time in 100 ns units (negative); at least one unit ahead.
  const int64_t wait = (nextTickNs - NowNs()) / 100;
  LARGE_INTEGER due;
  due.QuadPart = -(wait > 0 ? wait : 1);
  return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
}

void Report(const std::string& what) {
  if (what == lastReport) return;
  lastReport = what;
  LogLine(devicePath + ": " + what);
}

bool Open() { return dev.open() || pipe != nullptr; }

void TryOpen() {
  LinePipeEnd* p = LinePipeOpen(devicePath);
  SerialPort h;
  if (!p) {
    std::string why;
    h = SerialOpen(devicePath, &why);
    if (!h.open()) {
      SetProblem(why);
      Report(why + "; retrying every second");
      return;
    }
  }
  SetProblem("");
  {
    std::lock_guard<std::mutex> hold(devLock);
    dev = h;
    pipe = p;
  }
  emptyReads = 0;
  quietUntilTick = false;
  Bump(LinkCount.opens);
  LinkCount.opened_us.store(MonotonicUs(), std::memory_order_relaxed);
  {
    // Only after the port is in place, so the full state that the next
    // pass sends cannot go nowhere.
    std::lock_guard<std::mutex> hold(LinkLock);
    ComConnected();
  }
  if (tap.opened) tap.opened(MonotonicUs());
  // The opening and the first frame are said by the diagnosis (app/diag.h).
  lastReport.clear();
  WakeMainLoop();
}

// Closed at once: a replugged adapter comes back as a new device behind the
// same name only after the old handle is gone.
void DeviceGone(const std::string& why) {
  SerialPort h;
  LinePipeEnd* p;
  {
    std::lock_guard<std::mutex> hold(devLock);
    h = dev;
    p = pipe;
    dev = SerialPort{};
    pipe = nullptr;
  }
  if (readPending && h.open()) {
    CancelIoEx(h.io, &readOv);
    DWORD n = 0;
    GetOverlappedResult(h.io, &readOv, &n, TRUE);
  }
  readPending = false;
  SerialClose(&h, false);
  LinePipeClose(p);
  Bump(LinkCount.losses);
  LinkCount.opened_us.store(-1, std::memory_order_relaxed);
  if (tap.lost) tap.lost(why.c_str(), MonotonicUs());
  SetProblem("link lost (" + why + ")");
  Report("link lost (" + why + "); retrying every second");
  ticksSinceTry = 0;
}

void Receive(const uint8_t* bytes, size_t n) {
  if (n == 0) return;
  const int64_t now = MonotonicUs();
  const uint32_t before = FramesAccepted.load(std::memory_order_acquire);
  {
    std::lock_guard<std::mutex> hold(LinkLock);
    ComBytes(bytes, n);
  }
  LinkCount.last_byte_us.store(now, std::memory_order_relaxed);
  if (tap.received) tap.received(bytes, n, now);
  if (FramesAccepted.load(std::memory_order_acquire) != before) {
    LinkCount.last_frame_us.store(now, std::memory_order_relaxed);
    WakeMainLoop();
  }
}

// A read that ended with nothing. False when the port is gone.
bool EmptyRead() {
  std::string why;
  if (!PortAnswers(dev.io, &why)) {
    DeviceGone(why);
    return false;
  }
  quietUntilTick = true;
  if (++emptyReads < kMostEmpty) return true;
  DeviceGone("the port ends every read at once with nothing");
  return false;
}

// Keeps one read in flight on the port; bytes that are already there come
// back at once and go to the receiver. False when the port went away.
bool StartRead() {
  while (!readPending && !quietUntilTick) {
    ResetEvent(readEvent);
    readOv = OVERLAPPED{};
    readOv.hEvent = readEvent;
    DWORD n = 0;
    if (ReadFile(dev.io, readBuf, sizeof readBuf, &n, &readOv)) {
      if (n == 0) {
        if (!EmptyRead()) return false;
        continue;
      }
      emptyReads = 0;
      Receive(readBuf, n);
      continue;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_IO_PENDING) {
      readPending = true;
      break;
    }
    DeviceGone(ErrorText(err));
    return false;
  }
  return true;
}

// The pending read has ended.
void ReadDone() {
  if (!dev.open()) return;
  DWORD n = 0;
  const bool ok = GetOverlappedResult(dev.io, &readOv, &n, FALSE) != 0;
  readPending = false;
  if (!ok) {
    const DWORD err = GetLastError();
    if (err == ERROR_IO_INCOMPLETE) {
      readPending = true;
      return;
    }
    return DeviceGone(ErrorText(err));
  }
  if (n == 0) {
    EmptyRead();
    return;
  }
  emptyReads = 0;
  Receive(readBuf, n);
}

void PipeReadable() {
  uint8_t buf[4096];
  size_t n = 0;
  if (!LinePipeRead(pipe, buf, sizeof buf, &n)) return DeviceGone("the simulated controller ended");
  Receive(buf, n);
}

void Tick() {
  const int64_t now = NowNs();
  int64_t due = 0;
  while (nextTickNs <= now && due < kMostMissedTicks) {
    nextTickNs += kTickNs;
    ++due;
  }
  if (nextTickNs <= now) nextTickNs = now + kTickNs;
  ArmTimer();
  quietUntilTick = false;
  if (due == 0) return;  // woken a little early: the tick is still ahead
  {
    // A late wake-up runs every tick it missed.
    std::lock_guard<std::mutex> hold(LinkLock);
    for (int64_t i = 0; i < due; ++i) Timer();
  }
  if (tap.ticked) tap.ticked(static_cast<uint64_t>(due), MonotonicUs());
  WakeMainLoop();
  if (!Open()) {
    ticksSinceTry += static_cast<uint64_t>(due);
    if (ticksSinceTry >= kRetryTicks) {
      ticksSinceTry = 0;
      TryOpen();
    }
  }
}

void LinkMain() {
  for (;;) {
    if (dev.open() && !readPending && !quietUntilTick) StartRead();
    // Bytes that are waiting arrived before the tick that is waiting with
    // them was seen: the wait reports the lowest signalled handle first.
    HANDLE wait[3] = {stopEvent, timer, nullptr};
    DWORD count = 2;
    if (dev.open() && readPending) {
      wait[1] = readEvent;
      wait[2] = timer;
      count = 3;
    } else if (pipe) {
      wait[1] = LinePipeEvent(pipe);
      wait[2] = timer;
      count = 3;
    }
    const DWORD r = WaitForMultipleObjects(count, wait, FALSE, INFINITE);
    if (r == WAIT_OBJECT_0) break;
    if (r == WAIT_FAILED) {
      LogPrintf("r94panel: link thread: %s\n", ErrorText(GetLastError()).c_str());
      break;
    }
    const HANDLE h = wait[r - WAIT_OBJECT_0];
    if (h == timer)
      Tick();
    else if (h == readEvent)
      ReadDone();
    else
      PipeReadable();
  }
  if (readPending) {
    CancelIoEx(dev.io, &readOv);
    DWORD n = 0;
    GetOverlappedResult(dev.io, &readOv, &n, TRUE);
    readPending = false;
  }
}

// The transmitter's hook (main thread). A port that cannot take the message
// within kSendWaitMs drops it: the screen must never freeze, and the full
// state that goes out every 55 ticks puts the controller right again.
// Returns how many bytes went out.
size_t WriteOrDrop(const uint8_t* bytes, size_t n) {
  if (pipe) return LinePipeWrite(pipe, bytes, n);
  OVERLAPPED ov{};
  ResetEvent(writeEvent);
  ov.hEvent = writeEvent;
  DWORD done = 0;
  if (WriteFile(dev.io, bytes, static_cast<DWORD>(n), &done, &ov)) return done;
  if (GetLastError() != ERROR_IO_PENDING) return 0;  // the link thread sees the port go
  if (WaitForSingleObject(writeEvent, kSendWaitMs) != WAIT_OBJECT_0) CancelIoEx(dev.io, &ov);
  if (!GetOverlappedResult(dev.io, &ov, &done, TRUE) && GetLastError() != ERROR_OPERATION_ABORTED)
    return 0;
  return done;
}

void DeviceSend(const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> hold(devLock);
  if (!pipe && !dev.open()) return;
  const size_t done = WriteOrDrop(bytes, n);
  Bump(LinkCount.bytes_out, done);
  if (done < n) Bump(LinkCount.sends_dropped);
  if (tap.sent && done > 0) tap.sent(bytes, done, MonotonicUs());
}

void CloseEvent(HANDLE* h) {
  if (*h) CloseHandle(*h);
  *h = nullptr;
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
  LARGE_INTEGER hz;
  QueryPerformanceFrequency(&hz);
  counterHz = hz.QuadPart > 0 ? hz.QuadPart : 1;
  stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The high-resolution timer wakes within about a millisecond of its due
  // time; where it is missing (before Windows 10 1803) the ordinary one
  // wakes on the system's clock interrupt, and the schedule still keeps
  // the average.
  timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                 TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  nextTickNs = NowNs() + kTickNs;
  if (!stopEvent || !readEvent || !writeEvent || !timer || !ArmTimer()) {
    LogPrintf("r94panel: cannot start the link: %s\n", ErrorText(GetLastError()).c_str());
    CloseEvent(&stopEvent);
    CloseEvent(&readEvent);
    CloseEvent(&writeEvent);
    CloseEvent(&timer);
    return 1;
  }
  // The first attempt comes before the first pass, so the start-up messages
  // reach a port that is there.
  TryOpen();
  ComSend = DeviceSend;
  linkThread.Start();
  return 0;
}

void CloseCOM() {
  ComSend = nullptr;
  linkThread.Stop();
  SerialPort h;
  LinePipeEnd* p;
  {
    std::lock_guard<std::mutex> hold(devLock);
    h = dev;
    p = pipe;
    dev = SerialPort{};
    pipe = nullptr;
  }
  SerialClose(&h, true);
  LinePipeClose(p);
  CloseEvent(&stopEvent);
  CloseEvent(&readEvent);
  CloseEvent(&writeEvent);
  CloseEvent(&timer);
}
