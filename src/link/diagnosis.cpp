#include "link/diagnosis.h"

const char* LinkStateName(LinkState s) {
  switch (s) {
    case LinkState::Missing: return "device missing";
    case LinkState::Opened: return "device opened";
    case LinkState::Up: return "link up";
    case LinkState::Silent: return "no frames";
    case LinkState::Garbled: return "bytes but no valid frame";
  }
  return "?";
}

const char* LinkEventText(LinkEvent e) {
  switch (e) {
    case LinkEvent::DeviceMissing: return "device missing";
    case LinkEvent::DeviceOpened: return "device opened";
    case LinkEvent::LinkUp: return "link up";
    case LinkEvent::NoFrames: return "no frames for 5 s";
    case LinkEvent::NoValidFrame:
      return "bytes but no valid frame for 5 s: check the speed 115200, 8 data bits, even parity, "
             "1 stop bit, and the cable";
    case LinkEvent::LinkBack: return "link back";
  }
  return "?";
}

void LinkDiagnosis::Enter(LinkState next, LinkEvent why, int64_t now_us, Changes* c) {
  state_ = next;
  since_us_ = now_us;
  // One Update can enter at most three states, for example Missing, Opened and Up after a quick
  // reconnect.
  if (c->n < 3) c->event[c->n++] = why;
}

LinkDiagnosis::Changes LinkDiagnosis::Update(const LinkStats& s, int64_t now_us) {
  Changes c;
  // A connection that ended since the last call, whether or not a new one
  // has begun since, is the end of whatever this one was.
  if (s.losses != losses_ || s.opens != opens_) {
    if (s.losses != losses_ && state_ != LinkState::Missing)
      Enter(LinkState::Missing, LinkEvent::DeviceMissing, now_us, &c);
    losses_ = s.losses;
    // An open counted but not yet stamped: the link thread is between its
    // two stores. It is said on the next call, not lost.
    const bool half_open = !s.DeviceOpen() && s.opens > s.losses;
    if (!half_open) {
      if (s.opens != opens_ && s.DeviceOpen())
        Enter(LinkState::Opened, LinkEvent::DeviceOpened, now_us, &c);
      opens_ = s.opens;
    }
  }
  if (!s.DeviceOpen()) {
    if (state_ != LinkState::Missing)
      Enter(LinkState::Missing, LinkEvent::DeviceMissing, now_us, &c);
    return c;
  }
  // Frames of an earlier connection say nothing of this one.
  const bool framed = s.last_frame_us >= s.opened_us;
  const int64_t quiet_since = framed ? s.last_frame_us : s.opened_us;
  if (framed && now_us - s.last_frame_us < kLinkQuietUs) {
    if (state_ == LinkState::Missing || state_ == LinkState::Opened)
      Enter(LinkState::Up, LinkEvent::LinkUp, now_us, &c);
    else if (state_ != LinkState::Up)
      Enter(LinkState::Up, LinkEvent::LinkBack, now_us, &c);
    return c;
  }
  if (now_us - quiet_since < kLinkQuietUs) return c;  // not yet 5 s
  const bool bytes = s.last_byte_us > quiet_since && now_us - s.last_byte_us < kLinkQuietUs;
  if (bytes && state_ != LinkState::Garbled)
    Enter(LinkState::Garbled, LinkEvent::NoValidFrame, now_us, &c);
  else if (!bytes && state_ != LinkState::Silent)
    Enter(LinkState::Silent, LinkEvent::NoFrames, now_us, &c);
  return c;
}
