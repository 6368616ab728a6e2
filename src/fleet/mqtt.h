// Publishing to an MQTT broker (libmosquitto), on a thread of its own that
// runs the library's network loop: <prefix>/status "online" (retained, and
// "offline" as the last will), <prefix>/state (retained, on a change at
// most five times a second and at least every 10 s) and <prefix>/events
// (one message per change of the message line).
//
// A broker that is absent, refuses or stalls costs one line on stderr; the
// thread tries again with a growing pause (0.5 s doubling to 30 s, less up
// to a quarter at random), after a session that ended too, and never holds
// anything the main loop waits for. Only a session that stood a minute
// starts the pauses anew; sessions that the broker keeps ending at once
// (another client with the same id) are said once. While the broker is away the
// events are kept (the last 256) and sent when it is back, and the state is
// published again at once.
#pragma once
#include <cstdint>

#include "fleet/board.h"
#include "fleet/mqtt_options.h"

// The state's pacing, kept apart so that it can be tested with a clock of
// its own: a changed document goes out at once unless the last one went out
// less than kMinGapMs ago (then when the gap has passed); an unchanged one
// again after kMaxGapMs.
class StatePacer {
 public:
  static constexpr int64_t kMinGapMs = 200;
  static constexpr int64_t kMaxGapMs = 10000;

  // Whether to publish at `now_ms` (a monotonic clock), given whether the
  // document differs from the last one published; `wake_ms` is set to when
  // to ask again at the latest.
  bool Due(int64_t now_ms, bool changed, int64_t* wake_ms) const;
  void Sent(int64_t now_ms) {
    last_ms_ = now_ms;
    sent_ = true;
  }
  // The next one goes out at once (a new session with the broker).
  void Reset() { sent_ = false; }

 private:
  int64_t last_ms_ = 0;
  bool sent_ = false;
};

// Starts the thread; the first connection attempt is made there, so a slow
// name lookup never holds the caller. False (and a line on stderr) when the
// library cannot be set up.
bool MqttStart(const MqttConfig& config, Board* board);
// Any thread, never blocks: the board has something new.
void MqttWake();
// Publishes "offline", disconnects (waiting at most half a second for the
// broker to take it) and ends the thread.
void MqttStop();
