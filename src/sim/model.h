// The simulated controller's parts, shared among its files and used by no
// one else (controller.h is the model's face):
//
//   modes.cpp       the mode table (what each mode code shows, its keys, its
//                   wheel, its time, its cycle), entering modes, the switch
//   edit_rows.cpp   the edit tables of the parameter views
//   setup_mode.cpp  the set-up menu, machine parameters, the set-up counts
//   cycles.cpp      the grinding and dressing cycles, the running views' keys
//   motion.cpp      the axes, moves, the work start position, touch-in
//   messages.cpp    ERROD, the attention bit and the old LCD's lines
//   controller.cpp  power-on, and the entries: panel messages, wheel, time
#pragma once
#include <cstdint>

#include "sim/controller.h"

// --- Mode codes the model enters or treats apart ------------------------------

constexpr uint8_t kModeManual = 0, kModeDressing = 1, kModeSetup = 3, kModeSetupCount = 5,
                  kModeTouchLongParams = 10, kModeAdjustDia = 11, kModeDiagnostic = 22,
                  kModePushGo = 29, kModeLaser = 30, kModeDressingData = 38;

// --- Status bits and messages ---------------------------------------------------

// Messages (ERROD).
constexpr uint8_t kErrSwitchedOff = 1, kErrFrontScrew = 2, kErrBackScrew = 3, kErrLeftEnd = 22,
                  kErrRightEnd = 23, kErrLimit = 50;
constexpr uint8_t kWarnPowerOff = 100, kWarnOutOfWsp = 106, kWarnNoProgram = 109,
                  kWarnWrongPassword = 113, kWarnChangedWheel = 115, kWarnNewProgram = 121,
                  kWarnDressing = 125;

constexpr int32_t kLen = 999999;  // the largest length a field holds (999.999 mm)

// --- Record access --------------------------------------------------------------

inline int32_t Get3(const uint8_t* p) { return ldt(p); }
inline void Put3(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
inline void Put2(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

inline data3& S(SimController* c) { return c->r.d3; }
inline uint8_t* EE(SimController* c) { return c->r.d2.EEPROM; }

inline void ToggleSet(SimController* c) { S(c).TLAC ^= kTlacSet; }
inline void FlipAxis(SimController* c) { S(c).TLAC ^= kTlacZ; }

// --- The mode table ---------------------------------------------------------------

enum class ModeClass : uint8_t { Other, ParameterView, RunningView };

struct EditRow;
struct EditRows {
  const EditRow* row;
  int n;
  bool byPosition;  // the position program: row 3 once per position, told by TCH_STAV
};

using ModeKeyFn = void (*)(SimController* c, uint8_t key);
using ModeWheelFn = void (*)(SimController* c, int detents, bool engaged);
using ModeTimeFn = void (*)(SimController* c, int32_t ms);
using ModeEnterFn = void (*)(SimController* c);
using CycleBuildFn = void (*)(SimController* c, SimCycle* cy);

struct ModeDef {
  uint8_t code = 0;
  ModeClass cls = ModeClass::Other;
  const char* name = nullptr;      // line 1 of the old LCD; null: by the class
  const EditRows* rows = nullptr;  // a parameter view's edit table
  ModeKeyFn key = nullptr;         // null: F4 flips the axis, the rest does nothing
  ModeWheelFn wheel = nullptr;     // outside a cycle; null: the wheel does nothing
  ModeTimeFn time = nullptr;       // time passing in the mode
  ModeEnterFn enter = nullptr;     // after the reset every mode gets on entering
  CycleBuildFn cycle = nullptr;    // the cycle GO (or GO TO DIA) runs in this view
  bool offsetKey = false;          // F1 becomes "SET OFFS" ("SET ADJ") after a cycle
  bool resetKey = false;           // F2 sets the axis read-out to zero
  bool incrementKey = false;       // F3 and the wheel set the grinding increment
};

// The entry of a mode code; codes the model has no entry for get a plain
// one (name "R94", no keys but F4, no wheel).
const ModeDef& ModeOf(uint8_t code);

void EnterMode(SimController* c, uint8_t mode);
void EnterRole(SimController* c);  // the mode of the switch position
void OnSwitch(SimController* c);

// --- Edit tables (edit_rows.cpp) ------------------------------------------------

extern const EditRows kRowsPlunge, kRowsLongitudinal, kRowsP, kRowsA, kRowsKk, kRowsGroup,
    kRowsDressing, kRowsPositions;

// The PARAMETR of a table's first row (0 without rows).
uint8_t FirstRow(const EditRows* rows);

// Adds a step to a value; past its limits it stays at the limit and error 50
// tells the operator.
int32_t Bounded(SimController* c, int64_t v, int32_t lo, int32_t hi);
// Steps through a list of codes; a code not in the list starts at its head.
uint8_t StepCode(SimController* c, const uint8_t* codes, int n, uint8_t now, int detents);

void ParameterViewKey(SimController* c, uint8_t key);
void GroupViewKey(SimController* c, uint8_t key);     // F2 "RES ALL"
void DressingDataKey(SimController* c, uint8_t key);  // F1 back to dressing
void EditWheel(SimController* c, int detents, bool engaged);
void ChangeKkIncrement(SimController* c, int detents);  // K/K's INC while running

// --- Set-up (setup_mode.cpp) ------------------------------------------------------

void EnterSetup(SimController* c);
void PickSetupEntry(SimController* c, uint8_t program);
void SetupKey(SimController* c, uint8_t key);
void SetupModeWheel(SimController* c, int detents, bool engaged);
void EnterCount(SimController* c);
void CountKey(SimController* c, uint8_t key);
void CountTime(SimController* c, int32_t ms);

// --- Cycles (cycles.cpp) ----------------------------------------------------------

void BuildPlunge(SimController* c, SimCycle* cy);
void BuildLongitudinal(SimController* c, SimCycle* cy);
void BuildP(SimController* c, SimCycle* cy);
void BuildA(SimController* c, SimCycle* cy);
void BuildKk(SimController* c, SimCycle* cy);
void BuildGroup(SimController* c, SimCycle* cy);
void BuildPositions(SimController* c, SimCycle* cy);
void BuildDressing(SimController* c, SimCycle* cy);

void StartCycle(SimController* c, uint8_t view);
void EndCycle(SimController* c, bool aborted);
void StepCycle(SimController* c, int32_t ms);
void RunningViewKey(SimController* c, uint8_t key);
void RunningViewWheel(SimController* c, int detents, bool engaged);

// --- Axes and moves (motion.cpp) ----------------------------------------------------

int32_t XRead(SimController* c);
int32_t ZPos(SimController* c);
// Moves an axis; `checked` stops it at its ends with the error that says so.
void MoveX(SimController* c, int32_t delta, bool checked);
void MoveZ(SimController* c, int32_t delta, bool checked);
void SetX(SimController* c, int32_t x);
void SetZ(SimController* c, int32_t z);
int32_t WspX(SimController* c);  // the work start position
int32_t WspZ(SimController* c);
bool AtWsp(SimController* c);
void StartMove(SimController* c, int32_t x, int32_t z, MoveThen then);
void StepMove(SimController* c, int32_t ms);
void ResetAxis(SimController* c);  // the selected axis' read-out becomes zero
void AxisWheel(SimController* c, int detents, bool engaged);
void TouchInKey(SimController* c, uint8_t key);
void TouchInTime(SimController* c, int32_t ms);

// --- Messages (messages.cpp) ----------------------------------------------------------

void Flash(SimController* c, uint8_t code);  // a transient error or warning
void ShowMessages(SimController* c);
