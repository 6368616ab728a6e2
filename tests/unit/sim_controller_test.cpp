// The simulated controller's reactions: switch positions to modes, program
// types to views, the keys of each screen, the hand wheel, and the cycles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "sim/controller.h"
#include "sim/session.h"
#include "unit/sim_util.h"

namespace {

int32_t Read3(const uint8_t* p) { return ldt(p); }

// n single detents, slow enough that no multiplier engages.
void WheelSlow(SimController* c, int n) {
  for (int i = 0; i < std::abs(n); ++i) {
    ControllerWheel(c, n > 0 ? 1 : -1);
    Advance(c, 200);
  }
}

// Picks a set-up menu entry (a program number, or A/P/K/K/group) with the wheel.
void SelectProgram(SimController* c, uint8_t program) {
  Switch(c, 4);
  ASSERT_EQ(c->r.d3.REZIM, 3);
  for (int guard = 0; guard < 40 && c->r.d3.PROGRAM != program; ++guard)
    WheelSlow(c, c->r.d3.PROGRAM < program ? 1 : -1);
  ASSERT_EQ(c->r.d3.PROGRAM, program);
}

struct PositionCase {
  uint8_t position;
  uint8_t hdapt, htpad;  // modes with P19 non-zero and zero
};

TEST(SimController, SwitchPositionsChooseTheModes) {
  const PositionCase cases[] = {{0, 0, 0}, {1, 1, 3},   {2, 27, 26}, {3, 26, 27},
                                {4, 3, 1}, {5, 22, 22}, {6, 30, 30}};
  for (uint8_t p19 : {1, 0}) {
    SimController c;
    ReadyController(&c);
    c.r.d2.EEPROM[26] = p19;
    for (const auto& k : cases) {
      Switch(&c, k.position);
      EXPECT_EQ(c.r.d3.REZIM, p19 ? k.hdapt : k.htpad)
          << "position " << int{k.position} << " P19=" << int{p19};
    }
  }
}

struct ProgramCase {
  uint8_t program;  // set-up menu entry
  uint8_t param, run;
};

TEST(SimController, ProgramTypesChooseTheViews) {
  const ProgramCase cases[] = {
      {0, 26, 27}, {1, 33, 32}, {2, 4, 2},    {3, 10, 9},   {4, 26, 27},  {5, 4, 2},
      {6, 35, 34}, {10, 31, 6}, {11, 28, 21}, {12, 15, 13}, {13, 14, 16},
  };
  for (const auto& k : cases) {
    SimController c;
    ReadyController(&c);
    SelectProgram(&c, k.program);
    Switch(&c, 3);
    EXPECT_EQ(c.r.d3.REZIM, k.param) << "program " << int{k.program};
    Switch(&c, 2);
    EXPECT_EQ(c.r.d3.REZIM, k.run) << "program " << int{k.program};
  }
}

TEST(SimController, ProgramWithoutTypeAsksForOne) {
  SimController c;
  ReadyController(&c);
  c.r.d2.EEPROM[64 + 7] = 0;
  SelectProgram(&c, 7);
  Advance(&c, 10);
  EXPECT_EQ(c.r.d3.ERROD, 109);  // "No program", in the set-up too
  Switch(&c, 2);
  Advance(&c, 10);
  EXPECT_EQ(c.r.d3.REZIM, 29);
  EXPECT_EQ(c.r.d3.ERROD, 109);
  Key(&c, kKeyF2);  // GO has nothing to start
  EXPECT_EQ(c.r.d3.REZIM, 29);
}

TEST(SimController, PowerOnPromptsAnsweredWithGo) {
  SimController c;
  ControllerInit(&c);
  EXPECT_EQ(c.r.d3.REZIM, 12);
  EXPECT_EQ(c.r.d3.ERROD, 100);
  Switch(&c, 3);  // the prompts stay while the switch moves
  Key(&c, kKeyF1);
  EXPECT_EQ(c.r.d3.REZIM, 12);
  EXPECT_EQ(c.r.d3.ERROD, 100);
  Key(&c, kKeyF2);  // GO
  EXPECT_EQ(c.r.d3.REZIM, 12);
  EXPECT_EQ(c.r.d3.ERROD, 115);  // machine parameter P35 = 2: changed wheel?
  Key(&c, kKeyF2);               // NE
  EXPECT_EQ(c.r.d3.ERROD, 0);
  EXPECT_EQ(c.r.d3.REZIM, 26);  // the switch's position 3

  SimController d;
  ControllerInit(&d);
  d.r.d2.EEPROM[51] = 0;
  Key(&d, kKeyF2);
  EXPECT_EQ(d.r.d3.REZIM, 0);
  EXPECT_EQ(d.r.d3.ERROD, 0);
}

TEST(SimController, ParameterViewKeys) {
  SimController c;
  ReadyController(&c, 3);
  data3& d = c.r.d3;
  ASSERT_EQ(d.REZIM, 26);
  EXPECT_EQ(d.PARAMETR, 1);  // FV
  Key(&c, kKeyF3);
  EXPECT_EQ(d.TLAC & 0x01, 0x01);  // SET
  Key(&c, kKeyF3);
  EXPECT_EQ(d.TLAC & 0x01, 0);
  Key(&c, kKeyF4);
  EXPECT_EQ(d.TLAC & 0x08, 0x08);  // X/Z
  Key(&c, kKeyF4);
  EXPECT_EQ(d.TLAC & 0x08, 0);

  // The wheel walks the rows, passing over the indices without a row.
  WheelSlow(&c, 4);
  EXPECT_EQ(d.PARAMETR, 6);  // F1, past index 5
  Key(&c, kKeyF2);           // RES
  EXPECT_EQ(ldd(c.r.d1.F1), 0);
  WheelSlow(&c, 6);
  EXPECT_EQ(d.PARAMETR, 16);  // Oz1, past 9 and 13..15
  Key(&c, kKeyF3);
  WheelSlow(&c, -30);
  EXPECT_EQ(c.r.d1.ORZ1, 70);
  Key(&c, kKeyF2);  // "100%"
  EXPECT_EQ(c.r.d1.ORZ1, 100);

  // FV has no reset.
  Key(&c, kKeyF3);
  WheelSlow(&c, -20);
  EXPECT_EQ(d.PARAMETR, 1);
  const int32_t fv = Read3(c.r.d1.FV);
  Key(&c, kKeyF2);
  EXPECT_EQ(Read3(c.r.d1.FV), fv);
}

TEST(SimController, ValuePastItsLimitGivesErrorFiftyForAWhile) {
  SimController c;
  ReadyController(&c, 3);
  WheelSlow(&c, 7);
  ASSERT_EQ(c.r.d3.PARAMETR, 10);  // T1 = 4
  Key(&c, kKeyF3);
  WheelSlow(&c, -6);
  EXPECT_EQ(c.r.d1.T1, 0);
  EXPECT_EQ(c.r.d3.ERROD, 50);
  Advance(&c, 3000);
  EXPECT_EQ(c.r.d3.ERROD, 0);
}

TEST(SimController, QuickWheelEngagesTheMultiplier) {
  SimController c;
  ReadyController(&c, 0);
  const int32_t x = Read3(c.r.d3.XOSA);
  ControllerWheel(&c, 1);
  Advance(&c, 50);
  ControllerWheel(&c, 1);
  Advance(&c, 50);
  EXPECT_EQ(c.r.d3.TLAC & 0x10, 0);
  ControllerWheel(&c, 1);  // the third detent in a burst: 10x
  EXPECT_EQ(c.r.d3.TLAC & 0x10, 0x10);
  EXPECT_EQ(Read3(c.r.d3.XOSA), x + 10 + 10 + 100);
  Advance(&c, 1100);
  EXPECT_EQ(c.r.d3.TLAC & 0x10, 0);
}

TEST(SimController, ManualModeAxesAndTheirEnds) {
  SimController c;
  ReadyController(&c, 0);
  data3& d = c.r.d3;
  const int32_t x = Read3(d.XOSA), z = Read3(d.ZOSA);
  WheelSlow(&c, 1);
  EXPECT_EQ(Read3(d.XOSA), x + 10);
  Key(&c, kKeyF4);
  WheelSlow(&c, -2);
  EXPECT_EQ(Read3(d.ZOSA), z - 200);
  EXPECT_EQ(Read3(d.XOSA), x + 10);

  // The table stops at its left end with error 22.
  const uint8_t left[3] = {d.LKON[0], d.LKON[1], d.LKON[2]};
  std::copy(left, left + 3, d.ZOSX);
  ControllerWheel(&c, 1);
  EXPECT_EQ(Read3(d.ZOSX), Read3(d.LKON));
  EXPECT_EQ(d.ERROD, 22);

  // X stops at the front end of the ball screw with error 2.
  Key(&c, kKeyF4);
  Advance(&c, 3000);
  d.XOSX[0] = d.XOSX[1] = 0;
  d.XOSX[2] = 5;
  ControllerWheel(&c, -1);
  EXPECT_EQ(Read3(d.XOSX), 0);
  EXPECT_EQ(d.ERROD, 2);

  // RES zeroes the selected read-out; GO TO 0 drives X there.
  Advance(&c, 3000);
  WheelSlow(&c, 50);
  Key(&c, kKeyF1);
  Advance(&c, 600);
  EXPECT_EQ(d.BITY & 1, 1);  // attention: the axis moves
  Advance(&c, 1000);
  EXPECT_EQ(Read3(d.XOSA), 0);
  EXPECT_EQ(d.BITY & 1, 0);
  WheelSlow(&c, 5);
  Key(&c, kKeyF2);
  EXPECT_EQ(Read3(d.XOSA), 0);

  // SET: the wheel changes the difference read-out.
  const int32_t a = Read3(d.XOSX) - Read3(d.XABS);
  Key(&c, kKeyF3);
  EXPECT_EQ(d.TLAC & 1, 1);
  WheelSlow(&c, 3);
  EXPECT_EQ(Read3(d.XOSX) - Read3(d.XABS), a + 30);
}

// Plays a cycle from the running view: GO TO WSP, GO, until it ends. Returns
// the AUT_STAV values in the order they came.
std::vector<uint8_t> PlayCycle(SimController* c, uint32_t limit_ms, bool* ended) {
  Key(c, kKeyF1);
  Advance(c, 1500);
  EXPECT_EQ(c->r.d3.REZIM, 29);
  Key(c, kKeyF2);
  std::vector<uint8_t> phases;
  *ended = false;
  for (uint32_t t = 0; t < limit_ms; t += 10) {
    const uint8_t a = c->r.d3.AUT_STAV;
    if (phases.empty() || phases.back() != a) phases.push_back(a);
    if (a == 0 && !c->cycle.running) {
      *ended = true;
      break;
    }
    ControllerStep(c, 10);
  }
  return phases;
}

TEST(SimController, PlungeCycleStepsThroughItsPhases) {
  SimController c;
  ReadyController(&c, 2);
  ASSERT_EQ(c.r.d3.REZIM, 27);
  Advance(&c, 10);
  EXPECT_EQ(c.r.d3.ERROD, 0);  // at the work start position
  std::vector<uint8_t> counts;
  Key(&c, kKeyF1);
  EXPECT_EQ(c.r.d3.REZIM, 29);
  Key(&c, kKeyF2);
  EXPECT_EQ(c.r.d3.REZIM, 27);
  std::vector<uint8_t> phases;
  int32_t lowest = Read3(c.r.d3.XOSA);
  for (int t = 0; t < 30000; t += 10) {
    const data3& d = c.r.d3;
    if (phases.empty() || phases.back() != d.AUT_STAV) phases.push_back(d.AUT_STAV);
    if (d.AUT_STAV == 3 && (counts.empty() || counts.back() != d.TCH_STAV))
      counts.push_back(d.TCH_STAV);
    lowest = std::min(lowest, Read3(d.XOSA));
    if (!c.cycle.running) break;
    ControllerStep(&c, 10);
  }
  EXPECT_EQ(phases, (std::vector<uint8_t>{2, 3, 4, 6, 7, 8, 10, 12, 13, 14, 0}));
  EXPECT_EQ(counts, (std::vector<uint8_t>{4, 3, 2, 1}));  // T1 = 4, counted down
  EXPECT_EQ(lowest, 0);                                   // X ground down to zero
  EXPECT_EQ(Read3(c.r.d3.XOSA), Read3(c.r.d1.X0));        // and back
  EXPECT_EQ(c.r.d3.TLAC & 0x80, 0x80);                    // the offset may be set now
}

TEST(SimController, LongitudinalCycleStrokesBetweenTheReversalPoints) {
  SimController c;
  ReadyController(&c);
  SelectProgram(&c, 1);
  Switch(&c, 2);
  ASSERT_EQ(c.r.d3.REZIM, 32);
  Key(&c, kKeyF1);
  Key(&c, kKeyF2);
  std::set<uint8_t> phases;
  int32_t zmin = 0, zmax = 0, xmin = 1 << 20;
  for (int t = 0; t < 60000 && c.cycle.running; t += 10) {
    phases.insert(c.r.d3.AUT_STAV);
    zmin = std::min(zmin, Read3(c.r.d3.ZOSX));
    zmax = std::max(zmax, Read3(c.r.d3.ZOSX));
    xmin = std::min(xmin, Read3(c.r.d3.XOSA));
    ControllerStep(&c, 10);
  }
  EXPECT_FALSE(c.cycle.running);
  for (uint8_t a : {3, 4, 5, 7, 6, 20, 21, 23, 22, 9, 10, 11, 13, 15})
    EXPECT_EQ(phases.count(a), 1u) << "phase " << int{a};
  EXPECT_EQ(zmax, Read3(c.r.d3.LUSTUL));
  EXPECT_EQ(zmin, Read3(c.r.d3.PUSTUL));
  EXPECT_EQ(xmin, 0);
}

TEST(SimController, EveryCycleEnds) {
  for (uint8_t program : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13}) {
    for (bool noInfeed : {false, true}) {
      SimController c;
      ReadyController(&c);
      SelectProgram(&c, program);
      if (noInfeed) {  // increments reset: the strokes must still end
        std::fill(c.r.d1.F1, c.r.d1.F1 + 8, 0);
      }
      Switch(&c, 2);
      bool ended = false;
      PlayCycle(&c, 120000, &ended);
      EXPECT_TRUE(ended) << "program " << int{program} << (noInfeed ? " without infeed" : "");
    }
  }
}

TEST(SimController, SwitchingDuringACycleStopsItWithErrorOne) {
  SimController c;
  ReadyController(&c, 2);
  Key(&c, kKeyF1);
  Key(&c, kKeyF2);
  Advance(&c, 2000);
  ASSERT_TRUE(c.cycle.running);
  Switch(&c, 0);
  EXPECT_FALSE(c.cycle.running);
  EXPECT_EQ(c.r.d3.REZIM, 0);
  EXPECT_EQ(c.r.d3.AUT_STAV, 0);
  EXPECT_EQ(c.r.d3.ERROD, 1);
  Advance(&c, 3000);
  EXPECT_EQ(c.r.d3.ERROD, 0);
}

TEST(SimController, AwayFromTheWorkStartGoToGoesThereFirst) {
  SimController c;
  ReadyController(&c, 0);
  WheelSlow(&c, 5);
  Switch(&c, 2);
  Advance(&c, 10);
  EXPECT_EQ(c.r.d3.ERROD, 106);  // "Out of WSP"
  Key(&c, kKeyF1);
  Advance(&c, 600);
  EXPECT_EQ(c.r.d3.REZIM, 27);
  EXPECT_EQ(c.r.d3.ERROD, 0);
  Advance(&c, 700);
  EXPECT_EQ(c.r.d3.REZIM, 29);
  EXPECT_EQ(Read3(c.r.d3.XOSA), Read3(c.r.d1.X0));
}

TEST(SimController, OffsetAfterTheCycle) {
  SimController c;
  ReadyController(&c, 2);
  bool ended = false;
  PlayCycle(&c, 30000, &ended);
  ASSERT_TRUE(ended);
  ASSERT_EQ(c.r.d3.TLAC & 0x80, 0x80);
  Key(&c, kKeyF1);  // "SET OFFS"
  EXPECT_EQ(c.r.d3.TLAC & 0x01, 0x01);
  WheelSlow(&c, -4);
  EXPECT_EQ(Read3(c.r.d1.OFFS), -4);
  Key(&c, kKeyF1);  // done: F1 is GO TO WSP again
  EXPECT_EQ(c.r.d3.TLAC & 0x81, 0);
}

TEST(SimController, WheelChangesOverrideDuringACycle) {
  SimController c;
  ReadyController(&c, 2);
  Key(&c, kKeyF1);
  Key(&c, kKeyF2);
  WheelSlow(&c, -2);
  EXPECT_EQ(c.r.d3.OVRD, 90);
}

TEST(SimController, DressingRunShowsItsWarning) {
  SimController c;
  ReadyController(&c, 1);
  ASSERT_EQ(c.r.d3.REZIM, 1);
  EXPECT_EQ(c.r.d3.VAR[2], 0);  // linear dressing
  Key(&c, kKeyF1);              // GO TO DIA
  Advance(&c, 1000);
  EXPECT_EQ(c.r.d3.ERROD, 125);
  Advance(&c, 20000);
  EXPECT_FALSE(c.cycle.running);
  EXPECT_EQ(c.r.d3.ERROD, 0);
  Key(&c, kKeyF3);  // the dressing data
  EXPECT_EQ(c.r.d3.REZIM, 38);
  WheelSlow(&c, 2);
  EXPECT_EQ(c.r.d3.PARAMETR, 2);  // NXD
  Key(&c, kKeyF1);
  EXPECT_EQ(c.r.d3.REZIM, 1);
}

TEST(SimController, TouchInStepsFollowF2) {
  SimController c;
  ReadyController(&c);
  SelectProgram(&c, 2);
  Switch(&c, 3);
  data3& d = c.r.d3;
  ASSERT_EQ(d.REZIM, 4);
  EXPECT_EQ(d.TCH_STAV, 0);
  Key(&c, kKeyF2);  // Start
  EXPECT_EQ(d.TCH_STAV, 1);
  Advance(&c, 1300);
  EXPECT_EQ(d.TCH_STAV, 2);
  Advance(&c, 500);
  EXPECT_EQ(d.TCH_STAV, 3);  // learning
  Key(&c, kKeyF2);           // RES X
  EXPECT_EQ(Read3(d.XOSA), 0);
  EXPECT_EQ(d.TCH_STAV, 4);
  Key(&c, kKeyF2);  // End
  EXPECT_EQ(d.TCH_STAV, 0);
}

TEST(SimController, PasswordIsASetting) {
  SetSimPassword(5);
  SimController c;
  ReadyController(&c, 4);
  SetSimPassword(kDefaultPassword);
  data3& d = c.r.d3;
  WheelSlow(&c, 25);
  ASSERT_EQ(d.PROGRAM, 32);
  Key(&c, kKeyF3);
  WheelSlow(&c, 5);
  Key(&c, kKeyF3);
  EXPECT_NE(d.ERROD, 113);
  EXPECT_EQ(d.PARAMETR, 1);  // P1: the set password opened the list
}

TEST(SimController, PasswordOpensTheMachineParameters) {
  SimController c;
  ReadyController(&c, 4);
  data3& d = c.r.d3;
  WheelSlow(&c, 25);
  ASSERT_EQ(d.PROGRAM, 32);
  Key(&c, kKeyF3);
  WheelSlow(&c, 5);
  EXPECT_EQ(ldt(d.VAR), 5);
  Key(&c, kKeyF3);
  EXPECT_EQ(d.ERROD, 113);  // wrong password
  EXPECT_EQ(d.PARAMETR, 0);

  Key(&c, kKeyF3);
  for (int i = 0; i < 3; ++i) {  // a burst of three detents: 10x, so 90, then 4
    ControllerWheel(&c, 3);
    Advance(&c, 1200);
  }
  WheelSlow(&c, 4);
  EXPECT_EQ(ldt(d.VAR), kDefaultPassword);
  Key(&c, kKeyF3);
  EXPECT_EQ(d.PARAMETR, 1);  // P1
  EXPECT_EQ(d.TLAC & 1, 0);

  // P48: program 0 becomes longitudinal.
  WheelSlow(&c, 47);
  ASSERT_EQ(d.PARAMETR, 48);
  Key(&c, kKeyF3);
  WheelSlow(&c, 1);
  EXPECT_EQ(c.r.d2.EEPROM[64], 9);
  Key(&c, kKeyF3);

  // P19 turned to 0: the switch reads HTPAD, set-up is position 1.
  WheelSlow(&c, -29);
  ASSERT_EQ(d.PARAMETR, 19);
  Key(&c, kKeyF3);
  WheelSlow(&c, -1);
  EXPECT_EQ(c.r.d2.EEPROM[26], 0);
  Key(&c, kKeyF3);
  Switch(&c, 0);
  Switch(&c, 1);
  EXPECT_EQ(d.REZIM, 3);
  WheelSlow(&c, -13);  // walking the menu passed over the group; back to program 0
  ASSERT_EQ(d.PROGRAM, 0);
  Switch(&c, 3);
  EXPECT_EQ(d.REZIM, 32);  // program 0's running view, now longitudinal
}

// A scenario may write any number into PARAMETR; past P59 there is no
// parameter to set or reset (and nothing is read past the list).
TEST(SimController, MachineParameterPastTheListIsNone) {
  SimController c;
  ReadyController(&c, 4);
  data3& d = c.r.d3;
  WheelSlow(&c, 25);
  ASSERT_EQ(d.PROGRAM, 32);
  for (const uint8_t number : {60, 128, 255}) {
    d.PARAMETR = number;
    const data2 before = c.r.d2;
    Key(&c, kKeyF3);
    EXPECT_EQ(d.TLAC & 1, 0) << "P" << int{number};
    Key(&c, kKeyF2);
    EXPECT_EQ(std::memcmp(&before, &c.r.d2, sizeof before), 0) << "P" << int{number};
    EXPECT_EQ(d.PARAMETR, number);
  }
}

TEST(SimController, SetupCountsReturnToTheMenu) {
  SimController c;
  ReadyController(&c, 4);
  data3& d = c.r.d3;
  WheelSlow(&c, 15);
  ASSERT_EQ(d.PROGRAM, 16);  // Linear dressing
  Key(&c, kKeyF2);           // ADJ DIA
  EXPECT_EQ(d.REZIM, 11);
  Advance(&c, 1000);
  EXPECT_EQ(d.VAR[2] >> 4, 5);
  Key(&c, kKeyF2);  // RES
  Advance(&c, 10);
  EXPECT_EQ(d.VAR[2] >> 4, 0);
  Advance(&c, 3500);
  EXPECT_EQ(d.REZIM, 3);
  EXPECT_EQ(d.PROGRAM, 16);
}

}  // namespace

namespace {

// Whatever the terminal sends and the wheel does, in any order and timing:
// the model stays in modes it knows, keeps its selections on rows, and its
// frames stay well formed (and the sanitizers see no fault).
TEST(SimController, AnyInputKeepsTheModelSound) {
  const std::set<uint8_t> modes = {0,  1,  2,  3,  4,  5,  6,  9,  10, 11, 12, 13, 14, 15,
                                   16, 21, 22, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38};
  uint32_t seed = 2024;
  auto rnd = [&](uint32_t n) { return ((seed = seed * 1664525 + 1013904223) >> 16) % n; };
  SimSession s;
  SessionInit(&s, SimMode::Auto);
  for (int i = 0; i < 60000; ++i) {
    std::vector<uint8_t> bytes;
    switch (rnd(8)) {
      case 0: bytes = {0x0F, static_cast<uint8_t>((1 + rnd(7)) | (rnd(16) << 4))}; break;
      case 1:
      case 2:
      case 3:
        bytes = {static_cast<uint8_t>(rnd(2) ? 'l' : 'L'), static_cast<uint8_t>(rnd(4))};
        break;
      case 4: bytes = {static_cast<uint8_t>(rnd(256))}; break;
      case 5: SessionWheel(&s, static_cast<int>(rnd(11)) - 5); break;
      default: SessionStep(&s, rnd(300)); break;
    }
    SessionReceive(&s, bytes.data(), bytes.size());
    const data3& d = s.ctl.r.d3;
    ASSERT_EQ(modes.count(d.REZIM), 1u) << "mode " << int{d.REZIM} << " at event " << i;
    ASSERT_LE(d.PROGRAM, 32) << i;
    if (s.out.size() > 100000) {
      const auto frames = SplitFrames(s.out);
      ASSERT_FALSE(frames.empty());
      s.out.clear();
    }
  }
}

}  // namespace
