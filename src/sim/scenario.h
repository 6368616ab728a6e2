// Scenarios: a small text format that drives a simulated controller, one
// step a line, and the runner that plays one against a session. Times are
// milliseconds of the session's time, which the caller advances (real time
// in r94sim, simulated time in the tests).
//
//   # comment (also after a step)
//   reset                       the controller switched on anew
//   mode auto|run|hold|quiet    see SimMode
//   set DATA1.X0 1.250          a record field; DATA2.EEPROM[64] names one byte
//   send U                      one frame of the type now ('U'..'Z')
//   send raw AA 5A 00 FC        these bytes now, as they are
//   wait 500                    let 500 ms pass
//   panel switch 3              as if the terminal had said so (modes auto and run):
//   panel state 0x04            the full state, a key held ('l') or released ('L')
//   panel key l F1              (key: F1..F4 or the index 0..3)
//   wheel -3                    the hand wheel (modes auto and run)
//   unplug                      the link taken away: the terminal's device hangs up
//   plug                        a new link in its place (see SimServe)
//   expect key l 0 [within MS]  wait for the terminal's key message
//   expect state 0x01 [within MS]      ... for its full panel state
//   expect DATA3.REZIM 26 [within MS]  ... until the field holds the value
//
// An expectation waits at most 5000 ms unless `within` says otherwise.
// Messages the terminal sent before the one expected are passed over.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/fields.h"
#include "sim/panel_msg.h"
#include "sim/session.h"

constexpr uint32_t kExpectDefaultMs = 5000;
constexpr uint32_t kScenarioMaxMs = 3600000;

enum class StepKind : uint8_t {
  Reset,
  Mode,
  Set,
  Send,
  SendRaw,
  Wait,
  Panel,
  Wheel,
  Unplug,
  Plug,
  ExpectMsg,
  ExpectField,
};

struct ScenarioStep {
  StepKind kind = StepKind::Reset;
  int line = 0;
  std::string text;  // the line as written, for reports
  SimMode mode = SimMode::Auto;
  FieldRef field;
  uint8_t value[16] = {};    // Set, ExpectField: the encoded bytes
  uint8_t frame = 0;         // Send
  std::vector<uint8_t> raw;  // SendRaw
  uint32_t ms = 0;           // Wait; the deadline of an expectation
  PanelMsg msg{};            // Panel, ExpectMsg
  int detents = 0;           // Wheel
};

struct Scenario {
  std::vector<ScenarioStep> steps;
};

// Parses a whole scenario. On a bad line: false, and `error` says
// "line N: TEXT: why".
bool ParseScenario(std::string_view text, Scenario* out, std::string* error);

enum class RunState : uint8_t { Running, Passed, Failed };

struct ScenarioRun {
  size_t pc = 0;         // the step being played
  uint32_t elapsed = 0;  // ms spent in it (Wait and expectations)
  std::string failure;   // "line N: TEXT: why" once Failed
};

// Plays on for `ms` of session time (0: only what is due now), stepping the
// session; returns Passed once the last step is done.
RunState ScenarioAdvance(const Scenario& sc, ScenarioRun* run, SimSession* s, uint32_t ms);

// How long the runner can sleep before it has something to do, at most
// `cap` ms (a waiting expectation also wakes up with the received bytes).
uint32_t ScenarioNextDueMs(const Scenario& sc, const ScenarioRun& run, uint32_t cap);
