// One controller on one link: the model, the parser of the terminal's panel
// messages, and the cadence of the frames. The caller feeds received bytes
// in, advances the time, and writes out what collects in `out`.
//
// Cadence: the status record every kStatusPeriodMs in the frame types of the
// current mode (see StatusFramesFor), the configuration record ('Y') at the
// start, after SessionConnected and every kConfigPeriodMs.
//
// Not thread-safe: one thread owns a session. --demo's wheel reaches it as a
// count of detents that its serving thread takes between two waits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/controller.h"
#include "sim/panel_msg.h"

constexpr int32_t kStatusPeriodMs = 40;  // 25 status frames a second
constexpr int32_t kConfigPeriodMs = 2000;
constexpr uint32_t kSimQuantumMs = 10;  // the model runs in steps of at most this
constexpr size_t kInboxMax = 1024;

enum class SimMode : uint8_t {
  Auto,   // the model runs and answers the terminal's panel messages
  Run,    // the model runs; the terminal's messages are only recorded
  Hold,   // the model stands still; frames go on with the records as they are
  Quiet,  // as Hold, and no frame goes out unless asked for
};

struct SimSession {
  SimController ctl;
  PanelParser parser;
  SimMode mode = SimMode::Auto;
  int32_t statusDueMs = 0;
  int32_t configDueMs = 0;
  bool secondNext = false;     // the mode's two status frame types alternate
  std::deque<PanelMsg> inbox;  // received messages, oldest first, for scenarios
  std::vector<uint8_t> out;    // bytes waiting to be written
  // The link as a scenario wants it (its steps unplug and plug); SimServe
  // follows it through its SimIo. unplugs counts the unplug steps, so an
  // unplug and a plug in one advance still reach the link.
  bool plugged = true;
  uint32_t unplugs = 0;
};

void SessionInit(SimSession* s, SimMode mode);  // a controller just switched on
void SessionConnected(SimSession* s);           // the terminal (re)appeared: 'Y' and status now
void SessionReceive(SimSession* s, const uint8_t* bytes, size_t n);
void SessionWheel(SimSession* s, int detents);  // the operator's hand wheel (Auto only)
void SessionStep(SimSession* s, uint32_t ms);
void SessionSendFrame(SimSession* s, uint8_t type);  // one frame now, whatever the mode
uint32_t SessionNextDueMs(const SimSession* s);      // until the next frame is due
