// The simulated R94 controller: its six records and the machine behind them.
// Pure logic: the caller feeds it the terminal's panel messages and the hand
// wheel, and advances its time; nothing here knows a device or a clock.
//
// The records are the model's state wherever they can be (axis positions,
// mode, selections, cycle phase), so a scenario that writes a field changes
// what the model does next. The rest (switch position, program images, the
// running cycle, message timers) lives beside them. docs/demo.md describes
// what each switch position and key does.
#pragma once
#include <cstdint>

#include "sim/frames.h"
#include "sim/panel_msg.h"

// Set-up menu entries (DATA3.PROGRAM) that are programs besides 0..9.
constexpr uint8_t kPgmA = 10, kPgmP = 11, kPgmKK = 12, kPgmGroup = 13;
constexpr int kProgramImages = 13;  // data1 images of programs 0..9, A, P and K/K

// The password of the machine parameters, dialled with the hand wheel: a
// setting (r94sim --password), 94 unless set. Controllers switched on after
// SetSimPassword use the new one.
constexpr int32_t kDefaultPassword = 94;
void SetSimPassword(int32_t password);

enum class SimPower : uint8_t {
  Prompt,      // warning 100: "Power is off, push START and GO"
  WheelQuery,  // warning 115: "Changed grinding wheel?" (machine parameter P35 = 2)
  Ready,
};

// What a switch position selects.
enum class SimRole : uint8_t { Hand, Dressing, Running, Parameters, Setup, Diagnostic, Laser };

enum class PhaseKind : uint8_t {
  Feed,     // X read-out to `x` in `ms`
  Dwell,    // TCH_STAV counts `count` down, one every kDwellUnitMs
  Strokes,  // table strokes with an infeed at the reversal points until X reaches `x`
  Passes,   // `count` spark-out strokes without infeed, counted in TCH_STAV
  ShiftZ,   // Z moves by `x` in `ms`
  Pause,    // `ms` in one phase
  Return,   // back to the work start position in `ms`
};

struct SimPhase {
  PhaseKind kind = PhaseKind::Pause;
  uint8_t aut[4] = {};  // AUT_STAV; strokes: to the left, at it, to the right, at it
  int32_t x = 0;
  int32_t incL = 0, incR = 0;  // infeed at the left and the right reversal point
  uint8_t count = 0;
  uint8_t tch = 0xFF;  // TCH_STAV during the phase; 0xFF = the count
  uint16_t ms = 0;
  bool dressing = false;     // strokes between the dressing reversal points
  bool steadyMarks = false;  // strokes mark the target reversal point steady (A program)
};

constexpr int kMaxPhases = 64;

struct SimCycle {
  bool running = false;
  uint8_t view = 0;  // mode code of the running view
  SimPhase ph[kMaxPhases];
  uint8_t n = 0, i = 0;
  int32_t t = 0;  // ms into the phase (override-scaled for motion)
  int32_t xFrom = 0, zFrom = 0;
  int8_t dir = 1;      // table: +1 towards the left reversal point, -1 towards the right
  int32_t revMs = 0;   // dwell left at a reversal point
  int32_t unitMs = 0;  // into the current dwell unit
  uint8_t left = 0;    // dwell count or passes left
  bool last = false;   // strokes: target reached, phase ends at this reversal
};

enum class MoveThen : uint8_t { Nothing, AskGo, TouchFound };

struct SimMove {
  bool active = false;
  int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // X read-out and table position, from and to
  int32_t t = 0, ms = 0;
  MoveThen then = MoveThen::Nothing;
};

struct SimController {
  SimRecords r{};

  uint8_t prep = 0;   // switch position last reported
  bool held[4] = {};  // by key index
  SimPower power = SimPower::Prompt;
  SimRole role = SimRole::Hand;

  uint8_t current = 0;  // current program (0..9, A, P, K/K, group)
  uint8_t image = 0;    // program whose data1 image is in r.d1
  data1 programs[kProgramImages]{};

  // Set-up values shown in DATA3.VAR.
  int32_t wheelDia = 400000, wheelWidth = 50000, cosValue = 9876, dialled = 0;
  int32_t password = kDefaultPassword;
  uint8_t wheelSpeed = 35;
  int32_t countMs = 0;  // modes 5 and 11: time into the count

  uint8_t goView = 0;  // mode 29 starts the cycle of this running view
  SimMove move;
  SimCycle cycle;
  int32_t touchMs = 0;  // touch-in: time in the current step

  // Messages: the model writes ERROD, BITY bit 0 and the LCD lines only when
  // what it wants shown changes, so a scenario's own value stays until then.
  uint8_t transient = 0;
  int32_t transientMs = 0;
  uint8_t shownCode = 0;
  bool shownAttention = false;
  char shownLcd[32] = {};
  uint8_t lastMsg[2] = {};

  // Hand wheel.
  uint32_t clockMs = 0, lastWheelMs = 0;
  int burst = 0;
};

void ControllerInit(SimController* c);  // power on: mode 12, warning 100
void ControllerPanel(SimController* c, const PanelMsg& m);
void ControllerWheel(SimController* c, int detents);  // + clockwise
void ControllerStep(SimController* c, uint32_t ms);

// The role of a switch position under machine parameter P19 ("HDAPT" when
// non-zero, "HTPAD" when zero).
SimRole RoleOfPosition(uint8_t position, uint8_t p19);

// Parameter and running view of a program; false when the program has no
// (known) type.
bool ProgramViews(uint8_t program, const uint8_t* eeprom, uint8_t* param, uint8_t* run);

// True for the mode codes of running views.
bool IsRunningView(uint8_t rezim);
