// The cycles: each running view's list of phases (feeds, dwells, table
// strokes, spark-out passes), played against the axes with the override,
// and the running views' keys and wheel.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sim/model.h"

namespace {

constexpr int32_t kDwellUnitMs = 250;  // one count of a dwell
constexpr int32_t kFeedMs = 1500;      // one feed phase at 100 % override
constexpr int32_t kReturnMs = 1000;
constexpr int32_t kReversalMs = 150;  // the infeed at a reversal point
constexpr int32_t kTableSpeed = 100;  // table, micrometres per ms at 100 %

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

void BeginPhase(SimController* c);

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

}  // namespace

// --- The cycles of the views -------------------------------------------------------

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

// "P": one feed and the spark-out in zero.
void BuildP(SimController* c, SimCycle* cy) {
  Add(cy, Feed(2, 0));
  Add(cy, Dwell(4, c->r.d1.T1));
  Add(cy, Timed(PhaseKind::Return, 13, kReturnMs));
}

// "A": increments at the ends, the target end marked steady.
void BuildA(SimController* c, SimCycle* cy) {
  const data1& d = c->r.d1;
  SimPhase s = Strokes({3, 3, 3, 3}, 0, std::abs(static_cast<int8_t>(d.F1[1])),
                       std::abs(static_cast<int8_t>(d.F2[1])));
  s.steadyMarks = true;
  Add(cy, s);
  Add(cy, Passes(4, d.T1));
  Add(cy, Timed(PhaseKind::Return, 13, kReturnMs));
}

// Concave/convex: the grinding increment at both ends.
void BuildKk(SimController* c, SimCycle* cy) {
  const data1& d = c->r.d1;
  const int32_t inc = std::abs(static_cast<int8_t>(d.F3[1]));
  Add(cy, Strokes({2, 2, 2, 2}, 0, inc, inc));
  Add(cy, Passes(4, d.T1));
  Add(cy, Timed(PhaseKind::Return, 13, kReturnMs));
}

// Group: each step its plunge, TCH_STAV the step number.
void BuildGroup(SimController* c, SimCycle* cy) {
  for (uint8_t s = 0; s < 10; ++s) {
    const uint8_t code = c->r.d4.THRDL[s];
    if (code == 14) break;  // "----" ends the group
    if (code <= 9) {
      Add(cy, Feed(2, 0, kFeedMs, s));
      Add(cy, Timed(PhaseKind::Pause, 12, 300, s));
      Add(cy, Timed(PhaseKind::Return, 13, 600, s));
    } else if (code == 10) {
      Add(cy, Timed(PhaseKind::Pause, 1, 500, s));  // "TP": the bypass
    }
  }
}

// Positions X0..X3 one after the other, TCH_STAV the position number.
void BuildPositions(SimController* c, SimCycle* cy) {
  const data1& d = c->r.d1;
  const uint8_t* pos[4] = {d.X0, d.X1, d.X2, d.X3};
  for (uint8_t k = 0; k < 4; ++k) {
    Add(cy, Feed(1, Get3(pos[k]), 1000, k));
    Add(cy, Timed(PhaseKind::Pause, 1, 400, k));
  }
  Add(cy, Timed(PhaseKind::Return, 13, kReturnMs));
}

// Dressing: to the dressing position, NXD passes with ABI infeed, back.
void BuildDressing(SimController* c, SimCycle* cy) {
  const data5& dr = c->r.d5;
  Add(cy, Feed(1, 1000, 800));
  SimPhase p = Passes(1, dr.NXD, dr.ABI);
  p.dressing = true;
  Add(cy, p);
  Add(cy, Timed(PhaseKind::Return, 1, kReturnMs));
}

// --- Running a cycle ---------------------------------------------------------------

void StartCycle(SimController* c, uint8_t view) {
  SimCycle& cy = c->cycle;
  cy = SimCycle{};
  cy.view = view;
  if (const CycleBuildFn build = ModeOf(view).cycle) build(c, &cy);
  cy.running = true;
  BeginPhase(c);
}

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
  } else if (ModeOf(cy.view).offsetKey && d.REZIM == cy.view) {
    d.TLAC |= kTlacOffs;  // the offset may be corrected now
  }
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

// --- The running views' keys and wheel ---------------------------------------------

void RunningViewKey(SimController* c, uint8_t key) {
  data3& d = S(c);
  if (key == kKeyF4) {
    FlipAxis(c);
    return;
  }
  if (c->cycle.running) return;
  const ModeDef& view = ModeOf(d.REZIM);
  switch (key) {
    case kKeyF1:
      if ((d.TLAC & kTlacOffs) && view.offsetKey) {
        if (d.TLAC & kTlacSet)
          d.TLAC &= static_cast<uint8_t>(~(kTlacSet | kTlacOffs));
        else
          d.TLAC |= kTlacSet;  // "SET OFFS": the wheel corrects the offset
      } else {
        StartMove(c, WspX(c), WspZ(c), MoveThen::AskGo);  // "GO TO WSP"
      }
      break;
    case kKeyF2:
      if (view.resetKey) ResetAxis(c);
      break;
    case kKeyF3:
      if (view.incrementKey ||
          (c->r.d6.ZPUVR == 1 && (d.UVRATE & (kUvrLeftDwell | kUvrRightDwell))))
        ToggleSet(c);
      break;
    default: break;
  }
}

// With SET on: the increment (K/K), a reversal point's dwell, or the offset;
// otherwise the selected axis.
void RunningViewWheel(SimController* c, int detents, bool engaged) {
  data3& d = S(c);
  if (!(d.TLAC & kTlacSet)) return AxisWheel(c, detents, engaged);
  if (ModeOf(d.REZIM).incrementKey) {
    ChangeKkIncrement(c, detents);
  } else if (d.UVRATE & (kUvrLeftDwell | kUvrRightDwell)) {
    uint8_t* t = (d.UVRATE & kUvrLeftDwell) ? &d.TIMEUVL : &d.TIMEUVP;
    *t = static_cast<uint8_t>(Bounded(c, int64_t{*t} + detents, 0, 99));
  } else {
    Put3(c->r.d1.OFFS, Bounded(c, int64_t{Get3(c->r.d1.OFFS)} + detents, -999, 999));
  }
}
