/*
 * Moves bytes between two ends in one process through a bounded queue per direction, each paired
 * with an event the reader waits on. One end's In() is the other's Out(), so reads and writes
 * share the same code for both sides. The registry lock guards which pipe is current and is taken
 * before the pipe's own lock; reads and writes take only the latter.
 */
#include "platform/line_pipe_win32.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace {

// About a quarter of a second of the line at its full rate.
constexpr size_t kDirectionBytes = 4096;
const char kPipeName[] = "demo-line";

struct Direction {
  std::deque<uint8_t> bytes;
  HANDLE ready = nullptr;  // manual reset: bytes waiting, or the writer closed
  bool writerClosed = false;
};

struct Pipe {
  std::mutex lock;
  Direction toTerminal, toController;
  bool terminalOpen = false;
  // Ends not yet closed: 1 after create, 2 once the terminal opens; the close that brings it to 0
  // frees the pipe.
  int ends = 0;
};

std::mutex registryLock;
Pipe* current = nullptr;

}  // namespace

struct LinePipeEnd {
  Pipe* pipe = nullptr;
  bool terminal = false;
  Direction& In() const { return terminal ? pipe->toTerminal : pipe->toController; }
  Direction& Out() const { return terminal ? pipe->toController : pipe->toTerminal; }
};

LinePipeEnd* LinePipeCreate(std::string* name) {
  std::lock_guard<std::mutex> hold(registryLock);
  if (current) return nullptr;
  auto* p = new Pipe;
  p->toTerminal.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  p->toController.ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  p->ends = 1;
  current = p;
  *name = kPipeName;
  return new LinePipeEnd{p, false};
}

LinePipeEnd* LinePipeOpen(const std::string& name) {
  std::lock_guard<std::mutex> hold(registryLock);
  if (!current || name != kPipeName) return nullptr;
  std::lock_guard<std::mutex> inner(current->lock);
  if (current->terminalOpen) return nullptr;
  current->terminalOpen = true;
  ++current->ends;
  // A terminal that opens the line again finds it as a fresh port would be.
  current->toTerminal.bytes.clear();
  current->toTerminal.writerClosed = false;
  // An earlier terminal's close set this; left true, the controller's next read of an empty queue
  // would report the line ended.
  current->toController.writerClosed = false;
  ResetEvent(current->toTerminal.ready);
  return new LinePipeEnd{current, true};
}

void LinePipeClose(LinePipeEnd* end) {
  if (!end) return;
  Pipe* p = end->pipe;
  bool last;
  {
    std::lock_guard<std::mutex> hold(registryLock);
    std::lock_guard<std::mutex> inner(p->lock);
    Direction& out = end->Out();
    out.writerClosed = true;
    SetEvent(out.ready);
    if (end->terminal) p->terminalOpen = false;
    last = --p->ends == 0;
    if (last && current == p) current = nullptr;
  }
  // Done after both locks are released, since the pipe's mutex must not be destroyed while held.
  if (last) {
    CloseHandle(p->toTerminal.ready);
    CloseHandle(p->toController.ready);
    delete p;
  }
  delete end;
}

HANDLE LinePipeEvent(LinePipeEnd* end) { return end->In().ready; }

bool LinePipeRead(LinePipeEnd* end, uint8_t* buf, size_t cap, size_t* n) {
  std::lock_guard<std::mutex> hold(end->pipe->lock);
  Direction& in = end->In();
  *n = std::min(cap, in.bytes.size());
  std::copy_n(in.bytes.begin(), *n, buf);
  in.bytes.erase(in.bytes.begin(), in.bytes.begin() + static_cast<std::ptrdiff_t>(*n));
  // After a close the event stays set, so a waiting reader still wakes to learn of it.
  if (in.bytes.empty() && !in.writerClosed) ResetEvent(in.ready);
  // Queued bytes come before the end: with 10 left and cap 4, reads take 4, 4 and 2, then the next
  // returns false.
  return *n > 0 || !in.writerClosed;
}

size_t LinePipeWrite(LinePipeEnd* end, const uint8_t* data, size_t n) {
  std::lock_guard<std::mutex> hold(end->pipe->lock);
  Direction& out = end->Out();
  // With 4000 bytes queued, room is 96, so a write of 200 takes 96.
  const size_t room = kDirectionBytes - std::min(kDirectionBytes, out.bytes.size());
  const size_t taken = std::min(n, room);
  out.bytes.insert(out.bytes.end(), data, data + taken);
  if (!out.bytes.empty()) SetEvent(out.ready);
  return taken;
}
