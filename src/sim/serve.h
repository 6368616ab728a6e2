// The loop that serves one session on a link: waits for the terminal's bytes
// or the next due frame, advances the session (or a scenario) by the time
// that really passed, and writes the frames out. The link and the clock come
// in through SimIo, so r94sim gives it its pty or tty and --demo its own pty
// master (both through PortIo, sim/port_io.h) and the tests a fake line;
// nothing here touches a device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sim_port.h"  // SimIoEvent
#include "sim/scenario.h"
#include "sim/session.h"

struct SimIo {
  void* ctx = nullptr;
  // Waits at most timeout_ms for something to happen; never longer, so the
  // loop cannot stall, and never spinning on a hung-up line.
  SimIoEvent (*wait)(void* ctx, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n) = nullptr;
  void (*write)(void* ctx, const uint8_t* data, size_t n) = nullptr;
  uint64_t (*now_ms)(void* ctx) = nullptr;  // a monotonic clock
  // Optional, for a scenario's unplug and plug: false takes the link away
  // (the terminal sees its device hang up), true puts a new one in its
  // place. Without it those steps only stop and restart the frames.
  void (*plug)(void* ctx, bool on) = nullptr;
};

enum class ServeResult : uint8_t { Stopped, Passed, Failed };

// Serves until Stop. While a scenario has the link unplugged nothing is
// written; after a plug the configuration record goes out first, as on any
// new connection. With a scenario: until it passes or fails (`failure`
// then says why), or, with `repeat`, plays it again and again until Stop.
ServeResult SimServe(const SimIo& io, SimSession* s, const Scenario* scenario, bool repeat,
                     std::string* failure);
