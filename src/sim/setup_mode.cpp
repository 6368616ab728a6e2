// Set-up mode: the menu the wheel walks, the values each entry sets, the
// password and the machine parameters behind it, and the two counts
// ("SETUP" and "ADJ DIA") that go back to the menu when they are done.
#include <algorithm>

#include "sim/model.h"

namespace {

// The set-up menu as the wheel walks it (DATA3.PROGRAM values in row order).
const uint8_t kSetupMenu[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                              11, 12, 13, 15, 16, 21, 22, 23, 30, 31, 32};
constexpr uint8_t kSetupParameters = 32;

// The program types a machine parameter P48..P57 offers.
const uint8_t kProgramCodes[] = {0, 4, 9, 18, 19, 36, 50, 65};

constexpr int32_t kCountStepMs = 200;  // modes 5 and 11

enum class PKind : uint8_t { None, U8, S8, Flag, Fix3, Range2, Type };

struct MachineParam {
  uint8_t offset;
  PKind kind;
};

// P1..P59 by number (entry 0 unused).
constexpr int kMachineParamCount = 60;
// clang-format off
const MachineParam kMachineParams[kMachineParamCount] = {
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

// The machine parameter with this number; P0 (none) for a number past the
// table, which a scenario may put in PARAMETR.
const MachineParam& ParamOf(uint8_t number) {
  return kMachineParams[number < kMachineParamCount ? number : 0];
}

void ChangeMachineParam(SimController* c, uint8_t number, int detents, int mult) {
  const MachineParam& p = ParamOf(number);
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
  const MachineParam& p = ParamOf(number);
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

// The program whose data1 image the records show.
void LoadImage(SimController* c, uint8_t program) {
  if (program >= kProgramImages || program == c->image) return;
  c->programs[c->image] = c->r.d1;
  c->image = program;
  c->r.d1 = c->programs[program];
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

}  // namespace

void EnterSetup(SimController* c) { PickSetupEntry(c, c->current); }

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

void SetupModeWheel(SimController* c, int detents, bool engaged) {
  if (engaged) S(c).TLAC |= kTlacMulX;
  SetupWheel(c, detents, engaged ? 10 : 1);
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
      if (ParamOf(d.PARAMETR).kind != PKind::None) ToggleSet(c);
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
    EnterMode(c, kModeAdjustDia);  // "ADJ DIA"
    d.PROGRAM = p;
  } else if (p == 31) {
    EnterMode(c, kModeSetupCount);  // "SET UP"
    d.PROGRAM = p;
  } else if (p == 30) {
    c->cosValue = 10000;  // "SET 1.0"
  } else if (p == 23) {
    c->wheelWidth = 0;
  } else if (p == kSetupParameters && d.PARAMETR != 0) {
    ResetMachineParam(c, d.PARAMETR);
  }
  if (d.REZIM == kModeSetup) ShowSetup(c);
}

void EnterCount(SimController* c) { c->countMs = 0; }

void CountKey(SimController* c, uint8_t key) {
  if (key == kKeyF2) c->countMs = 0;  // "RES"
}

// The count runs up in VAR; at its end the menu is back with the entry.
void CountTime(SimController* c, int32_t ms) {
  data3& d = S(c);
  c->countMs += ms;
  const int32_t count = std::min<int32_t>(15, c->countMs / kCountStepMs);
  d.VAR[2] = static_cast<uint8_t>(count << 4);
  if (c->countMs >= 16 * kCountStepMs) {
    const uint8_t program = d.PROGRAM;
    EnterMode(c, kModeSetup);
    PickSetupEntry(c, program);
  }
}
