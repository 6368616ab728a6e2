// The hand-over between the main loop and the publishers: the last view,
// the last picture of the captured area and the last changes of the
// message line, under one mutex. The main loop only ever try-locks it
// (a busy board waits for the next pass); the publishers hold it for a
// copy and no longer.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "fleet/fleet.h"
#include "fleet/ops.h"
#include "fleet/state.h"
#include "fleet/view.h"

constexpr int kPictureW = kFleetPictureW, kPictureH = kFleetPictureH;
using Picture = std::array<uint8_t, kPictureW * kPictureH>;

constexpr size_t kEventRing = 16;    // changes of the line kept for late readers
constexpr size_t kRecentEvents = 8;  // of them, the ones the state document lists

struct Board {
  std::mutex lock;
  MachineView view;
  uint32_t view_seq = 0;  // bumped with every new view
  Picture picture{};
  uint32_t picture_seq = 0;  // bumped with every new picture
  LineEvent events[kEventRing];
  uint64_t event_count = 0;  // events ever; event i is at events[i % kEventRing]
  OpsCounters ops;           // the link's and the journal's counters, as of the last pass
};

// A reader's copy: the view and the last kRecentEvents events (oldest first).
struct BoardCopy {
  MachineView view;
  uint32_t view_seq = 0;
  LineEvent recent[kRecentEvents];
  size_t recent_count = 0;
  uint64_t event_count = 0;
};

// Copies the view and the recent events; events numbered `since` and later
// that are still kept are appended to `fresh` (when not null).
inline void ReadBoard(Board& b, BoardCopy* out, uint64_t since = 0,
                      std::vector<LineEvent>* fresh = nullptr) {
  std::lock_guard<std::mutex> l(b.lock);
  out->view = b.view;
  out->view_seq = b.view_seq;
  out->event_count = b.event_count;
  const uint64_t first = b.event_count > kRecentEvents ? b.event_count - kRecentEvents : 0;
  out->recent_count = 0;
  for (uint64_t i = first; i < b.event_count; ++i)
    out->recent[out->recent_count++] = b.events[i % kEventRing];
  if (fresh) {
    const uint64_t kept = b.event_count > kEventRing ? b.event_count - kEventRing : 0;
    for (uint64_t i = since > kept ? since : kept; i < b.event_count; ++i)
      fresh->push_back(b.events[i % kEventRing]);
  }
}

// The view and the counters of one hand-over.
inline void ReadOps(Board& b, MachineView* view, OpsCounters* out) {
  std::lock_guard<std::mutex> l(b.lock);
  *view = b.view;
  *out = b.ops;
}
