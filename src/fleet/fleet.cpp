#include "fleet/fleet.h"

#include <cstring>
#include <vector>

#include "fleet/board.h"
#include "fleet/publisher.h"
#include "link/com.h"
#include "link/records.h"
#include "platform/net.h"
#include "screens/axes.h"

namespace {

// The publishers that were asked for, then those that started, in order.
std::vector<const Publisher*> configured, running;
bool want_picture = false;
FleetCaptureFn capture = nullptr;
FleetTerminalInfo terminal;
Board board;

// The main loop's side: what it handed over last, and what still waits for
// a free board.
struct Handed {
  MachineView view;
  bool view_waiting = false;
  Picture picture{}, scratch{};
  bool picture_waiting = false;
  MsgLine line;
  LineEvent waiting[kEventRing];
  size_t waiting_count = 0;
  OpsCounters ops;
  bool ops_waiting = false;
};
Handed handed;

MachineView Observe(int fn1, int fn2, int fn3, int fn4, uint8_t prep) {
  MachineView v;
  v.status = DATA3;
  std::memcpy(v.eeprom, DATA2.EEPROM, sizeof v.eeprom);
  v.x_held = X;
  v.com_err = ComErr.load() ? 1 : 0;
  v.frames = FramesAccepted.load() ? 1 : 0;
  v.prep = prep;
  v.keys = static_cast<uint8_t>((fn1 ? 1 : 0) | (fn2 ? 2 : 0) | (fn3 ? 4 : 0) | (fn4 ? 8 : 0));
  return v;
}

}  // namespace

std::span<const OptionSpec> FleetOptionRows() {
  static const std::vector<OptionSpec> rows = [] {
    std::vector<OptionSpec> all;
    for (const Publisher* p : FleetPublishers())
      all.insert(all.end(), p->rows.begin(), p->rows.end());
    return all;
  }();
  return rows;
}

bool FleetConfigure(const FleetOptions& options, std::string* error, const SettingOrigins& where,
                    std::vector<std::string>* warnings) {
  configured.clear();
  const std::string host = HostName();
  const FleetContext ctx{host, where, warnings};
  for (const Publisher* p : FleetPublishers()) {
    bool on = false;
    if (!p->configure(options, ctx, &on, error)) {
      configured.clear();
      return false;
    }
    if (on) configured.push_back(p);
  }
  return true;
}

void FleetTerminal(const std::string& device, const std::string& journal_file) {
  terminal = {device, journal_file};
}

const FleetTerminalInfo& TerminalInfo() { return terminal; }

void FleetStart(FleetCaptureFn capture_fn) {
  handed.ops.start_unix_ms = UnixTimeMs();
  want_picture = false;
  for (const Publisher* p : configured) {
    if (!p->start(&board)) continue;
    running.push_back(p);
    want_picture |= p->wants_picture;
  }
  capture = want_picture ? capture_fn : nullptr;
  // The first pass hands over its view and picture whatever they hold.
  handed.view_waiting = true;
  handed.picture_waiting = capture != nullptr;
}

void FleetCounters(const OpsLink& link, const AlarmTally& alarms) {
  if (running.empty()) return;
  OpsCounters& o = handed.ops;
  o.link = link;
  o.alarms = alarms;
  o.phases.Pass(FramesAccepted.load() != 0 && ComErr.load() == 0, DATA3.AUT_STAV, link.now_us);
  static_assert(sizeof o.last_frames == sizeof LastTaken);
  std::memcpy(o.last_frames, LastTaken, sizeof o.last_frames);
  handed.ops_waiting = true;
}

void FleetPass(int fn1, int fn2, int fn3, int fn4, uint8_t prep) {
  if (running.empty()) return;
  Handed& h = handed;
  const MachineView v = Observe(fn1, fn2, fn3, fn4, prep);
  if (std::memcmp(&v, &h.view, sizeof v) != 0) {
    h.view = v;
    h.view_waiting = true;
  }
  // Until the first frame the line shows the link lost (the watchdog starts
  // run out); that is the state "waiting", not an event.
  const MsgLine line = LineOf(v);
  if (v.frames && !(line == h.line)) {
    // A full list keeps the newest: the oldest change is the one dropped.
    if (h.waiting_count == kEventRing) {
      std::memmove(h.waiting, h.waiting + 1, sizeof h.waiting[0] * (kEventRing - 1));
      --h.waiting_count;
    }
    h.waiting[h.waiting_count++] = {line, h.line, v.status.REZIM, UnixTimeMs()};
    h.line = line;
  }
  if (capture) {
    capture(h.scratch.data());
    if (h.scratch != h.picture) {
      h.picture.swap(h.scratch);
      h.picture_waiting = true;
    }
  }
  if (!h.view_waiting && !h.picture_waiting && h.waiting_count == 0 && !h.ops_waiting) return;
  std::unique_lock<std::mutex> l(board.lock, std::try_to_lock);
  if (!l.owns_lock()) return;  // a reader is copying: the next pass hands it over
  if (h.view_waiting) {
    board.view = h.view;
    ++board.view_seq;
  }
  if (h.picture_waiting) {
    board.picture = h.picture;
    ++board.picture_seq;
  }
  for (size_t i = 0; i < h.waiting_count; ++i)
    board.events[board.event_count++ % kEventRing] = h.waiting[i];
  if (h.ops_waiting) board.ops = h.ops;
  l.unlock();
  const bool wake = h.view_waiting || h.waiting_count > 0;
  h.view_waiting = h.picture_waiting = h.ops_waiting = false;
  h.waiting_count = 0;
  if (wake)
    for (const Publisher* p : running) p->pass();
}

void FleetStop() {
  while (!running.empty()) {
    running.back()->stop();
    running.pop_back();
  }
  capture = nullptr;
}
