#include "sim/serve.h"

#include <algorithm>

namespace {

constexpr uint32_t kMaxSleepMs = 250;  // the loop looks around at least this often
constexpr uint64_t kMaxStepMs = 1000;  // a stalled process does not jump the model far

// The link follows the session's plugged and unplugs (a scenario's steps).
struct Plugging {
  bool plugged = true;
  uint32_t unplugs = 0;
};

void FollowPlug(const SimIo& io, SimSession* s, Plugging* p, bool* connected) {
  if (p->plugged && (!s->plugged || s->unplugs != p->unplugs)) {
    if (io.plug) io.plug(io.ctx, false);
    p->plugged = false;
    *connected = false;
  }
  p->unplugs = s->unplugs;
  if (s->plugged && !p->plugged) {
    if (io.plug) io.plug(io.ctx, true);
    p->plugged = true;
    *connected = true;
    s->out.clear();  // what collected while unplugged; the configuration goes first
    SessionConnected(s);
  }
}

}  // namespace

ServeResult SimServe(const SimIo& io, SimSession* s, const Scenario* scenario, bool repeat,
                     std::string* failure) {
  ScenarioRun run;
  bool connected = true;
  Plugging plug;
  plug.plugged = s->plugged;
  plug.unplugs = s->unplugs;
  uint64_t last = io.now_ms(io.ctx);
  uint8_t buf[512];
  // The scenario's first steps (its mode above all) come before any byte is read.
  if (scenario && ScenarioAdvance(*scenario, &run, s, 0) == RunState::Failed) {
    if (failure) *failure = run.failure;
    return ServeResult::Failed;
  }
  FollowPlug(io, s, &plug, &connected);
  for (;;) {
    uint32_t timeout = std::min(SessionNextDueMs(s), kMaxSleepMs);
    if (scenario) timeout = std::min(timeout, ScenarioNextDueMs(*scenario, run, kMaxSleepMs));
    size_t n = 0;
    const SimIoEvent ev = io.wait(io.ctx, timeout, buf, sizeof buf, &n);
    switch (ev) {
      case SimIoEvent::Stop: return ServeResult::Stopped;
      case SimIoEvent::Bytes: SessionReceive(s, buf, n); break;
      case SimIoEvent::Connected:
        connected = plug.plugged;
        SessionConnected(s);
        break;
      case SimIoEvent::Disconnected: connected = false; break;
      case SimIoEvent::Idle: break;
    }
    const uint64_t now = io.now_ms(io.ctx);
    const uint32_t dt = static_cast<uint32_t>(std::min(now - last, kMaxStepMs));
    last = now;
    if (scenario) {
      const RunState st = ScenarioAdvance(*scenario, &run, s, dt);
      FollowPlug(io, s, &plug, &connected);
      if (st == RunState::Failed) {
        if (failure) *failure = run.failure;
        return ServeResult::Failed;
      }
      if (st == RunState::Passed && !repeat) {
        if (connected && !s->out.empty()) io.write(io.ctx, s->out.data(), s->out.size());
        return ServeResult::Passed;
      }
      if (st == RunState::Passed) run = ScenarioRun{};
    } else {
      SessionStep(s, dt);
    }
    if (connected && !s->out.empty()) io.write(io.ctx, s->out.data(), s->out.size());
    s->out.clear();
  }
}
