// The simulator's end of the link on Windows: a COM port (r94sim --device),
// or for the demo the controller's end of the in-process line. There are no
// pseudo-terminals, so no --pty and no --link.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/line_pipe_win32.h"
#include "platform/serial_win32.h"
#include "platform/sim_port.h"

namespace {

constexpr DWORD kReopenMs = 1000;     // how often a vanished port is tried again
constexpr DWORD kWriteBudgetMs = 20;  // a frame the line cannot take in time is dropped
constexpr DWORD kPeerPollMs = 100;    // how often a closed in-process line is looked at

std::atomic<bool> gStop{false};
HANDLE StopEvent() {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      gStop = true;
      SetEvent(StopEvent());
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

struct SimPort {
  std::string path;
  SerialPort com;
  LinePipeEnd* pipe = nullptr;
  bool peerGone = false;   // in-process line: the terminal closed its end
  uint64_t retryAt = 0;    // port: when to try reopening
  bool reported = false;   // port: the loss was told on stderr
  bool full = false;       // the last write found the line full: do not wait on it again
  bool unplugged = false;  // a scenario pulled the cable
  HANDLE wake = nullptr;   // auto-reset event of SimPortWake
  HANDLE readEvent = nullptr;
  HANDLE writeEvent = nullptr;
  OVERLAPPED readOv{};
  bool readPending = false;
  uint8_t readBuf[4096];
  DWORD readLen = 0;  // bytes of a finished read not yet handed out
  DWORD readPos = 0;
};

uint64_t SimPortNowMs() { return GetTickCount64(); }

void SimPortCatchStopSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool SimPortStopRequested() { return gStop; }

namespace {

SimPort* NewPort(const std::string& path) {
  auto* p = new SimPort;
  p->path = path;
  p->wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  p->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  p->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return p;
}

void CancelRead(SimPort* p) {
  if (!p->readPending) return;
  CancelIoEx(p->com.io, &p->readOv);
  DWORD n = 0;
  GetOverlappedResult(p->com.io, &p->readOv, &n, TRUE);
  p->readPending = false;
}

void CloseLine(SimPort* p, bool drain) {
  if (!p->com.open()) return;
  CancelRead(p);
  SerialClose(&p->com, drain);
  p->readLen = p->readPos = 0;
}

void Lose(SimPort* p) {
  CloseLine(p, false);  // gone: what it did not take is discarded
  p->retryAt = SimPortNowMs() + kReopenMs;
  if (!p->reported) std::fprintf(stderr, "r94sim: %s is gone; trying again\n", p->path.c_str());
  p->reported = true;
}

// Waits for the stop, the wake-up and `line` (may be null) at most timeout_ms;
// true when `line` is signalled.
bool WaitOn(SimPort* p, HANDLE line, DWORD timeout_ms) {
  HANDLE h[3] = {StopEvent(), p->wake, line};
  const DWORD r = WaitForMultipleObjects(line ? 3 : 2, h, FALSE, timeout_ms);
  return line && r == WAIT_OBJECT_0 + 2;
}

SimIoEvent HandOut(SimPort* p, uint8_t* buf, size_t cap, size_t* n) {
  *n = std::min<size_t>(cap, p->readLen - p->readPos);
  std::memcpy(buf, p->readBuf + p->readPos, *n);
  p->readPos += static_cast<DWORD>(*n);
  if (p->readPos == p->readLen) p->readLen = p->readPos = 0;
  return *n > 0 ? SimIoEvent::Bytes : SimIoEvent::Idle;
}

SimIoEvent WaitPort(SimPort* p, DWORD timeout, uint8_t* buf, size_t cap, size_t* n) {
  if (p->readLen > 0) return HandOut(p, buf, cap, n);
  if (!p->readPending) {
    ResetEvent(p->readEvent);
    p->readOv = OVERLAPPED{};
    p->readOv.hEvent = p->readEvent;
    DWORD got = 0;
    if (ReadFile(p->com.io, p->readBuf, sizeof p->readBuf, &got, &p->readOv)) {
      p->readLen = got;
      if (got > 0) return HandOut(p, buf, cap, n);
      WaitOn(p, nullptr, std::min<DWORD>(timeout, 2));  // a quiet line; no spin
      return gStop ? SimIoEvent::Stop : SimIoEvent::Idle;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
      Lose(p);
      return SimIoEvent::Disconnected;
    }
    p->readPending = true;
  }
  if (!WaitOn(p, p->readEvent, timeout)) return gStop ? SimIoEvent::Stop : SimIoEvent::Idle;
  DWORD got = 0;
  p->readPending = false;
  if (!GetOverlappedResult(p->com.io, &p->readOv, &got, FALSE)) {
    Lose(p);
    return SimIoEvent::Disconnected;
  }
  p->readLen = got;
  return HandOut(p, buf, cap, n);
}

SimIoEvent WaitPipe(SimPort* p, DWORD timeout, uint8_t* buf, size_t cap, size_t* n) {
  if (p->peerGone) {
    WaitOn(p, nullptr, std::min(timeout, kPeerPollMs));
    if (gStop) return SimIoEvent::Stop;
    // The terminal opened its end again: the line reads as open.
    size_t none = 0;
    uint8_t probe[1];
    if (!LinePipeRead(p->pipe, probe, 0, &none)) return SimIoEvent::Idle;
    p->peerGone = false;
    p->full = false;
    return SimIoEvent::Connected;
  }
  if (!WaitOn(p, LinePipeEvent(p->pipe), timeout))
    return gStop ? SimIoEvent::Stop : SimIoEvent::Idle;
  if (!LinePipeRead(p->pipe, buf, cap, n)) {
    p->peerGone = true;
    return SimIoEvent::Disconnected;
  }
  return *n > 0 ? SimIoEvent::Bytes : SimIoEvent::Idle;
}

}  // namespace

SimPort* SimPortOpenPty(std::string*, std::string* error) {
  *error = "there are no pseudo-terminals on Windows: name a port with --device COMn";
  return nullptr;
}

SimPort* SimPortOpenLocal(std::string* name, std::string* error) {
  LinePipeEnd* end = LinePipeCreate(name);
  if (!end) {
    *error = "the in-process line is taken";
    return nullptr;
  }
  SimPort* p = NewPort(*name);
  p->pipe = end;
  return p;
}

SimPort* SimPortOpenDevice(const std::string& path, std::string* error) {
  std::string why;
  const SerialPort h = SerialOpen(path, &why);
  if (!h.open()) {
    *error = path + ": " + why;
    return nullptr;
  }
  SimPort* p = NewPort(path);
  p->com = h;
  return p;
}

void SimPortClose(SimPort* p) {
  if (!p) return;
  CloseLine(p, true);
  LinePipeClose(p->pipe);
  CloseHandle(p->wake);
  CloseHandle(p->readEvent);
  CloseHandle(p->writeEvent);
  delete p;
}

bool SimPortSetLink(SimPort*, const std::string&, std::string* error) {
  *error = "a link is made only to a pseudo-terminal, and Windows has none";
  return false;
}

void SimPortUnplug(SimPort* p) {
  if (p->unplugged || p->pipe) return;
  CloseLine(p, false);
  p->unplugged = true;
}

bool SimPortPlug(SimPort* p, std::string* slave, std::string*) {
  slave->clear();
  if (!p->unplugged) return true;
  p->unplugged = false;
  p->full = false;
  p->reported = false;
  std::string why;
  p->com = SerialOpen(p->path, &why);
  if (!p->com.open()) p->retryAt = SimPortNowMs() + kReopenMs;
  return true;
}

void SimPortWake(SimPort* p) { SetEvent(p->wake); }

SimIoEvent SimPortWait(SimPort* p, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n) {
  *n = 0;
  if (gStop) return SimIoEvent::Stop;
  if (p->pipe) return WaitPipe(p, timeout_ms, buf, cap, n);
  if (p->unplugged) {
    WaitOn(p, nullptr, timeout_ms);
    return gStop ? SimIoEvent::Stop : SimIoEvent::Idle;
  }
  if (!p->com.open()) {
    WaitOn(p, nullptr, timeout_ms);
    if (gStop) return SimIoEvent::Stop;
    if (SimPortNowMs() < p->retryAt) return SimIoEvent::Idle;
    std::string why;
    p->com = SerialOpen(p->path, &why);
    if (!p->com.open()) {
      p->retryAt = SimPortNowMs() + kReopenMs;
      return SimIoEvent::Idle;
    }
    std::fprintf(stderr, "r94sim: %s is back\n", p->path.c_str());
    p->reported = false;
    p->full = false;
    return SimIoEvent::Connected;
  }
  return WaitPort(p, timeout_ms, buf, cap, n);
}

void SimPortWrite(SimPort* p, const uint8_t* data, size_t n) {
  if (p->pipe) {
    if (!p->peerGone) LinePipeWrite(p->pipe, data, n);
    return;
  }
  if (!p->com.open()) return;
  OVERLAPPED ov{};
  ResetEvent(p->writeEvent);
  ov.hEvent = p->writeEvent;
  DWORD done = 0;
  if (WriteFile(p->com.io, data, static_cast<DWORD>(n), &done, &ov)) {
    p->full = false;
    return;
  }
  if (GetLastError() != ERROR_IO_PENDING) {
    Lose(p);
    return;
  }
  // Nobody reads: the next frames bring the news.
  const bool sent =
      WaitForSingleObject(p->writeEvent, p->full ? 0 : kWriteBudgetMs) == WAIT_OBJECT_0;
  if (!sent) CancelIoEx(p->com.io, &ov);
  GetOverlappedResult(p->com.io, &ov, &done, TRUE);
  p->full = !sent;
}
