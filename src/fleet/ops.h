// The counters the operations paths serve (/metrics and /link): the link's
// counters and state as the main loop's diagnosis read them, the alarms the
// journal wrote since the start, the time spent in each cycle phase and the
// last frame of each type. Plain data, made on the main loop and copied to
// the publishers with the rest of the hand-over (fleet/board.h).
#pragma once
#include <cstdint>

#include "link/diagnosis.h"
#include "link/link_stats.h"
#include "messages/msg.h"

// Alarms raised: every journal entry that put something on the message line.
// An error or a warning is counted by its code (errors 1..99 and warnings
// 100..255 never share one), the attention flag and the link lost alone.
struct AlarmTally {
  uint64_t coded[256] = {};
  uint64_t attention = 0;
  uint64_t link_lost = 0;
  void Count(MsgLine line);
};

// The link's state as a label: missing, opened, up, silent, garbled.
const char* LinkStateLabel(LinkState s);
constexpr LinkState kLinkStates[] = {LinkState::Missing, LinkState::Opened, LinkState::Up,
                                     LinkState::Silent, LinkState::Garbled};

// The causes of a rejection in the counters' order.
constexpr Reject kRejectOrder[kRejectCauses] = {Reject::Checksum, Reject::Timeout, Reject::Type,
                                                Reject::Start};

// What the main loop's diagnosis knows of the link after a pass.
struct OpsLink {
  LinkStats stats;
  LinkState state = LinkState::Missing;
  int64_t state_since_us = 0;  // monotonic
  int64_t now_us = 0;          // monotonic, when the counters were read
  double frames_per_s = 0;
};

// Time in each cycle phase (DATA3.AUT_STAV, 0 = no cycle), counted while
// status records come: the time from one pass to the next goes to the phase
// the first of them showed. Without the link nothing is known of the
// controller's phase, and nothing is counted.
class PhaseClock {
 public:
  void Pass(bool status_known, uint8_t phase, int64_t now_us);
  int64_t Us(uint8_t phase) const { return us_[phase]; }
  bool Seen(uint8_t phase) const { return seen_[phase] != 0; }

 private:
  int64_t us_[256] = {};
  uint8_t seen_[256] = {};
  int64_t last_us_ = -1;
  uint8_t last_phase_ = 0;
  bool last_known_ = false;
};

struct OpsCounters {
  OpsLink link;
  AlarmTally alarms;
  PhaseClock phases;
  uint8_t last_frames[kFrameTypes][258] = {};  // type, length, data; all 0 before the first
  int64_t start_unix_ms = 0;                   // when the terminal started publishing
};
