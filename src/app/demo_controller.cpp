#include "app/demo_controller.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/com.h"
#include "link/records.h"
#include "platform/log.h"
#include "platform/sim_port.h"
#include "sim/panel_msg.h"
#include "sim/port_io.h"
#include "sim/scenario.h"
#include "sim/serve.h"
#include "sim/session.h"
#include "sim/tour.h"

namespace {

// The session belongs to the serving thread alone: the wheel reaches it as a
// count of detents that the thread takes between two waits, so no lock is
// held around the model and DemoWheel never waits for it.
struct Demo {
  SimPort* port = nullptr;
  SimIo line;  // the port as the serve loop's line (sim/port_io.h)
  SimSession session;
  Scenario tour;
  bool touring = false;
  std::atomic<bool> stop{false};
  std::atomic<int> wheel{0};  // detents not yet given to the session
  std::thread thread;

  bool trace = false;  // R94_DEMO_TRACE
  int tracedMode = -1;
  int tracedState = -1;
  PanelParser traceParser;
};

// Guards the pointer, so DemoWheel from any thread never finds a demo that
// DemoStop is taking down.
std::mutex demoLock;
Demo* demo = nullptr;

// The mode code in the last frame the terminal's receiver accepted, if that
// frame carries the status record; -1 otherwise.
int TerminalMode() {
  std::lock_guard<std::mutex> hold(LinkLock);
  size_t first;
  switch (dbuf2[0]) {
    case 'U': first = LEN[0]; break;
    case 'V': first = LEN[1]; break;
    case 'W': first = LEN[3]; break;
    case 'X': first = LEN[4]; break;
    default: return -1;
  }
  return dbuf2[2 + first + offsetof(data3, REZIM)];
}

void TraceTerminal(Demo* d) {
  const int mode = TerminalMode();
  if (mode < 0 || mode == d->tracedMode) return;
  d->tracedMode = mode;
  LogPrintf("r94panel: demo: mode %d reached the terminal\n", mode);
}

void TraceController(Demo* d, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    PanelMsg m;
    if (!PanelFeed(&d->traceParser, bytes[i], &m) || m.kind != PanelKind::State) continue;
    if (m.value == d->tracedState) continue;
    d->tracedState = m.value;
    LogPrintf("r94panel: demo: panel state 0x%02X reached the controller\n", m.value);
  }
}

SimIoEvent Wait(void* ctx, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n) {
  Demo* d = static_cast<Demo*>(ctx);
  *n = 0;
  if (d->stop.load()) return SimIoEvent::Stop;
  if (d->trace) TraceTerminal(d);
  const int detents = d->wheel.exchange(0);
  if (detents != 0) {
    if (d->trace) LogPrintf("r94panel: demo: hand wheel %+d reached the controller\n", detents);
    SessionWheel(&d->session, detents);
    return SimIoEvent::Idle;
  }
  const SimIoEvent ev = d->line.wait(d->line.ctx, timeout_ms, buf, cap, n);
  if (d->stop.load()) return SimIoEvent::Stop;
  if (ev == SimIoEvent::Bytes && d->trace) TraceController(d, buf, *n);
  // No stop signal is caught here (the terminal takes them): only DemoStop
  // ends the loop.
  return ev == SimIoEvent::Stop ? SimIoEvent::Idle : ev;
}

void Write(void* ctx, const uint8_t* data, size_t n) {
  const SimIo& line = static_cast<Demo*>(ctx)->line;
  line.write(line.ctx, data, n);
}

uint64_t Now(void* ctx) {
  const SimIo& line = static_cast<Demo*>(ctx)->line;
  return line.now_ms(line.ctx);
}

void Serve(Demo* d) {
  SimIo io;
  io.ctx = d;
  io.wait = Wait;
  io.write = Write;
  io.now_ms = Now;
  std::string failure;
  SimServe(io, &d->session, d->touring ? &d->tour : nullptr, true, &failure);
}

}  // namespace

bool DemoStart(bool tour, std::string* device, std::string* error) {
  DemoStop();
  auto d = std::make_unique<Demo>();
  if (tour && !ParseScenario(kTourScenario, &d->tour, error)) {
    *error = "the built-in tour: " + *error;
    return false;
  }
  d->port = SimPortOpenLocal(device, error);
  if (!d->port) return false;
  d->line = PortIo(d->port);
  d->touring = tour;
  const char* trace = std::getenv("R94_DEMO_TRACE");
  d->trace = trace && *trace;
  SessionInit(&d->session, tour ? SimMode::Hold : SimMode::Auto);
  d->thread = std::thread(Serve, d.get());
  std::lock_guard<std::mutex> hold(demoLock);
  demo = d.release();
  return true;
}

void DemoStop() {
  Demo* d;
  {
    std::lock_guard<std::mutex> hold(demoLock);
    d = demo;
    demo = nullptr;
  }
  if (!d) return;
  d->stop = true;
  SimPortWake(d->port);
  d->thread.join();
  SimPortClose(d->port);
  delete d;
}

void DemoWheel(int detents) {
  if (detents == 0) return;
  std::lock_guard<std::mutex> hold(demoLock);
  if (!demo) return;
  demo->wheel.fetch_add(detents);
  SimPortWake(demo->port);
}
