/*
 * Joins the controller model to a byte stream in each direction. Received bytes become inbox
 * messages and, in Auto, act on the model at once; SessionStep alternates due frames with short
 * model steps, and frames collect in `out` until the caller writes and clears it.
 */
#include "sim/session.h"

#include <algorithm>

void SessionInit(SimSession* s, SimMode mode) {
  ControllerInit(&s->ctl);
  s->parser = PanelParser{};
  s->mode = mode;
  s->statusDueMs = 0;
  s->configDueMs = 0;
  s->secondNext = false;
  s->inbox.clear();
  s->out.clear();
  s->plugged = true;
  s->unplugs = 0;
}

void SessionConnected(SimSession* s) {
  s->configDueMs = 0;
  s->statusDueMs = 0;
}

void SessionReceive(SimSession* s, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    PanelMsg m;
    if (!PanelFeed(&s->parser, bytes[i], &m)) continue;
    // When full, the oldest message is dropped.
    if (s->inbox.size() >= kInboxMax) s->inbox.pop_front();
    s->inbox.push_back(m);
    if (s->mode == SimMode::Auto) ControllerPanel(&s->ctl, m);
  }
}

void SessionWheel(SimSession* s, int detents) {
  if (s->mode == SimMode::Auto) ControllerWheel(&s->ctl, detents);
}

void SessionSendFrame(SimSession* s, uint8_t type) {
  uint8_t frame[kMaxFrame];
  const size_t n = RecordFrame(s->ctl.r, type, frame);
  s->out.insert(s->out.end(), frame, frame + n);
}

namespace {

void Cadence(SimSession* s) {
  if (s->configDueMs <= 0) {
    SessionSendFrame(s, 'Y');
    // Adding the period to the overshoot keeps the average rate: 7 ms late gives 1993. The floor
    // of 1 prevents a burst after Quiet, where the counters run on unserved.
    s->configDueMs = std::max(s->configDueMs + kConfigPeriodMs, 1);
  }
  if (s->statusDueMs <= 0) {
    const StatusFrames f = StatusFramesFor(s->ctl.r.d3.REZIM);
    const bool second = f.second != 0 && s->secondNext;
    SessionSendFrame(s, second ? f.second : f.first);
    // Without a second type this falls back to false, so the next pair starts with its first.
    s->secondNext = f.second != 0 && !second;
    s->statusDueMs = std::max(s->statusDueMs + kStatusPeriodMs, 1);
  }
}

}  // namespace

void SessionStep(SimSession* s, uint32_t ms) {
  // Due frames go out before time moves, so a step of 0 sends what is due now.
  do {
    if (s->mode != SimMode::Quiet) Cadence(s);
    const uint32_t piece = std::min(ms, kSimQuantumMs);
    if (piece == 0) break;
    if (s->mode == SimMode::Auto || s->mode == SimMode::Run) ControllerStep(&s->ctl, piece);
    s->configDueMs -= static_cast<int32_t>(piece);
    s->statusDueMs -= static_cast<int32_t>(piece);
    ms -= piece;
  } while (true);
}

uint32_t SessionNextDueMs(const SimSession* s) {
  // No frame falls due in Quiet, so this is just an idle interval.
  if (s->mode == SimMode::Quiet) return 1000;
  const int32_t due = std::min(s->statusDueMs, s->configDueMs);
  return due < 0 ? 0 : static_cast<uint32_t>(due);
}
