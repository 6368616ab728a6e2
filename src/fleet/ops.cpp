/*
 * Sorts journal lines into alarm counts, adds the time between passes to the earlier pass's phase
 * and turns link states into labels.
 */
#include "fleet/ops.h"

void AlarmTally::Count(MsgLine line) {
  switch (line.kind) {
    case MsgLineKind::None: break;
    case MsgLineKind::Warning:
    case MsgLineKind::Error: ++coded[line.code]; break;
    case MsgLineKind::Attention: ++attention; break;
    case MsgLineKind::LinkLost: ++link_lost; break;
  }
}

void PhaseClock::Pass(bool status_known, uint8_t phase, int64_t now_us) {
  // Passes at 100 and 350 add 250 to the first one's phase; a clock that has not advanced adds
  // nothing.
  if (last_known_ && last_us_ >= 0 && now_us > last_us_) us_[last_phase_] += now_us - last_us_;
  if (status_known) seen_[phase] = 1;
  last_us_ = now_us;
  last_phase_ = phase;
  last_known_ = status_known;
}

const char* LinkStateLabel(LinkState s) {
  switch (s) {
    case LinkState::Missing: return "missing";
    case LinkState::Opened: return "opened";
    case LinkState::Up: return "up";
    case LinkState::Silent: return "silent";
    case LinkState::Garbled: return "garbled";
  }
  return "missing";
}
