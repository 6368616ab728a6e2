#include "sim/controller.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Index of this file:
// [SECTION] Constants and record access
// [SECTION] Programs and views
// [SECTION] Messages and the old LCD
// [SECTION] Axes, moves and the work start position
// [SECTION] Edit tables of the parameter views
// [SECTION] Set-up mode and machine parameters
// [SECTION] Cycles
// [SECTION] Modes and the switch
// [SECTION] Keys
// [SECTION] Hand wheel
// [SECTION] Public: the calls of sim/controller.h (roles, views, panel, wheel, time)

namespace {

// [SECTION] Constants and record access ------------------------------------

constexpr int32_t kDwellUnitMs = 250;  // one count of a dwell
constexpr int32_t kFeedMs = 1500;      // one feed phase at 100 % override
constexpr int32_t kReturnMs = 1000;
constexpr int32_t kMoveMs = 1200;             // GO TO moves
constexpr int32_t kReversalMs = 150;          // the infeed at a reversal point
constexpr int32_t kTableSpeed = 100;          // table, micrometres per ms at 100 %
constexpr int32_t kMessageMs = 2500;          // transient errors and warnings
constexpr int32_t kCountStepMs = 200;         // modes 5 and 11
constexpr int32_t kTouchMs = 400;             // touch-in: the touch, before learning
constexpr int32_t kLaserMs = 1200;            // one laser measurement
constexpr int32_t kWheelBurstMs = 150;        // detents closer than this add up
constexpr int32_t kWheelIdleMs = 1000;        // multiplier off after this
constexpr int kWheelBurst = 3;                // detents in a burst that engage the multiplier
constexpr int32_t kXMin = 0, kXMax = 250000;  // absolute X travel (XOSX)

// Messages (ERROD).
constexpr uint8_t kErrSwitchedOff = 1, kErrFrontScrew = 2, kErrBackScrew = 3, kErrLeftEnd = 22,
                  kErrRightEnd = 23, kErrLimit = 50;
constexpr uint8_t kWarnPowerOff = 100, kWarnOutOfWsp = 106, kWarnNoProgram = 109,
                  kWarnWrongPassword = 113, kWarnChangedWheel = 115, kWarnNewProgram = 121,
                  kWarnDressing = 125;

int32_t Get3(const uint8_t* p) { return ldt(p); }
void Put3(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v >> 16);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v);
}
void Put2(uint8_t* p, int32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

data3& S(SimController* c) { return c->r.d3; }
uint8_t* EE(SimController* c) { return c->r.d2.EEPROM; }

void Flash(SimController* c, uint8_t code) {
  c->transient = code;
  c->transientMs = kMessageMs;
}

// [SECTION] Programs and views ---------------------------------------------

const uint8_t kProgramCodes[] = {0, 4, 9, 18, 19, 36, 50, 65};

// Program types of programs 0..9 at power-on (machine parameters P48..P57).
const uint8_t kDefaultTypes[10] = {4, 9, 18, 19, 36, 50, 65, 4, 9, 4};

struct ViewPair {
  uint8_t param, run;
};

bool ViewsOfCode(uint8_t code, ViewPair* v) {
  switch (code) {
    case 4:
    case 36: *v = {26, 27}; return true;  // plunge, successive plunge
    case 9: *v = {33, 32}; return true;   // longitudinal
    case 18:
    case 50: *v = {4, 2}; return true;    // plunge touch-in
    case 19: *v = {10, 9}; return true;   // longitudinal touch-in
    case 65: *v = {35, 34}; return true;  // positions
    default: return false;
  }
}

bool IsParameterView(uint8_t m) {
  switch (m) {
    case 26:
    case 33:
    case 28:
    case 31:
    case 15:
    case 14:
    case 4:
    case 10:
    case 35:
    case 38: return true;
    default: return false;
  }
}

// Running views whose F1 becomes "SET OFFS" ("SET ADJ") after a cycle.
bool HasOffsetKey(uint8_t m) { return m == 27 || m == 32 || m == 13 || m == 2 || m == 9; }

void LoadImage(SimController* c, uint8_t program) {
  if (program >= kProgramImages || program == c->image) return;
  c->programs[c->image] = c->r.d1;
  c->image = program;
  c->r.d1 = c->programs[program];
}

// [SECTION] Messages and the old LCD ----------------------------------------

bool AtWsp(SimController* c);

uint8_t WantedCode(SimController* c) {
  if (c->power == SimPower::Prompt) return kWarnPowerOff;
  if (c->power == SimPower::WheelQuery) return kWarnChangedWheel;
  if (c->transientMs > 0) return c->transient;
  const data3& d = S(c);
  if (c->cycle.running && c->cycle.view == 1) return kWarnDressing;
  if (d.REZIM == 3 && d.PROGRAM <= 9) {
    ViewPair v;
    if (!ViewsOfCode(EE(c)[64 + d.PROGRAM], &v)) return kWarnNoProgram;
  }
  if (d.REZIM == 29 && c->goView == 0) return kWarnNoProgram;
  if (IsRunningView(d.REZIM) && !c->cycle.running && !c->move.active && !AtWsp(c))
    return kWarnOutOfWsp;
  return 0;
}

// "-12.345" into out (at least 8 characters of room).
void Fix3(int32_t v, char* out, size_t n) {
  const char* sign = v < 0 ? "-" : "";
  const int64_t a = std::llabs(static_cast<int64_t>(v));
  std::snprintf(out, n, "%s%lld.%03lld", sign, static_cast<long long>(a / 1000),
                static_cast<long long>(a % 1000));
}

const char* ModeName(uint8_t m) {
  switch (m) {
    case 0: return "MANUAL";
    case 1: return "DRESSING";
    case 3: return "SET UP";
    case 5: return "SETUP COUNT";
    case 8: return "SET VALUE";
    case 11: return "ADJUST DIA";
    case 12: return "POWER ON";
    case 22: return "DIAGNOSTIC MODE";
    case 29: return "PUSH GO";
    case 30: return "LASER";
    case 38: return "DRESSING DATA";
    default: return IsParameterView(m) ? "PROGRAM DATA" : IsRunningView(m) ? "AUTOMATIC" : "R94";
  }
}

void ComposeLcd(SimController* c, char* lcd) {
  const data3& d = S(c);
  char l1[40], l2[40], x[16], z[16];
  std::snprintf(l1, sizeof l1, "%s", ModeName(d.REZIM));
  Fix3(Get3(d.XOSA), x, sizeof x);
  Fix3(Get3(d.ZOSA), z, sizeof z);
  std::snprintf(l2, sizeof l2, "X%s Z%s", x, z);
  if (d.REZIM == 22) {
    std::snprintf(l2, sizeof l2, "PANEL %02X %02X", c->lastMsg[0], c->lastMsg[1]);
  } else if (d.REZIM == 30) {
    std::snprintf(l1, sizeof l1, "%s", c->touchMs > 0 ? "MEASURING..." : "LASER READY");
    Fix3(Get3(d.XOSX) - Get3(d.XABS), x, sizeof x);
    std::snprintf(l2, sizeof l2, "D=%s", x);
  } else if (c->cycle.running && d.AUT_STAV != 0) {
    std::snprintf(l1, sizeof l1, "CYCLE %u/%u", unsigned{d.AUT_STAV}, unsigned{d.TCH_STAV});
  }
  std::memset(lcd, ' ', 32);
  std::memcpy(lcd, l1, std::min<size_t>(16, std::strlen(l1)));
  std::memcpy(lcd + 16, l2, std::min<size_t>(16, std::strlen(l2)));
}

void ShowMessages(SimController* c) {
  data3& d = S(c);
  const uint8_t code = WantedCode(c);
  if (code != c->shownCode) {
    d.ERROD = code;
    c->shownCode = code;
  }
  const bool attention = c->move.active;
  if (attention != c->shownAttention) {
    d.BITY = static_cast<uint8_t>(attention ? d.BITY | kBityAttention : d.BITY & ~kBityAttention);
    c->shownAttention = attention;
  }
  char lcd[32];
  ComposeLcd(c, lcd);
  if (std::memcmp(lcd, c->shownLcd, 32) != 0) {
    std::memcpy(c->shownLcd, lcd, 32);
    std::memcpy(d.LCD1, lcd, 16);
    std::memcpy(d.LCD2, lcd + 16, 16);
  }
}

// [SECTION] Axes, moves and the work start position --------------------------

int32_t XRead(SimController* c) { return Get3(S(c).XOSA); }
int32_t ZPos(SimController* c) { return Get3(S(c).ZOSX); }

// Moves X (read-out and absolute position together); past the ends of the
// ball screw it stops there with error 2 or 3.
void MoveX(SimController* c, int32_t delta, bool checked) {
  data3& d = S(c);
  int32_t abs = Get3(d.XOSX) + delta;
  if (checked && abs < kXMin) {
    delta += kXMin - abs;
    Flash(c, kErrFrontScrew);
  } else if (checked && abs > kXMax) {
    delta -= abs - kXMax;
    Flash(c, kErrBackScrew);
  }
  Put3(d.XOSX, Get3(d.XOSX) + delta);
  Put3(d.XOSA, Get3(d.XOSA) + delta);
}

// Moves the table; past its ends it stops there with error 22 or 23.
void MoveZ(SimController* c, int32_t delta, bool checked) {
  data3& d = S(c);
  const int32_t left = Get3(d.LKON), right = Get3(d.PKON);
  const int32_t z = Get3(d.ZOSX) + delta;
  if (checked && left > right && z > left) {
    delta -= z - left;
    Flash(c, kErrLeftEnd);
  } else if (checked && left > right && z < right) {
    delta += right - z;
    Flash(c, kErrRightEnd);
  }
  Put3(d.ZOSX, Get3(d.ZOSX) + delta);
  Put3(d.ZOSA, Get3(d.ZOSA) + delta);
}

void SetX(SimController* c, int32_t x) { MoveX(c, x - XRead(c), false); }
void SetZ(SimController* c, int32_t z) { MoveZ(c, z - ZPos(c), false); }

int32_t WspX(SimController* c) { return Get3(c->r.d1.X0); }
int32_t WspZ(SimController* c) {
  return static_cast<int32_t>((int64_t{Get3(S(c).LUSTUL)} + Get3(S(c).PUSTUL)) / 2);
}

bool AtWsp(SimController* c) { return XRead(c) == WspX(c) && ZPos(c) == WspZ(c); }

void Arrived(SimController* c, MoveThen then);

void StartMove(SimController* c, int32_t x, int32_t z, MoveThen then) {
  SimMove& m = c->move;
  m = SimMove{};
  if (XRead(c) == x && ZPos(c) == z) {
    Arrived(c, then);
    return;
  }
  m.active = true;
  m.x0 = XRead(c);
  m.z0 = ZPos(c);
  m.x1 = x;
  m.z1 = z;
  m.ms = kMoveMs;
  m.then = then;
}

void StepMove(SimController* c, int32_t ms) {
  SimMove& m = c->move;
  if (!m.active) return;
  m.t = std::min(m.ms, m.t + ms);
  SetX(c, m.x0 + static_cast<int32_t>(int64_t{m.x1 - m.x0} * m.t / m.ms));
  SetZ(c, m.z0 + static_cast<int32_t>(int64_t{m.z1 - m.z0} * m.t / m.ms));
  if (m.t < m.ms) return;
  m.active = false;
  Arrived(c, m.then);
}

void ResetAxis(SimController* c) {
  data3& d = S(c);
  if (d.TLAC & kTlacZ) {
    Put3(d.ZOSA, 0);
  } else {
    Put3(d.XOSA, 0);
  }
}

// [SECTION] Edit tables of the parameter views --------------------------------

enum class Kind : uint8_t { U8, S8, U16, S24, Group, Flag };

struct EditRow {
  uint8_t index;   // DATA3.PARAMETR
  uint8_t tch;     // DATA3.TCH_STAV with it (position program), else 0
  uint8_t record;  // 1, 4 or 5
  uint8_t offset;
  Kind kind;
  int32_t lo, hi, step;
  bool canReset;
  int32_t reset;
  uint8_t mult;  // hand-wheel multiplier the screen shows (0 none)
};

#define D1(f) 1, static_cast<uint8_t>(offsetof(data1, f))
#define D1B(f) 1, static_cast<uint8_t>(offsetof(data1, f) + 1)  // second byte of a 2-byte field
constexpr int32_t kLen = 999999;

const EditRow kRowsB1[] = {
    {1, 0, D1(FV), Kind::S24, 0, kLen, 10, false, 0, 100},
    {2, 0, D1(X0), Kind::S24, 0, kLen, 10, false, 0, 10},
    {3, 0, D1(X1), Kind::S24, 0, kLen, 10, false, 0, 10},
    {4, 0, D1(X2), Kind::S24, 0, kLen, 10, false, 0, 10},
    {6, 0, D1(F1), Kind::U16, 0, 9999, 1, true, 0, 10},
    {7, 0, D1(F2), Kind::U16, 0, 9999, 1, true, 0, 10},
    {8, 0, D1(F3), Kind::U16, 0, 9999, 1, true, 0, 10},
    {10, 0, D1(T1), Kind::U8, 0, 99, 1, true, 0, 0},
    {11, 0, D1(T2), Kind::U8, 0, 99, 1, true, 0, 0},
    {12, 0, D1(T3), Kind::U8, 0, 99, 1, true, 0, 0},
    {16, 0, D1(ORZ1), Kind::U8, 0, 150, 1, true, 100, 0},
    {17, 0, D1(ORZ2), Kind::U8, 0, 150, 1, true, 100, 0},
    {18, 0, D1(ORZ3), Kind::U8, 0, 150, 1, true, 100, 0},
    {19, 0, D1(OOT1), Kind::U8, 0, 150, 1, true, 100, 0},
    {20, 0, D1(OOT2), Kind::U8, 0, 150, 1, true, 100, 0},
    {21, 0, D1(OOT3), Kind::U8, 0, 150, 1, true, 100, 0},
    {22, 0, D1(LUNP2), Kind::S24, -kLen, kLen, 10, true, 0, 10},
};

const EditRow kRowsB2[] = {
    {1, 0, D1(FV), Kind::S24, 0, kLen, 10, false, 0, 100},
    {2, 0, D1(X0), Kind::S24, 0, kLen, 10, false, 0, 10},
    {3, 0, D1(X1), Kind::S24, 0, kLen, 10, false, 0, 10},
    {4, 0, D1(X2), Kind::S24, 0, kLen, 10, false, 0, 10},
    {6, 0, D1(F1), Kind::U16, 0, 999, 1, true, 0, 10},
    {7, 0, D1(F2), Kind::U16, 0, 999, 1, true, 0, 10},
    {8, 0, D1(F3), Kind::U16, 0, 999, 1, true, 0, 10},
    {9, 0, D1(F4), Kind::U16, 0, 9999, 1, false, 0, 10},
    {10, 0, D1(T1), Kind::U8, 0, 99, 1, true, 0, 0},
    {11, 0, D1(T2), Kind::U8, 0, 99, 1, true, 0, 0},
    {12, 0, D1(T3), Kind::U8, 0, 99, 1, true, 0, 0},
    {14, 0, D1(UVR), Kind::U8, 0, 2, 1, false, 0, 0},
    {16, 0, D1(ORZ1), Kind::U8, 0, 150, 1, true, 100, 0},
    {17, 0, D1(ORZ2), Kind::U8, 0, 150, 1, true, 100, 0},
    {18, 0, D1(ORZ3), Kind::U8, 0, 150, 1, true, 100, 0},
};

const EditRow kRowsB6[] = {
    {3, 0, D1(F1), Kind::U16, 0, 9999, 1, true, 0, 10},
    {4, 0, D1(T1), Kind::U8, 0, 99, 1, true, 0, 0},
};

const EditRow kRowsB7[] = {
    {3, 0, D1B(F1), Kind::S8, -99, 99, 1, true, 0, 10},
    {4, 0, D1B(F2), Kind::S8, -99, 99, 1, true, 0, 10},
    {5, 0, D1(T1), Kind::U8, 0, 99, 1, true, 0, 0},
};

const EditRow kRowsKK[] = {
    {0, 0, D1B(F3), Kind::S8, -99, 99, 1, false, 0, 10},
    {1, 0, D1(T1), Kind::U8, 0, 99, 1, false, 0, 0},
    {2, 0, D1(X1), Kind::S24, 0, kLen, 100, true, 0, 10},
    {3, 0, D1(X3), Kind::S24, 0, kLen, 100, false, 0, 10},
};

#define D4(f, i) 4, static_cast<uint8_t>(offsetof(data4, f) + (i))
const EditRow kRowsB10[] = {
    {0, 0, D4(THRDL, 0), Kind::Group, 0, 0, 1, false, 0, 0},
    {1, 0, D4(THRDL, 1), Kind::Group, 0, 0, 1, false, 0, 0},
    {2, 0, D4(THRDL, 2), Kind::Group, 0, 0, 1, false, 0, 0},
    {3, 0, D4(THRDL, 3), Kind::Group, 0, 0, 1, false, 0, 0},
    {4, 0, D4(THRDL, 4), Kind::Group, 0, 0, 1, false, 0, 0},
    {5, 0, D4(THRDL, 5), Kind::Group, 0, 0, 1, false, 0, 0},
    {6, 0, D4(THRDL, 6), Kind::Group, 0, 0, 1, false, 0, 0},
    {7, 0, D4(THRDL, 7), Kind::Group, 0, 0, 1, false, 0, 0},
    {8, 0, D4(THRDL, 8), Kind::Group, 0, 0, 1, false, 0, 0},
    {9, 0, D4(THRDL, 9), Kind::Group, 0, 0, 1, false, 0, 0},
    {10, 0, D4(B_POINT, 0), Kind::S24, 0, kLen, 10, false, 0, 100},
    {11, 0, D4(SPEED_HRDL, 0), Kind::Flag, 0, 1, 1, false, 0, 0},
};

#define D5(f) 5, static_cast<uint8_t>(offsetof(data5, f))
const EditRow kRowsB11[] = {
    {0, 0, D5(ABI), Kind::U8, 0, 99, 1, true, 0, 0},
    {1, 0, D5(KAUD), Kind::U8, 0, 99, 1, true, 0, 0},
    {2, 0, D5(NXD), Kind::U8, 0, 20, 1, true, 0, 0},
};

// Positions X0..X3 of the position program live in these program fields.
const EditRow kRowsB5[] = {
    {1, 0, D1(FV), Kind::S24, 0, kLen, 10, true, 0, 100},
    {3, 0, D1(X0), Kind::S24, 0, kLen, 10, true, 0, 10},
    {3, 1, D1(X1), Kind::S24, 0, kLen, 10, true, 0, 10},
    {3, 2, D1(X2), Kind::S24, 0, kLen, 10, true, 0, 10},
    {3, 3, D1(X3), Kind::S24, 0, kLen, 10, true, 0, 10},
};
#undef D1
#undef D1B
#undef D4
#undef D5

// Group step codes in the order the wheel offers them: programs 0..9, "TP",
// "AB", "----".
const uint8_t kGroupCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};

struct Rows {
  const EditRow* row;
  int n;
};

Rows RowsOf(uint8_t mode) {
#define R(t) \
  Rows { (t), static_cast<int>(sizeof(t) / sizeof((t)[0])) }
  switch (mode) {
    case 26: return R(kRowsB1);
    case 33: return R(kRowsB2);
    case 28: return R(kRowsB6);
    case 31: return R(kRowsB7);
    case 15: return R(kRowsKK);
    case 14: return R(kRowsB10);
    case 38: return R(kRowsB11);
    case 35: return R(kRowsB5);
    default: return Rows{nullptr, 0};
  }
#undef R
}

// The row the controller has selected, or -1.
int SelectedRow(SimController* c, Rows rows) {
  const data3& d = S(c);
  for (int i = 0; i < rows.n; ++i) {
    const EditRow& r = rows.row[i];
    if (r.index == d.PARAMETR && (d.REZIM != 35 || r.index != 3 || r.tch == d.TCH_STAV)) return i;
  }
  return -1;
}

void SelectRow(SimController* c, const EditRow& r) {
  S(c).PARAMETR = r.index;
  if (S(c).REZIM == 35) S(c).TCH_STAV = r.tch;
}

int32_t ReadValue(SimController* c, const EditRow& r) {
  const uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
  switch (r.kind) {
    case Kind::S8: return static_cast<int8_t>(p[0]);
    case Kind::U16: return ldd(p);
    case Kind::S24: return ldt(p);
    default: return p[0];
  }
}

void WriteValue(SimController* c, const EditRow& r, int32_t v) {
  uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
  switch (r.kind) {
    case Kind::U16: Put2(p, v); break;
    case Kind::S24: Put3(p, v); break;
    default: p[0] = static_cast<uint8_t>(v); break;
  }
}

// Adds a step to a value; past its limits it stays at the limit and error 50
// tells the operator.
int32_t Bounded(SimController* c, int64_t v, int32_t lo, int32_t hi) {
  if (v < lo || v > hi) {
    Flash(c, kErrLimit);
    return static_cast<int32_t>(v < lo ? lo : hi);
  }
  return static_cast<int32_t>(v);
}

// Steps through a list of codes; a code not in the list starts at its head.
uint8_t StepCode(SimController* c, const uint8_t* codes, int n, uint8_t now, int detents) {
  int at = 0;
  for (int i = 0; i < n; ++i)
    if (codes[i] == now) at = i;
  const int to = at + detents;
  if (to < 0 || to >= n) Flash(c, kErrLimit);
  return codes[std::clamp(to, 0, n - 1)];
}

void ChangeRow(SimController* c, const EditRow& r, int detents, int mult) {
  if (r.kind == Kind::Group) {
    uint8_t* p = RecordBytes(&c->r, r.record) + r.offset;
    *p = StepCode(c, kGroupCodes, sizeof kGroupCodes, *p, detents);
    return;
  }
  const int64_t v = int64_t{ReadValue(c, r)} + int64_t{detents} * r.step * mult;
  WriteValue(c, r, Bounded(c, v, r.lo, r.hi));
}

// [SECTION] Set-up mode and machine parameters --------------------------------

// The set-up menu as the wheel walks it (DATA3.PROGRAM values in row order).
const uint8_t kSetupMenu[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                              11, 12, 13, 15, 16, 21, 22, 23, 30, 31, 32};
constexpr uint8_t kSetupParameters = 32;

enum class PKind : uint8_t { None, U8, S8, Flag, Fix3, Range2, Type };

struct MachineParam {
  uint8_t offset;
  PKind kind;
};

// P1..P59 by number (entry 0 unused).
// clang-format off
const MachineParam kMachineParams[60] = {
    {0, PKind::None},                                                            // no P0
    {0, PKind::U8},    {1, PKind::U8},    {2, PKind::U8},      {3, PKind::S8},    // P1..P4
    {4, PKind::S8},    {6, PKind::U8},    {7, PKind::U8},      {5, PKind::U8},    // P5..P8
    {12, PKind::U8},   {13, PKind::S8},   {14, PKind::S8},     {16, PKind::U8},   // P9..P12
    {17, PKind::U8},   {15, PKind::U8},   {22, PKind::U8},     {23, PKind::U8},   // P13..P16
    {24, PKind::Flag}, {25, PKind::U8},   {26, PKind::Flag},   {27, PKind::Fix3}, // P17..P20
    {30, PKind::Fix3}, {33, PKind::U8},   {34, PKind::U8},     {35, PKind::Fix3}, // P21..P24
    {38, PKind::Flag}, {0, PKind::None},  {0, PKind::None},    {41, PKind::U8},   // P25..P28
    {42, PKind::U8},   {0, PKind::None},  {0, PKind::None},    {48, PKind::Flag}, // P29..P32
    {49, PKind::Flag}, {50, PKind::U8},   {51, PKind::Range2}, {0, PKind::None},  // P33..P36
    {53, PKind::Flag}, {0, PKind::None},  {55, PKind::U8},     {0, PKind::None},  // P37..P40
    {0, PKind::None},  {0, PKind::None},  {0, PKind::None},    {0, PKind::None},  // P41..P44
    {0, PKind::None},  {0, PKind::None},  {0, PKind::None},    {64, PKind::Type}, // P45..P48
    {65, PKind::Type}, {66, PKind::Type}, {67, PKind::Type},   {68, PKind::Type}, // P49..P52
    {69, PKind::Type}, {70, PKind::Type}, {71, PKind::Type},   {72, PKind::Type}, // P53..P56
    {73, PKind::Type}, {0, PKind::None},  {0, PKind::None},                       // P57..P59
};
// clang-format on

void ChangeMachineParam(SimController* c, uint8_t number, int detents, int mult) {
  if (number < 1 || number > 59) return;
  const MachineParam& p = kMachineParams[number];
  uint8_t* b = EE(c) + p.offset;
  switch (p.kind) {
    case PKind::None: return;
    case PKind::U8:
      *b = static_cast<uint8_t>(Bounded(c, int64_t{*b} + detents * mult, 0, 255));
      return;
    case PKind::S8:
      *b = static_cast<uint8_t>(
          Bounded(c, int64_t{static_cast<int8_t>(*b)} + detents * mult, -128, 127));
      return;
    case PKind::Flag:
      *b = static_cast<uint8_t>(Bounded(c, int64_t{*b != 0} + detents, 0, 1));
      return;
    case PKind::Range2: *b = static_cast<uint8_t>(Bounded(c, int64_t{*b} + detents, 0, 2)); return;
    case PKind::Fix3:
      Put3(b, Bounded(c, int64_t{Get3(b)} + int64_t{detents} * 100 * mult, 0, kLen));
      return;
    case PKind::Type: {
      const uint8_t was = *b;
      *b = StepCode(c, kProgramCodes, sizeof kProgramCodes, *b, detents);
      if (*b != was) Flash(c, kWarnNewProgram);
      return;
    }
  }
}

void ResetMachineParam(SimController* c, uint8_t number) {
  if (number < 1 || number > 59) return;
  const MachineParam& p = kMachineParams[number];
  if (p.kind == PKind::None) return;
  uint8_t* b = EE(c) + p.offset;
  if (p.kind == PKind::Fix3) {
    Put3(b, 0);
  } else {
    *b = 0;
  }
}

// VAR, TYP_PGM and BITY bit 1 for the picked set-up entry.
void ShowSetup(SimController* c) {
  data3& d = S(c);
  const uint8_t p = d.PROGRAM;
  d.TYP_PGM = p <= 9 ? EE(c)[64 + p] : 0;
  d.BITY = static_cast<uint8_t>(EE(c)[49] ? d.BITY | kBitySuccessive : d.BITY & ~kBitySuccessive);
  int32_t var = 0;
  if (p == 21) var = (d.PARAMETR & 0x0F) ? c->wheelDia : c->wheelSpeed;
  if (p == 23) var = c->wheelWidth;
  if (p == 30) var = c->cosValue;
  if (p == kSetupParameters && d.PARAMETR == 0 && (d.TLAC & kTlacSet)) var = c->dialled;
  Put3(d.VAR, var);
}

void PickSetupEntry(SimController* c, uint8_t program) {
  data3& d = S(c);
  d.PROGRAM = program;
  d.PARAMETR = program == 21 ? 0x01 : 0;  // wheel speed: the diameter SD first
  d.TLAC &= static_cast<uint8_t>(~kTlacSet);
  if (program <= kPgmGroup) {
    c->current = program;
    LoadImage(c, program);
  }
  ShowSetup(c);
}

void SetupWheel(SimController* c, int detents, int mult) {
  data3& d = S(c);
  const uint8_t p = d.PROGRAM;
  if (d.TLAC & kTlacSet) {
    if (p == kSetupParameters && d.PARAMETR == 0) {
      c->dialled = Bounded(c, int64_t{c->dialled} + detents * mult, -9999, 9999);
    } else if (p == kSetupParameters) {
      ChangeMachineParam(c, d.PARAMETR, detents, mult);
    } else if (p == 21 && (d.PARAMETR & 0x0F)) {
      c->wheelDia = Bounded(c, int64_t{c->wheelDia} + int64_t{detents} * 100 * mult, 0, kLen);
    } else if (p == 21) {
      c->wheelSpeed = static_cast<uint8_t>(Bounded(c, int64_t{c->wheelSpeed} + detents, 0, 80));
    } else if (p == 23) {
      c->wheelWidth = Bounded(c, int64_t{c->wheelWidth} + int64_t{detents} * 100 * mult, 0, 200000);
    } else if (p == 30) {
      c->cosValue = Bounded(c, int64_t{c->cosValue} + detents * mult, 0, 10000);
    }
    ShowSetup(c);
    return;
  }
  if (p == kSetupParameters && d.PARAMETR != 0) {
    const int to = d.PARAMETR + detents;
    d.PARAMETR = static_cast<uint8_t>(std::clamp(to, 0, 59));  // below P1: back to the menu
    ShowSetup(c);
    return;
  }
  int at = 0;
  const int n = sizeof kSetupMenu;
  for (int i = 0; i < n; ++i)
    if (kSetupMenu[i] == p) at = i;
  PickSetupEntry(c, kSetupMenu[std::clamp(at + detents, 0, n - 1)]);
}

// [SECTION] Cycles -------------------------------------------------------------

void Add(SimCycle* cy, const SimPhase& p) {
  if (cy->n < kMaxPhases) cy->ph[cy->n++] = p;
}

SimPhase Feed(uint8_t aut, int32_t x, int32_t ms = kFeedMs, uint8_t tch = 0xFF) {
  SimPhase p;
  p.kind = PhaseKind::Feed;
  p.aut[0] = aut;
  p.x = x;
  p.ms = static_cast<uint16_t>(ms);
  p.tch = tch;
  return p;
}

SimPhase Dwell(uint8_t aut, uint8_t count) {
  SimPhase p;
  p.kind = PhaseKind::Dwell;
  p.aut[0] = aut;
  p.count = count;
  return p;
}

SimPhase Strokes(const uint8_t (&aut)[4], int32_t x, int32_t incL, int32_t incR) {
  SimPhase p;
  p.kind = PhaseKind::Strokes;
  std::memcpy(p.aut, aut, 4);
  p.x = x;
  p.incL = incL;
  p.incR = incR;
  if (incL <= 0 && incR <= 0) return Feed(aut[0], x);  // no infeed: would never get there
  return p;
}

SimPhase Passes(uint8_t aut, uint8_t count, int32_t inc = 0) {
  SimPhase p;
  p.kind = PhaseKind::Passes;
  std::memset(p.aut, aut, 4);
  p.count = count;
  p.incL = p.incR = inc;
  return p;
}

SimPhase Timed(PhaseKind kind, uint8_t aut, int32_t ms, uint8_t tch = 0xFF) {
  SimPhase p;
  p.kind = kind;
  p.aut[0] = aut;
  p.ms = static_cast<uint16_t>(ms);
  p.tch = tch;
  return p;
}

void BuildPlunge(SimController* c, SimCycle* cy) {
  const data1& d = c->r.d1;
  Add(cy, Feed(2, Get3(d.X1)));
  Add(cy, Dwell(3, d.T1));
  Add(cy, Feed(4, Get3(d.X2)));
  Add(cy, Dwell(6, d.T2));
  Add(cy, Feed(7, 0));
  Add(cy, Dwell(8, d.T3));
  if (Get3(d.LUNP2) != 0) {
    SimPhase shift = Timed(PhaseKind::ShiftZ, 10, 800);
    shift.x = Get3(d.LUNP2);
    Add(cy, shift);
  }
  Add(cy, Timed(PhaseKind::Pause, 12, 600));
  Add(cy, Timed(PhaseKind::Return, 13, kReturnMs));
  Add(cy, Timed(PhaseKind::Pause, 14, 300));
}

void BuildLongitudinal(SimController* c, SimCycle* cy) {
  const data1& d = c->r.d1;
  const bool left = d.UVR != 2, right = d.UVR != 1;  // 0 both ends, 1 left, 2 right
  auto inc = [&](const uint8_t* f, bool end) { return end ? int32_t{ldd(f)} : 0; };
  Add(cy, Strokes({3, 4, 5, 7}, Get3(d.X1), inc(d.F1, left), inc(d.F1, right)));
  Add(cy, Passes(6, d.T1));
  Add(cy, Strokes({20, 21, 20, 23}, Get3(d.X2), inc(d.F2, left), inc(d.F2, right)));
  Add(cy, Passes(22, d.T2));
  Add(cy, Strokes({9, 10, 9, 11}, 0, inc(d.F3, left), inc(d.F3, right)));
  Add(cy, Passes(13, d.T3));
  Add(cy, Timed(PhaseKind::Return, 15, kReturnMs));
}

void BuildCycle(SimController* c, uint8_t view) {
  SimCycle& cy = c->cycle;
  cy = SimCycle{};
  cy.view = view;
  const data1& d = c->r.d1;
  switch (view) {
    case 27:
    case 2: BuildPlunge(c, &cy); break;
    case 32:
    case 9: BuildLongitudinal(c, &cy); break;
    case 21:  // "P": one feed and the spark-out in zero
      Add(&cy, Feed(2, 0));
      Add(&cy, Dwell(4, d.T1));
      Add(&cy, Timed(PhaseKind::Return, 13, kReturnMs));
      break;
    case 6: {  // "A": increments at the ends, the target end marked steady
      SimPhase s = Strokes({3, 3, 3, 3}, 0, std::abs(static_cast<int8_t>(d.F1[1])),
                           std::abs(static_cast<int8_t>(d.F2[1])));
      s.steadyMarks = true;
      Add(&cy, s);
      Add(&cy, Passes(4, d.T1));
      Add(&cy, Timed(PhaseKind::Return, 13, kReturnMs));
      break;
    }
    case 13: {  // concave/convex: the grinding increment at both ends
      const int32_t inc = std::abs(static_cast<int8_t>(d.F3[1]));
      Add(&cy, Strokes({2, 2, 2, 2}, 0, inc, inc));
      Add(&cy, Passes(4, d.T1));
      Add(&cy, Timed(PhaseKind::Return, 13, kReturnMs));
      break;
    }
    case 16:  // group: each step its plunge, TCH_STAV the step number
      for (uint8_t s = 0; s < 10; ++s) {
        const uint8_t code = c->r.d4.THRDL[s];
        if (code == 14) break;  // "----" ends the group
        if (code <= 9) {
          Add(&cy, Feed(2, 0, kFeedMs, s));
          Add(&cy, Timed(PhaseKind::Pause, 12, 300, s));
          Add(&cy, Timed(PhaseKind::Return, 13, 600, s));
        } else if (code == 10) {
          Add(&cy, Timed(PhaseKind::Pause, 1, 500, s));  // "TP": the bypass
        }
      }
      break;
    case 34: {  // positions X0..X3 one after the other, TCH_STAV the position number
      const uint8_t* pos[4] = {d.X0, d.X1, d.X2, d.X3};
      for (uint8_t k = 0; k < 4; ++k) {
        Add(&cy, Feed(1, Get3(pos[k]), 1000, k));
        Add(&cy, Timed(PhaseKind::Pause, 1, 400, k));
      }
      Add(&cy, Timed(PhaseKind::Return, 13, kReturnMs));
      break;
    }
    case 1: {  // dressing: to the dressing position, NXD passes with ABI infeed, back
      const data5& dr = c->r.d5;
      Add(&cy, Feed(1, 1000, 800));
      SimPhase p = Passes(1, dr.NXD, dr.ABI);
      p.dressing = true;
      Add(&cy, p);
      Add(&cy, Timed(PhaseKind::Return, 1, kReturnMs));
      break;
    }
    default: break;
  }
}

void BeginPhase(SimController* c);

void EndCycle(SimController* c, bool aborted) {
  data3& d = S(c);
  SimCycle& cy = c->cycle;
  cy.running = false;
  d.AUT_STAV = 0;
  d.TCH_STAV = 0;
  d.UVRATE = 0;
  d.ZSTAV = 0;
  if (aborted) {
    Flash(c, kErrSwitchedOff);
  } else if (HasOffsetKey(cy.view) && d.REZIM == cy.view) {
    d.TLAC |= kTlacOffs;  // the offset may be corrected now
  }
}

void NextPhase(SimController* c) {
  ++c->cycle.i;
  BeginPhase(c);
}

void BeginPhase(SimController* c) {
  SimCycle& cy = c->cycle;
  data3& d = S(c);
  while (cy.i < cy.n) {
    const SimPhase& p = cy.ph[cy.i];
    if ((p.kind == PhaseKind::Dwell || p.kind == PhaseKind::Passes) && p.count == 0) {
      ++cy.i;  // nothing to count
      continue;
    }
    cy.t = 0;
    cy.unitMs = 0;
    cy.revMs = 0;
    cy.last = false;
    cy.xFrom = XRead(c);
    cy.zFrom = ZPos(c);
    cy.left = p.count;
    d.AUT_STAV = p.aut[0];
    d.TCH_STAV = p.tch != 0xFF ? p.tch : p.count;
    d.UVRATE = 0;
    d.ZSTAV = 0;
    return;
  }
  EndCycle(c, false);
}

void StartCycle(SimController* c, uint8_t view) {
  BuildCycle(c, view);
  c->cycle.running = true;
  BeginPhase(c);
}

// Table strokes between the reversal points, shared by Strokes and Passes.
void StepStrokes(SimController* c, const SimPhase& p, int32_t ms, int32_t scaled) {
  SimCycle& cy = c->cycle;
  data3& d = S(c);
  const int32_t leftRev = Get3(p.dressing ? d.LUOROV : d.LUSTUL);
  const int32_t rightRev = Get3(p.dressing ? d.PUOROV : d.PUSTUL);
  if (cy.revMs > 0) {  // standing at a reversal point
    cy.revMs -= ms;
    if (cy.revMs > 0) return;
    cy.dir = static_cast<int8_t>(-cy.dir);
    if (cy.last) {
      NextPhase(c);
      return;
    }
  }
  const bool toLeft = cy.dir > 0;
  const int32_t target = toLeft ? leftRev : rightRev;
  int32_t z = ZPos(c) + (toLeft ? 1 : -1) * kTableSpeed * scaled;
  const bool reached = toLeft ? z >= target : z <= target;
  if (reached) z = target;
  SetZ(c, z);
  d.AUT_STAV = p.aut[toLeft ? 0 : 2];
  d.ZSTAV = toLeft ? 1 : 2;
  d.UVRATE = p.steadyMarks ? (toLeft ? kUvrLeftDwell : kUvrRightDwell)
                           : (toLeft ? kUvrLeftBlink : kUvrRightBlink);
  if (!reached) return;

  // At the reversal point: the infeed, the count, the dwell.
  d.AUT_STAV = p.aut[toLeft ? 1 : 3];
  d.ZSTAV = 3;
  d.UVRATE = toLeft ? kUvrLeftDwell : kUvrRightDwell;
  const int32_t inc = toLeft ? p.incL : p.incR;
  if (p.kind == PhaseKind::Strokes) {
    const int32_t x = std::max(XRead(c) - inc, p.x);
    SetX(c, x);
    cy.last = x <= p.x;
  } else {
    if (inc > 0) SetX(c, XRead(c) - inc);
    cy.left = static_cast<uint8_t>(cy.left - 1);
    d.TCH_STAV = cy.left;
    cy.last = cy.left == 0;
  }
  int32_t dwell = 0;
  if (EE(c)[38] && c->r.d6.ZPUVR == 1) dwell = (toLeft ? d.TIMEUVL : d.TIMEUVP) * 1000;
  cy.revMs = std::max(kReversalMs, dwell);
}

void StepCycle(SimController* c, int32_t ms) {
  SimCycle& cy = c->cycle;
  if (!cy.running || cy.i >= cy.n) return;
  const SimPhase& p = cy.ph[cy.i];
  data3& d = S(c);
  const int32_t scaled = ms * d.OVRD / 100;
  switch (p.kind) {
    case PhaseKind::Feed:
    case PhaseKind::Return:
    case PhaseKind::ShiftZ: {
      cy.t = std::min<int32_t>(p.ms, cy.t + scaled);
      const int64_t f = cy.t, total = std::max<int32_t>(1, p.ms);
      if (p.kind == PhaseKind::Feed)
        SetX(c, cy.xFrom + static_cast<int32_t>((p.x - cy.xFrom) * f / total));
      if (p.kind == PhaseKind::ShiftZ) SetZ(c, cy.zFrom + static_cast<int32_t>(p.x * f / total));
      if (p.kind == PhaseKind::Return) {
        SetX(c, cy.xFrom + static_cast<int32_t>((WspX(c) - cy.xFrom) * f / total));
        SetZ(c, cy.zFrom + static_cast<int32_t>((WspZ(c) - cy.zFrom) * f / total));
      }
      if (cy.t >= p.ms) NextPhase(c);
      return;
    }
    case PhaseKind::Pause:
      cy.t += ms;
      if (cy.t >= p.ms) NextPhase(c);
      return;
    case PhaseKind::Dwell:
      cy.unitMs += ms;
      if (cy.unitMs < kDwellUnitMs) return;
      cy.unitMs -= kDwellUnitMs;
      cy.left = static_cast<uint8_t>(cy.left - 1);
      d.TCH_STAV = cy.left;
      if (cy.left == 0) NextPhase(c);
      return;
    case PhaseKind::Strokes:
    case PhaseKind::Passes: StepStrokes(c, p, ms, scaled); return;
  }
}

// [SECTION] Modes and the switch ----------------------------------------------

uint8_t FirstIndex(uint8_t mode) {
  const Rows rows = RowsOf(mode);
  return rows.n > 0 ? rows.row[0].index : 0;
}

void EnterMode(SimController* c, uint8_t mode) {
  data3& d = S(c);
  c->move.active = false;
  c->touchMs = 0;
  d.REZIM = mode;
  d.PARAMETR = FirstIndex(mode);
  d.TCH_STAV = 0;
  d.AUT_STAV = 0;
  d.UVRATE = 0;
  d.ZSTAV = 0;
  d.TLAC &= static_cast<uint8_t>(~(kTlacSet | kTlacOffs));
  d.PROGRAM = c->current <= 9 ? c->current : 0;
  Put3(d.VAR, 0);
  if (mode == 1) d.VAR[2] = c->current == kPgmKK ? 1 : 0;  // dressing kind: K/K or linear
  if (mode == 3) PickSetupEntry(c, c->current);
  if (mode == 5 || mode == 11) c->countMs = 0;
}

void EnterRole(SimController* c) {
  c->role = RoleOfPosition(c->prep, EE(c)[26]);
  uint8_t param = 0, run = 0;
  const bool program = ProgramViews(c->current, EE(c), &param, &run);
  switch (c->role) {
    case SimRole::Hand: EnterMode(c, 0); break;
    case SimRole::Dressing: EnterMode(c, 1); break;
    case SimRole::Setup: EnterMode(c, 3); break;
    case SimRole::Diagnostic: EnterMode(c, 22); break;
    case SimRole::Laser: EnterMode(c, 30); break;
    case SimRole::Running:
    case SimRole::Parameters:
      if (!program) {
        c->goView = 0;
        EnterMode(c, 29);  // warning 109: no program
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

void Arrived(SimController* c, MoveThen then) {
  data3& d = S(c);
  switch (then) {
    case MoveThen::Nothing: break;
    case MoveThen::AskGo:
      c->goView = d.REZIM;
      EnterMode(c, 29);
      break;
    case MoveThen::TouchFound:
      d.TCH_STAV = 2;
      c->touchMs = 0;
      break;
  }
}

// [SECTION] Keys ---------------------------------------------------------------

void ToggleSet(SimController* c) { S(c).TLAC ^= kTlacSet; }
void FlipAxis(SimController* c) { S(c).TLAC ^= kTlacZ; }

void ParameterViewKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  const Rows rows = RowsOf(d.REZIM);
  const int sel = SelectedRow(c, rows);
  if (key == kKeyF2) {
    if (d.REZIM == 14) {
      std::memset(c->r.d4.THRDL, 14, sizeof c->r.d4.THRDL);  // "RES ALL"
    } else if (sel >= 0 && rows.row[sel].canReset) {
      WriteValue(c, rows.row[sel], rows.row[sel].reset);
    }
  } else if (key == kKeyF3 && sel >= 0) {
    ToggleSet(c);
  } else if (key == kKeyF4) {
    FlipAxis(c);
  } else if (key == kKeyF1 && d.REZIM == 38) {
    EnterMode(c, 1);
  }
}

void TouchInKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF4) {
    FlipAxis(c);
    return;
  }
  if (key != kKeyF2) return;
  switch (d.TCH_STAV) {
    case 0:  // "Start tch": X goes in until it touches the work
      d.TCH_STAV = 1;
      StartMove(c, XRead(c) - 200, ZPos(c), MoveThen::TouchFound);
      break;
    case 3:  // "RES": the touched axis read-out becomes zero
      if (d.REZIM == 10) d.TLAC &= static_cast<uint8_t>(~kTlacZ);
      ResetAxis(c);
      d.TCH_STAV = 4;
      break;
    case 4:  // "End tch": the learnt final value
      Put3(c->r.d1.FV, Get3(d.XOSX) - Get3(d.XABS));
      d.TCH_STAV = 0;
      break;
    default: break;
  }
}

void RunningViewKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF4) {
    FlipAxis(c);
    return;
  }
  if (c->cycle.running) return;
  switch (key) {
    case kKeyF1:
      if ((d.TLAC & kTlacOffs) && HasOffsetKey(d.REZIM)) {
        if (d.TLAC & kTlacSet)
          d.TLAC &= static_cast<uint8_t>(~(kTlacSet | kTlacOffs));
        else
          d.TLAC |= kTlacSet;  // "SET OFFS": the wheel corrects the offset
      } else {
        StartMove(c, WspX(c), WspZ(c), MoveThen::AskGo);  // "GO TO WSP"
      }
      break;
    case kKeyF2:
      if (d.REZIM == 21 || d.REZIM == 6 || d.REZIM == 13) ResetAxis(c);
      break;
    case kKeyF3:
      if (d.REZIM == 13 || (c->r.d6.ZPUVR == 1 && (d.UVRATE & (kUvrLeftDwell | kUvrRightDwell))))
        ToggleSet(c);
      break;
    default: break;
  }
}

void SetupKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  const uint8_t p = d.PROGRAM;
  if (key == kKeyF4) {
    FlipAxis(c);
    return;
  }
  if (key == kKeyF3) {
    if (p == kSetupParameters && d.PARAMETR == 0) {
      if (!(d.TLAC & kTlacSet)) {
        c->dialled = 0;
        d.TLAC |= kTlacSet;  // "Enter password: "
      } else {
        d.TLAC &= static_cast<uint8_t>(~kTlacSet);
        if (c->dialled == c->password)
          d.PARAMETR = 1;  // into the machine parameters
        else
          Flash(c, kWarnWrongPassword);
      }
    } else if (p == kSetupParameters) {
      if (kMachineParams[d.PARAMETR].kind != PKind::None) ToggleSet(c);
    } else if (p == 21 || p == 23 || p == 30) {
      const bool ending = d.TLAC & kTlacSet;
      ToggleSet(c);
      if (ending && p == 21) d.PARAMETR ^= 0x01;  // SD done: the speed SP next, and back
    }
    ShowSetup(c);
    return;
  }
  if (key != kKeyF2) return;
  if (p == 16) {
    EnterMode(c, 11);  // "ADJ DIA"
    d.PROGRAM = p;
  } else if (p == 31) {
    EnterMode(c, 5);  // "SET UP"
    d.PROGRAM = p;
  } else if (p == 30) {
    c->cosValue = 10000;  // "SET 1.0"
  } else if (p == 23) {
    c->wheelWidth = 0;
  } else if (p == kSetupParameters && d.PARAMETR != 0) {
    ResetMachineParam(c, d.PARAMETR);
  }
  if (d.REZIM == 3) ShowSetup(c);
}

void ModeKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  const uint8_t m = d.REZIM;
  if (m == 4 || m == 10) {
    TouchInKey(c, key);
  } else if (IsParameterView(m)) {
    ParameterViewKey(c, key);
  } else if (IsRunningView(m)) {
    RunningViewKey(c, key);
  } else if (m == 0) {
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
  } else if (m == 1) {
    if (key == kKeyF1 && !c->cycle.running) StartCycle(c, 1);  // "GO TO DIA"
    if (key == kKeyF2) {
      if (d.TLAC & kTlacZ)
        Put3(d.ZOSA, 0);
      else
        Put3(d.XOSA, 0);  // "RES DIA": here is the dressing position
    }
    if (key == kKeyF3 && !c->cycle.running) {
      if (d.VAR[2] == 0)
        EnterMode(c, 38);  // linear: the dressing data
      else
        ToggleSet(c);
    }
    if (key == kKeyF4) FlipAxis(c);
  } else if (m == 3) {
    SetupKey(c, key);
  } else if (m == 5 || m == 11) {
    if (key == kKeyF2) c->countMs = 0;  // "RES"
  } else if (m == 29) {
    if (key == kKeyF2 && c->goView != 0) {  // "GO"
      const uint8_t view = c->goView;
      EnterMode(c, view);
      StartCycle(c, view);
    }
  } else if (m == 30) {
    if (key == kKeyF1) StartMove(c, WspX(c), WspZ(c), MoveThen::Nothing);  // "WSP"
    if (key == kKeyF2) Put3(d.XOSA, 0);                                    // "RES"
    if (key == kKeyF3) c->touchMs = 1;                                     // "SET": measure
  } else if (m == 12 && (key == kKeyF2 || (key == kKeyF1 && d.ERROD == kWarnChangedWheel))) {
    d.ERROD = 0;  // a prompt a scenario put up: answered
    EnterRole(c);
  } else if (key == kKeyF4) {
    FlipAxis(c);
  }
}

// [SECTION] Hand wheel -----------------------------------------------------------

void AxisWheel(SimController* c, int detents, bool engaged) {
  data3& d = S(c);
  if (d.TLAC & kTlacZ) {
    if (engaged) d.TLAC |= kTlacMulZ;
    MoveZ(c, detents * 100 * (engaged ? 20 : 1), true);
  } else {
    if (engaged) d.TLAC |= kTlacMulX;
    MoveX(c, detents * 10 * (engaged ? 10 : 1), true);
  }
}

}  // namespace

// [SECTION] Public -------------------------------------------------------------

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
  ViewPair v;
  switch (program) {
    case kPgmA: v = {31, 6}; break;
    case kPgmP: v = {28, 21}; break;
    case kPgmKK: v = {15, 13}; break;
    case kPgmGroup: v = {14, 16}; break;
    default:
      if (program > 9 || !ViewsOfCode(eeprom[64 + program], &v)) return false;
  }
  *param = v.param;
  *run = v.run;
  return true;
}

bool IsRunningView(uint8_t m) {
  switch (m) {
    case 27:
    case 32:
    case 21:
    case 6:
    case 13:
    case 16:
    case 2:
    case 9:
    case 34: return true;
    default: return false;
  }
}

namespace {
int32_t simPassword = kDefaultPassword;
}  // namespace

void SetSimPassword(int32_t password) { simPassword = password; }

void ControllerInit(SimController* c) {
  *c = SimController{};
  c->password = simPassword;
  SimRecords& r = c->r;

  // Machine parameters.
  uint8_t* e = r.d2.EEPROM;
  const uint8_t bytes[][2] = {
      {0, 10},    {1, 10}, {2, 60},   {3, 0xFB}, {4, 2},   {5, 200}, {6, 20},   {7, 25}, {12, 55},
      {13, 0xFD}, {14, 1}, {15, 180}, {16, 20},  {17, 25}, {22, 1},  {23, 128}, {24, 0}, {25, 1},
      {26, 1},    {33, 1}, {34, 4},   {38, 0},   {41, 1},  {42, 2},  {49, 1},   {51, 2}, {53, 1}};
  for (const auto& b : bytes) e[b[0]] = b[1];
  Put3(e + 27, 300000);  // P20 minimum wheel diameter
  Put3(e + 30, 500000);  // P21 maximum
  Put3(e + 35, 2000);    // P24 infeed stroke
  std::memcpy(e + 64, kDefaultTypes, sizeof kDefaultTypes);

  // Program images.
  for (uint8_t n = 0; n < kProgramImages; ++n) {
    data1& p = c->programs[n];
    Put3(p.FV, 20000 + n * 1250);
    Put3(p.X0, 300);
    Put3(p.X1, 150);
    Put3(p.X2, 50);
    p.ORZ1 = p.ORZ2 = p.ORZ3 = p.OOT1 = p.OOT2 = p.OOT3 = 100;
    const uint8_t code = n <= 9 ? kDefaultTypes[n] : 0;
    if (code == 9 || code == 19) {  // longitudinal: increments and spark-out passes
      Put2(p.F1, 40);
      Put2(p.F2, 20);
      Put2(p.F3, 10);
      Put2(p.F4, 300);
      p.T1 = 2;
      p.T2 = 2;
      p.T3 = 3;
    } else {  // plunge: feed rates and dwells
      Put2(p.F1, 200);
      Put2(p.F2, 100);
      Put2(p.F3, 50);
      p.T1 = 4;
      p.T2 = 4;
      p.T3 = 8;
      Put3(p.LUNP2, 500);
    }
    if (code == 65) Put3(p.X3, 20);
  }
  data1& a = c->programs[kPgmA];
  std::memset(&a, 0, sizeof a);
  Put3(a.X0, 150);
  Put3(a.FV, 18000);
  a.F1[1] = 5;  // INCL
  a.F2[1] = 3;  // INCR
  a.T1 = 3;
  data1& p = c->programs[kPgmP];
  std::memset(&p, 0, sizeof p);
  Put3(p.X0, 200);
  Put3(p.FV, 16000);
  Put2(p.F1, 150);
  p.T1 = 10;
  data1& kk = c->programs[kPgmKK];
  std::memset(&kk, 0, sizeof kk);
  Put3(kk.X0, 150);
  kk.F3[1] = 10;  // INC
  kk.T1 = 2;
  Put3(kk.X1, 80000);   // PRUM
  Put3(kk.X2, 1500);    // E
  Put3(kk.X3, 120000);  // DIAPR
  Put3(&kk.UVR, 250);   // EXC, over UVR, AXIA and ORZ1
  r.d1 = c->programs[0];

  // Status.
  data3& d = r.d3;
  Put3(d.XOSX, 30000);
  Put3(d.XOSA, 300);  // at the work start position of program 0
  Put3(d.XABS, 5000);
  Put3(d.VABS, 5200);
  Put3(d.LKON, 100000);
  Put3(d.PKON, -100000);
  Put3(d.LUSTUL, 40000);
  Put3(d.PUSTUL, -40000);
  Put3(d.LUOROV, 60000);
  Put3(d.PUOROV, -20000);
  d.OVRD = 100;
  d.REZIM = 12;
  d.ERROD = kWarnPowerOff;
  d.TIMEUVL = 2;
  d.TIMEUVP = 1;
  c->shownCode = kWarnPowerOff;

  // Group and dressing data, configuration.
  const uint8_t steps[10] = {0, 7, 10, 9, 14, 14, 14, 14, 14, 14};
  std::memcpy(r.d4.THRDL, steps, sizeof steps);
  Put3(r.d4.B_POINT, 500);
  r.d4.SPEED_HRDL = 1;
  r.d5.ABI = 5;
  r.d5.KAUD = 20;
  r.d5.NXD = 3;
  r.d6.KOLEC = 1;
  r.d6.OSAZ = 2;
  r.d6.SERIAL = 1;
  r.d6.KOTOUC = 1;
  r.d6.ZPUVR = 1;

  c->power = SimPower::Prompt;
  ShowMessages(c);
}

void ControllerPanel(SimController* c, const PanelMsg& m) {
  c->lastMsg[0] = m.kind == PanelKind::State     ? kMsgState
                  : m.kind == PanelKind::KeyDown ? kMsgKeyDown
                                                 : kMsgKeyUp;
  c->lastMsg[1] = m.value;
  if (m.kind == PanelKind::State ? (m.value & 7) == 0 : m.value > 3) return;
  if (m.kind == PanelKind::State) {
    c->held[kKeyF1] = m.value & kStateF1;
    c->held[kKeyF2] = m.value & kStateF2;
    c->held[kKeyF3] = m.value & kStateF3;
    c->held[kKeyF4] = m.value & kStateF4;
    const uint8_t pos = StatePosition(m.value);
    if (pos != c->prep) {
      c->prep = pos;
      OnSwitch(c);
    }
  } else if (m.kind == PanelKind::KeyUp) {
    c->held[m.value] = false;
  } else {
    c->held[m.value] = true;
    if (c->power == SimPower::Prompt) {
      if (m.value == kKeyF2) {  // "GO"
        c->power = EE(c)[51] == 2 ? SimPower::WheelQuery : SimPower::Ready;
        if (c->power == SimPower::Ready) EnterRole(c);
      }
    } else if (c->power == SimPower::WheelQuery) {
      if (m.value == kKeyF1 || m.value == kKeyF2) {  // "ANO" / "NE"
        c->power = SimPower::Ready;
        EnterRole(c);
      }
    } else {
      ModeKey(c, m.value);
    }
  }
  ShowMessages(c);
}

void ControllerWheel(SimController* c, int detents) {
  if (detents == 0 || c->power != SimPower::Ready) return;
  c->burst = c->clockMs - c->lastWheelMs <= kWheelBurstMs && c->burst > 0
                 ? c->burst + std::abs(detents)
                 : std::abs(detents);
  c->lastWheelMs = c->clockMs;
  const bool engaged = c->burst >= kWheelBurst;
  data3& d = S(c);
  const uint8_t m = d.REZIM;
  if (c->cycle.running) {
    d.OVRD = static_cast<uint8_t>(Bounded(c, int64_t{d.OVRD} + 5 * detents, 0, 120));
  } else if (IsParameterView(m) && RowsOf(m).n > 0) {
    const Rows rows = RowsOf(m);
    const int sel = SelectedRow(c, rows);
    if ((d.TLAC & kTlacSet) && sel >= 0) {
      const EditRow& row = rows.row[sel];
      if (engaged && row.mult) d.TLAC |= kTlacMulX;
      ChangeRow(c, row, detents, engaged && row.mult ? row.mult : 1);
    } else {
      const int to = std::clamp(sel < 0 ? 0 : sel + detents, 0, rows.n - 1);
      SelectRow(c, rows.row[to]);
      d.TLAC &= static_cast<uint8_t>(~kTlacSet);
    }
  } else if (m == 3) {
    if (engaged) d.TLAC |= kTlacMulX;
    SetupWheel(c, detents, engaged ? 10 : 1);
  } else if (m == 0 && (d.TLAC & kTlacSet)) {
    if (engaged) d.TLAC |= kTlacMulX;
    const int32_t delta = detents * 10 * (engaged ? 100 : 1);
    uint8_t* ref = (d.TLAC & kTlacVabs) ? d.VABS : d.XABS;
    Put3(ref, Get3(ref) - delta);  // the difference read-out grows with the wheel
  } else if (IsRunningView(m) && (d.TLAC & kTlacSet)) {
    if (m == 13) {
      const EditRow inc = kRowsKK[0];
      ChangeRow(c, inc, detents, 1);
    } else if (d.UVRATE & (kUvrLeftDwell | kUvrRightDwell)) {
      uint8_t* t = (d.UVRATE & kUvrLeftDwell) ? &d.TIMEUVL : &d.TIMEUVP;
      *t = static_cast<uint8_t>(Bounded(c, int64_t{*t} + detents, 0, 99));
    } else {
      Put3(c->r.d1.OFFS, Bounded(c, int64_t{Get3(c->r.d1.OFFS)} + detents, -999, 999));
    }
  } else if (m == 0 || m == 1 || m == 4 || m == 10 || m == 30 || IsRunningView(m)) {
    AxisWheel(c, detents, engaged);
  }
  ShowMessages(c);
}

void ControllerStep(SimController* c, uint32_t ms) {
  const int32_t t = static_cast<int32_t>(ms);
  c->clockMs += ms;
  if (c->transientMs > 0) c->transientMs -= t;
  data3& d = S(c);
  if (c->burst > 0 && c->clockMs - c->lastWheelMs > kWheelIdleMs) {
    c->burst = 0;
    d.TLAC &= static_cast<uint8_t>(~(kTlacMulX | kTlacMulZ));
  }
  if (c->power == SimPower::Ready) {
    StepMove(c, t);
    StepCycle(c, t);
    if ((d.REZIM == 4 || d.REZIM == 10) && d.TCH_STAV == 2) {
      c->touchMs += t;
      if (c->touchMs >= kTouchMs) d.TCH_STAV = 3;  // touched: R94 is learning
    }
    if (d.REZIM == 30 && c->touchMs > 0) {
      c->touchMs += t;
      if (c->touchMs >= kLaserMs) c->touchMs = 0;
    }
    if (d.REZIM == 5 || d.REZIM == 11) {
      c->countMs += t;
      const int32_t count = std::min<int32_t>(15, c->countMs / kCountStepMs);
      d.VAR[2] = static_cast<uint8_t>(count << 4);
      if (c->countMs >= 16 * kCountStepMs) {
        const uint8_t program = d.PROGRAM;
        EnterMode(c, 3);
        PickSetupEntry(c, program);
      }
    }
  }
  ShowMessages(c);
}
