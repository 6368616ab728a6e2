// The longitudinal program: its parameter view ScrB2 and running view ScrD2.
// The two show different parts of PrmTblB2: the parameter view rows FV to
// Oz3, the running view FV to UVR; the spindle overrides are in neither.
#include <iterator>

#include "link/records.h"
#include "messages/msg.h"
#include "screens/axes.h"
#include "screens/cycle.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"
#include "ui/widgets.h"

namespace {

constexpr uint8_t kLabels = 18;

const char* const PrmListB2[kLabels] = {
    "FV=",  "X0=",  "X1=",  "X2=",  "RIN=", "MIN=", "FIN=", "FINC=", "DW1=",
    "DW2=", "DW3=", "UVR=", "Oz1=", "Oz2=", "Oz3=", "Oo1=", "Oo2=",  "Oo3=",
};

// Indexed by DATA3.PARAMETR.
constexpr prm PrmTblB2[] = {
    {kNoRow, 0, 0, nullptr},  // 0
    {0, 3, 3, DATA1.FV},      // FV, final value
    {1, 3, 1, DATA1.X0},      // X0, stock removal plus security
    {2, 3, 1, DATA1.X1},      // X1, end of rough grinding
    {3, 3, 1, DATA1.X2},      // X2, end of middle grinding
    {kNoRow, 0, 0, nullptr},  // 5
    {4, 2, 1, DATA1.F1},      // RIN, rough increment
    {5, 2, 1, DATA1.F2},      // MIN, middle increment
    {6, 2, 1, DATA1.F3},      // FIN, fine increment
    {7, 2, 1, DATA1.F4},      // FINC, feed rate
    {8, 1, 0, &DATA1.T1},     // DW1, spark-out passes in X1
    {9, 1, 0, &DATA1.T2},     // DW2, in X2
    {10, 1, 0, &DATA1.T3},    // DW3, in zero
    {kNoRow, 0, 0, nullptr},  // 13
    {11, 1, 0, &DATA1.UVR},   // UVR, ends that get increments
    {kNoRow, 0, 0, nullptr},  // 15
    {12, 1, 0, &DATA1.ORZ1},  // Oz1..Oz3, Z speed overrides
    {13, 1, 0, &DATA1.ORZ2},  // Oz2
    {14, 1, 0, &DATA1.ORZ3},  // Oz3
    {15, 1, 0, &DATA1.OOT1},  // Oo1..Oo3, spindle overrides
    {16, 1, 0, &DATA1.OOT2},  // Oo2
    {17, 1, 0, &DATA1.OOT3},  // Oo3
    {kNoRow, 0, 0, nullptr},  // 22
    {0, 0, 0, nullptr},       // 23: FV without a value or multiplier
};
static_assert(std::size(PrmTblB2) == 24);

// The parameter view formats records 0..18 and lists rows 0..14; the running
// view formats records 0..15 and lists rows 0..11.
constexpr uint8_t kB2Records = 19, kB2Rows = 15, kB2Visible = 12;
constexpr uint8_t kD2Records = 16, kD2Rows = 12;

// F2 of the parameter view by row: the increments and spark-outs reset, the
// overrides go back to 100 %; FINC and UVR have none.
const char* const ResetB2[kLabels] = {
    nullptr,   nullptr,   nullptr, nullptr, kKeyReset, kKeyReset, kKeyReset, nullptr, kKeyReset,
    kKeyReset, kKeyReset, nullptr, kKey100, kKey100,   kKey100,   kKey100,   kKey100, kKey100,
};

// Cycle phases of the running view; any other phase highlights nothing.
const CyclePhase kPhasesD2[] = {
    {3, 4, nullptr, kBarZeroDwell},      // rough increments: RIN
    {4, 4, nullptr, kBarZeroDwell},      // RIN
    {5, 4, nullptr, kBarZeroDwell},      // RIN
    {7, 4, nullptr, kBarZeroDwell},      // RIN
    {6, 8, &DATA1.T1, kBarZeroDwell},    // spark-outs in X1: DW1
    {9, 6, nullptr, kBarZeroDwell},      // fine increments: FIN
    {10, 6, nullptr, kBarZeroDwell},     // FIN
    {11, 6, nullptr, kBarZeroDwell},     // FIN
    {13, 10, &DATA1.T3, kBarZeroDwell},  // spark-outs in zero: DW3
    {15, kNoRow, nullptr, kBarBlink},    // no row, blinking table marker
    {20, 5, nullptr, kBarZeroDwell},     // middle increments: MIN
    {21, 5, nullptr, kBarZeroDwell},     // MIN
    {23, 5, nullptr, kBarZeroDwell},     // MIN
    {22, 9, &DATA1.T2, kBarZeroDwell},   // spark-outs in X2: DW2
};

static_assert(RowsFit(PrmTblB2, kLabels), "every row of PrmTblB2 has a label");

}  // namespace

void ScrB2() {
  const prm sel = Selected(PrmTblB2);
  ScrBkgr();
  ProgramLabel('A');
  Pictogram(kTilesLongitudinal, kSignParameters);
  DispXAZ(kXazOverride | kXazOffset);

  if (sel.n != kNoRow) ParamKeys(RowText(PrmListB2, sel.n), RowText(ResetB2, sel.n));
  Buttons(Btns);

  prm2s(PrmTblB2, kB2Records);
  CycleList(kB2Visible, PrmListB2, kB2Rows, sel.n, &B2Pos, DATA3.TLAC & kTlacSet);
  ListWheel(sel.m);
  ZWheel();
  DispZBarGraph(0);
  Msg(17, sel.n);
}

void ScrD2() {
  ScrBkgr();
  ProgramLabel('A');
  Pictogram(kTilesLongitudinal, kSignRunning);
  DispXAZ(kXazOverride | kXazOffset);
  RunKeys("OFFS");
  DispTlacT();
  Buttons(Btns);

  const CyclePhaseView phase = RunPhase(kPhasesD2, kBarZeroDwell);
  prm2s(PrmTblB2, kD2Records);
  CycleList(kB2Visible, PrmListB2, kD2Rows, phase.row, nullptr, 1);
  OverrideWheel();
  ZWheel();
  DispZBarGraph(phase.bar);
  Msg(49, 0);
}
