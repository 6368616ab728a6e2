// The simulated controller's entries: power-on, the terminal's panel
// messages, the hand wheel and time. What each mode does is in the mode
// table (modes.cpp); model.h lists the parts.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sim/model.h"

namespace {

constexpr int32_t kWheelBurstMs = 150;  // detents closer than this add up
constexpr int32_t kWheelIdleMs = 1000;  // multiplier off after this
constexpr int kWheelBurst = 3;          // detents in a burst that engage the multiplier

// Program types of programs 0..9 at power-on (machine parameters P48..P57).
const uint8_t kDefaultTypes[10] = {4, 9, 18, 19, 36, 50, 65, 4, 9, 4};

int32_t simPassword = kDefaultPassword;

// A key the power-on prompts do not take goes to the mode.
void ModeKey(SimController* c, uint8_t key) {
  const ModeDef& m = ModeOf(S(c).REZIM);
  if (m.key)
    m.key(c, key);
  else if (key == kKeyF4)
    FlipAxis(c);
}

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
  if (c->cycle.running) {
    d.OVRD = static_cast<uint8_t>(Bounded(c, int64_t{d.OVRD} + 5 * detents, 0, 120));
  } else if (const ModeWheelFn wheel = ModeOf(d.REZIM).wheel) {
    wheel(c, detents, engaged);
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
    if (const ModeTimeFn time = ModeOf(d.REZIM).time) time(c, t);
  }
  ShowMessages(c);
}
