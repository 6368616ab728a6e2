// The axes: X (read-out and absolute position) and the table Z, their ends,
// the GO TO moves, the work start position, the hand wheel on an axis, and
// touch-in, where X goes in until it touches the work.
#include <algorithm>

#include "sim/model.h"

namespace {

constexpr int32_t kMoveMs = 1200;             // GO TO moves
constexpr int32_t kTouchMs = 400;             // touch-in: the touch, before learning
constexpr int32_t kXMin = 0, kXMax = 250000;  // absolute X travel (XOSX)

void Arrived(SimController* c, MoveThen then) {
  data3& d = S(c);
  switch (then) {
    case MoveThen::Nothing: break;
    case MoveThen::AskGo:
      c->goView = d.REZIM;
      EnterMode(c, kModePushGo);
      break;
    case MoveThen::TouchFound:
      d.TCH_STAV = 2;
      c->touchMs = 0;
      break;
  }
}

}  // namespace

int32_t XRead(SimController* c) { return Get3(S(c).XOSA); }
int32_t ZPos(SimController* c) { return Get3(S(c).ZOSX); }

// Past the ends of the ball screw X stops there with error 2 or 3.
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

// Past its ends the table stops there with error 22 or 23.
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
      if (d.REZIM == kModeTouchLongParams) d.TLAC &= static_cast<uint8_t>(~kTlacZ);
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

void TouchInTime(SimController* c, int32_t ms) {
  data3& d = S(c);
  if (d.TCH_STAV != 2) return;
  c->touchMs += ms;
  if (c->touchMs >= kTouchMs) d.TCH_STAV = 3;  // touched: R94 is learning
}
