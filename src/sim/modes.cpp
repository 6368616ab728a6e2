// The mode table, entering a mode, the switch positions and the program
// views; the small modes' own keys and time.

#include "sim/model.h"

namespace {

// --- Small modes ------------------------------------------------------------------

void ManualKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  switch (key) {
    case kKeyF1:
      if (!(d.TLAC & kTlacZ)) StartMove(c, 0, ZPos(c), MoveThen::Nothing);  // "GO TO 0"
      break;
    case kKeyF2: ResetAxis(c); break;
    case kKeyF3:
      if (!(d.TLAC & kTlacZ)) ToggleSet(c);  // "SET A" / "SET V"
      break;
    case kKeyF4:
      FlipAxis(c);
      d.TLAC &= static_cast<uint8_t>(~kTlacSet);
      break;
  }
}

// With SET on, the wheel sets the reference the difference read-out counts from.
void ManualWheel(SimController* c, int detents, bool engaged) {
  data3& d = S(c);
  if (!(d.TLAC & kTlacSet)) return AxisWheel(c, detents, engaged);
  if (engaged) d.TLAC |= kTlacMulX;
  const int32_t delta = detents * 10 * (engaged ? 100 : 1);
  uint8_t* ref = (d.TLAC & kTlacVabs) ? d.VABS : d.XABS;
  Put3(ref, Get3(ref) - delta);  // the difference read-out grows with the wheel
}

void EnterDressing(SimController* c) {
  S(c).VAR[2] = c->current == kPgmKK ? 1 : 0;  // dressing kind: K/K or linear
}

void DressingKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF1 && !c->cycle.running) StartCycle(c, kModeDressing);  // "GO TO DIA"
  if (key == kKeyF2) {
    if (d.TLAC & kTlacZ)
      Put3(d.ZOSA, 0);
    else
      Put3(d.XOSA, 0);  // "RES DIA": here is the dressing position
  }
  if (key == kKeyF3 && !c->cycle.running) {
    if (d.VAR[2] == 0)
      EnterMode(c, kModeDressingData);  // linear: the dressing data
    else
      ToggleSet(c);
  }
  if (key == kKeyF4) FlipAxis(c);
}

void PushGoKey(SimController* c, uint8_t key) {
  if (key == kKeyF2 && c->goView != 0) {  // "GO"
    const uint8_t view = c->goView;
    EnterMode(c, view);
    StartCycle(c, view);
  }
}

constexpr int32_t kLaserMs = 1200;  // one laser measurement

void LaserKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF1) StartMove(c, WspX(c), WspZ(c), MoveThen::Nothing);  // "WSP"
  if (key == kKeyF2) Put3(d.XOSA, 0);                                    // "RES"
  if (key == kKeyF3) c->touchMs = 1;                                     // "SET": measure
}

void LaserTime(SimController* c, int32_t ms) {
  if (c->touchMs <= 0) return;
  c->touchMs += ms;
  if (c->touchMs >= kLaserMs) c->touchMs = 0;
}

// A prompt a scenario put up on the power-on screen, answered.
void PowerOnKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF2 || (key == kKeyF1 && d.ERROD == kWarnChangedWheel)) {
    d.ERROD = 0;
    EnterRole(c);
  } else if (key == kKeyF4) {
    FlipAxis(c);
  }
}

// --- The table -------------------------------------------------------------------

constexpr ModeClass kParams = ModeClass::ParameterView, kRun = ModeClass::RunningView;

// Every mode code the model knows, by code. A program's parameter view and
// running view come from kTypeViews and kFixedViews below.
constexpr ModeDef kModes[] = {
    {.code = 0, .name = "MANUAL", .key = ManualKey, .wheel = ManualWheel},
    {.code = 1,
     .name = "DRESSING",
     .key = DressingKey,
     .wheel = AxisWheel,
     .enter = EnterDressing,
     .cycle = BuildDressing},
    // touch-in, plunge: running view
    {.code = 2,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildPlunge,
     .offsetKey = true},
    {.code = 3, .name = "SET UP", .key = SetupKey, .wheel = SetupModeWheel, .enter = EnterSetup},
    // touch-in, plunge: parameters, the touch itself
    {.code = 4, .cls = kParams, .key = TouchInKey, .wheel = AxisWheel, .time = TouchInTime},
    {.code = 5, .name = "SETUP COUNT", .key = CountKey, .time = CountTime, .enter = EnterCount},
    // "A" program: running view
    {.code = 6,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildA,
     .resetKey = true},
    {.code = 8, .name = "SET VALUE"},
    // touch-in, longitudinal: running view
    {.code = 9,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildLongitudinal,
     .offsetKey = true},
    // touch-in, longitudinal: parameters, the touch itself
    {.code = 10, .cls = kParams, .key = TouchInKey, .wheel = AxisWheel, .time = TouchInTime},
    {.code = 11, .name = "ADJUST DIA", .key = CountKey, .time = CountTime, .enter = EnterCount},
    {.code = 12, .name = "POWER ON", .key = PowerOnKey},
    // concave/convex (K/K): running view
    {.code = 13,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildKk,
     .offsetKey = true,
     .resetKey = true,
     .incrementKey = true},
    // group: parameters, running view
    {.code = 14, .cls = kParams, .rows = &kRowsGroup, .key = GroupViewKey, .wheel = EditWheel},
    // concave/convex (K/K): parameters
    {.code = 15, .cls = kParams, .rows = &kRowsKk, .key = ParameterViewKey, .wheel = EditWheel},
    {.code = 16,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildGroup},
    // "P" program: running view
    {.code = 21,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildP,
     .resetKey = true},
    {.code = 22, .name = "DIAGNOSTIC MODE"},
    // plunge: parameters, running view
    {.code = 26, .cls = kParams, .rows = &kRowsPlunge, .key = ParameterViewKey, .wheel = EditWheel},
    {.code = 27,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildPlunge,
     .offsetKey = true},
    // "P" program: parameters
    {.code = 28, .cls = kParams, .rows = &kRowsP, .key = ParameterViewKey, .wheel = EditWheel},
    {.code = 29, .name = "PUSH GO", .key = PushGoKey},
    {.code = 30, .name = "LASER", .key = LaserKey, .wheel = AxisWheel, .time = LaserTime},
    // "A" program: parameters
    {.code = 31, .cls = kParams, .rows = &kRowsA, .key = ParameterViewKey, .wheel = EditWheel},
    // longitudinal: running view, parameters
    {.code = 32,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildLongitudinal,
     .offsetKey = true},
    {.code = 33,
     .cls = kParams,
     .rows = &kRowsLongitudinal,
     .key = ParameterViewKey,
     .wheel = EditWheel},
    // positions: running view, parameters
    {.code = 34,
     .cls = kRun,
     .key = RunningViewKey,
     .wheel = RunningViewWheel,
     .cycle = BuildPositions},
    {.code = 35,
     .cls = kParams,
     .rows = &kRowsPositions,
     .key = ParameterViewKey,
     .wheel = EditWheel},
    {.code = 38,
     .cls = kParams,
     .name = "DRESSING DATA",
     .rows = &kRowsDressing,
     .key = DressingDataKey,
     .wheel = EditWheel},
};

// Codes the model has no entry for.
constexpr ModeDef kUnknownMode{.name = "R94"};

// --- Programs and views ------------------------------------------------------------

struct ViewPair {
  uint8_t param, run;
};

// Program types (machine parameters P48..P57) and their views.
struct TypeViews {
  uint8_t type;
  ViewPair views;
};
const TypeViews kTypeViews[] = {
    {4, {26, 27}},   // plunge
    {36, {26, 27}},  // successive plunge
    {9, {33, 32}},   // longitudinal
    {18, {4, 2}},    // plunge touch-in
    {50, {4, 2}},    // plunge touch-in
    {19, {10, 9}},   // longitudinal touch-in
    {65, {35, 34}},  // positions
};

// The programs past 0..9, whose views do not depend on a type.
struct ProgramViewPair {
  uint8_t program;
  ViewPair views;
};
const ProgramViewPair kFixedViews[] = {
    {kPgmA, {31, 6}}, {kPgmP, {28, 21}}, {kPgmKK, {15, 13}}, {kPgmGroup, {14, 16}}};

}  // namespace

const ModeDef& ModeOf(uint8_t code) {
  for (const ModeDef& m : kModes)
    if (m.code == code) return m;
  return kUnknownMode;
}

void EnterMode(SimController* c, uint8_t mode) {
  data3& d = S(c);
  const ModeDef& m = ModeOf(mode);
  c->move.active = false;
  c->touchMs = 0;
  d.REZIM = mode;
  d.PARAMETR = FirstRow(m.rows);
  d.TCH_STAV = 0;
  d.AUT_STAV = 0;
  d.UVRATE = 0;
  d.ZSTAV = 0;
  d.TLAC &= static_cast<uint8_t>(~(kTlacSet | kTlacOffs));
  d.PROGRAM = c->current <= 9 ? c->current : 0;
  Put3(d.VAR, 0);
  if (m.enter) m.enter(c);
}

void EnterRole(SimController* c) {
  c->role = RoleOfPosition(c->prep, EE(c)[26]);
  uint8_t param = 0, run = 0;
  const bool program = ProgramViews(c->current, EE(c), &param, &run);
  switch (c->role) {
    case SimRole::Hand: EnterMode(c, kModeManual); break;
    case SimRole::Dressing: EnterMode(c, kModeDressing); break;
    case SimRole::Setup: EnterMode(c, kModeSetup); break;
    case SimRole::Diagnostic: EnterMode(c, kModeDiagnostic); break;
    case SimRole::Laser: EnterMode(c, kModeLaser); break;
    case SimRole::Running:
    case SimRole::Parameters:
      if (!program) {
        c->goView = 0;
        EnterMode(c, kModePushGo);  // warning 109: no program
        break;
      }
      EnterMode(c, c->role == SimRole::Running ? run : param);
      break;
  }
}

void OnSwitch(SimController* c) {
  if (c->power != SimPower::Ready) return;  // the power-on prompts stay
  if (c->cycle.running) EndCycle(c, true);
  EnterRole(c);
}

SimRole RoleOfPosition(uint8_t position, uint8_t p19) {
  static const SimRole hdapt[5] = {SimRole::Hand, SimRole::Dressing, SimRole::Running,
                                   SimRole::Parameters, SimRole::Setup};
  static const SimRole htpad[5] = {SimRole::Hand, SimRole::Setup, SimRole::Parameters,
                                   SimRole::Running, SimRole::Dressing};
  if (position == 5) return SimRole::Diagnostic;
  if (position >= 6) return SimRole::Laser;
  return p19 ? hdapt[position] : htpad[position];
}

bool ProgramViews(uint8_t program, const uint8_t* eeprom, uint8_t* param, uint8_t* run) {
  const ViewPair* v = nullptr;
  for (const ProgramViewPair& f : kFixedViews)
    if (f.program == program) v = &f.views;
  if (!v && program <= 9) {
    for (const TypeViews& t : kTypeViews)
      if (t.type == eeprom[64 + program]) v = &t.views;
  }
  if (!v) return false;
  *param = v->param;
  *run = v->run;
  return true;
}

bool IsRunningView(uint8_t rezim) { return ModeOf(rezim).cls == ModeClass::RunningView; }
