// The plunge program: its parameter view ScrB1 and running view ScrD1, both
// over the seventeen parameters of PrmTblB1.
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

constexpr uint8_t kRows = 17;
constexpr uint8_t kVisible = 13;

const char* const PrmListB1[kRows] = {
    "FV=", "X0=",  "X1=",  "X2=",  "F1=",  "F2=",  "F3=",  "T1=",   "T2=",
    "T3=", "Oz1=", "Oz2=", "Oz3=", "Oo1=", "Oo2=", "Oo3=", "ZOFF=",
};

// Indexed by DATA3.PARAMETR.
constexpr prm PrmTblB1[] = {
    {kNoRow, 0, 0, nullptr},  // 0
    {0, 3, 3, DATA1.FV},      // FV, final value
    {1, 3, 1, DATA1.X0},      // X0, stock removal plus security
    {2, 3, 1, DATA1.X1},      // X1, end of F1
    {3, 3, 1, DATA1.X2},      // X2, end of F2
    {kNoRow, 0, 0, nullptr},  // 5
    {4, 2, 1, DATA1.F1},      // F1, feed rate
    {5, 2, 1, DATA1.F2},      // F2
    {6, 2, 1, DATA1.F3},      // F3
    {kNoRow, 0, 0, nullptr},  // 9
    {7, 1, 0, &DATA1.T1},     // T1, dwell in X1
    {8, 1, 0, &DATA1.T2},     // T2, dwell in X2
    {9, 1, 0, &DATA1.T3},     // T3, dwell in zero
    {kNoRow, 0, 0, nullptr},  // 13
    {kNoRow, 0, 0, nullptr},  // 14
    {kNoRow, 0, 0, nullptr},  // 15
    {10, 1, 0, &DATA1.ORZ1},  // Oz1..Oz3, Z speed overrides
    {11, 1, 0, &DATA1.ORZ2},  // Oz2
    {12, 1, 0, &DATA1.ORZ3},  // Oz3
    {13, 1, 0, &DATA1.OOT1},  // Oo1..Oo3, spindle overrides
    {14, 1, 0, &DATA1.OOT2},  // Oo2
    {15, 1, 0, &DATA1.OOT3},  // Oo3
    {16, 3, 1, DATA1.LUNP2},  // ZOFF, axial shift at zero
};
constexpr uint8_t kRecords = 23;
static_assert(std::size(PrmTblB1) == kRecords);

// F2 of the parameter view by row: feeds, dwells and the shift reset, the
// overrides go back to 100 %.
const char* const ResetB1[kRows] = {
    nullptr,   nullptr, nullptr, nullptr, kKeyReset, kKeyReset, kKeyReset, kKeyReset, kKeyReset,
    kKeyReset, kKey100, kKey100, kKey100, kKey100,   kKey100,   kKey100,   kKeyReset,
};

// Cycle phases of the running view; any other phase highlights nothing.
const CyclePhase kPhasesD1[] = {
    {2, 4, nullptr, kBarZeroDwell},    // F1
    {3, 7, &DATA1.T1, kBarZeroDwell},  // dwell in X1: T1
    {4, 5, nullptr, kBarZeroDwell},    // F2
    {6, 8, &DATA1.T2, kBarZeroDwell},  // dwell in X2: T2
    {7, 6, nullptr, kBarZeroDwell},    // F3
    {8, 9, &DATA1.T3, kBarZeroDwell},  // dwell in zero: T3
    {10, 16, nullptr, kBarZeroDwell},  // ZOFF
    {20, 16, nullptr, kBarZeroDwell},  // ZOFF
    {12, 0, nullptr, kBarZeroDwell},   // FV
    {13, kNoRow, nullptr, kBarBlink},  // no row, blinking table marker
    {14, kNoRow, nullptr, kBarBlink},  // the same
};

static_assert(RowsFit(PrmTblB1, kRows), "every row of PrmTblB1 has a label");

}  // namespace

void ScrB1() {
  const prm sel = Selected(PrmTblB1);
  ScrBkgr();
  ProgramLabel('P');
  Pictogram(kTilesPlunge, kSignParameters);
  DispXAZ(kXazOverride | kXazOffset);

  Btns[6] = kKeyXZ;
  if (sel.n != kNoRow) ParamKeys(RowText(PrmListB1, sel.n), RowText(ResetB1, sel.n));
  Buttons(Btns);

  prm2s(PrmTblB1, kRecords);
  CycleList(kVisible, PrmListB1, kRows, sel.n, &B1Pos, DATA3.TLAC & kTlacSet);
  ZWheel();
  ListWheel(sel.m);
  DispZBarGraph(0);
  Msg(16, sel.n);
}

void ScrD1() {
  ScrBkgr();
  ProgramLabel('P');
  Pictogram(kTilesPlunge, kSignRunning);
  DispXAZ(kXazOverride | kXazOffset);
  RunKeys("OFFS");
  DispTlacT();
  Buttons(Btns);

  const CyclePhaseView phase = RunPhase(kPhasesD1, kBarZeroDwell);
  prm2s(PrmTblB1, kRecords);
  CycleList(kVisible, PrmListB1, kRows, phase.row, &D1Pos, 1);
  ZWheel();
  OverrideWheel();
  DispZBarGraph(phase.bar);
  Msg(48, 0);
}
