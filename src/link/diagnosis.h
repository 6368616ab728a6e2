// The link's state in words, worked out from the counters alone: is the
// device there, does the controller talk, and if it does not, is the line
// silent (controller off, cable loose) or full of bytes that never make a
// frame (wrong speed, parity or wiring). Plain logic: the caller hands in
// the counters and the monotonic time, and prints or shows what changed.
#pragma once
#include <cstdint>

#include "link/link_stats.h"

enum class LinkState : uint8_t {
  Missing,  // no device open
  Opened,   // the device is open, no frame yet and not yet 5 s
  Up,       // a frame in the last 5 s
  Silent,   // no byte and no frame for 5 s
  Garbled,  // bytes in the last 5 s, but no frame for 5 s
};

// What a change says, once.
enum class LinkEvent : uint8_t {
  DeviceMissing,
  DeviceOpened,
  LinkUp,        // the first frame on a connection
  NoFrames,      // silent for 5 s
  NoValidFrame,  // bytes but no frame for 5 s
  LinkBack,      // frames again after a silence or garbage
};

constexpr int64_t kLinkQuietUs = 5000000;

const char* LinkStateName(LinkState s);  // "device missing", "link up", ...
const char* LinkEventText(LinkEvent e);  // the stderr wording, with the hint

class LinkDiagnosis {
 public:
  // At most three changes come from one update (the device went away and
  // came back and a frame arrived between two calls).
  struct Changes {
    LinkEvent event[3];
    int n = 0;
  };
  Changes Update(const LinkStats& s, int64_t now_us);
  LinkState state() const { return state_; }
  int64_t since_us() const { return since_us_; }  // when the state began

 private:
  void Enter(LinkState next, LinkEvent why, int64_t now_us, Changes* c);
  LinkState state_ = LinkState::Missing;
  int64_t since_us_ = 0;
  uint64_t opens_ = 0;
  uint64_t losses_ = 0;
};
