// The two single programs with a one-letter badge: "P", a plunge with one
// feed rate and a spark-out time in zero (ScrB6 parameter view, ScrD6
// running view over PrmTblB6), and "A", longitudinal grinding with an
// increment at each end of the table travel and spark-out passes in zero
// (ScrB7, ScrD7 over PrmTblB7).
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

constexpr prm kNone = {kNoRow, 0, 0, nullptr};
constexpr uint8_t kRecords = 16;  // both tables
constexpr uint8_t kPhaseSparkOut = 4;

// [SECTION] "P"
constexpr uint8_t kB6Rows = 2;
const char* const PrmListB6[kB6Rows] = {"F=", "T="};

// Indexed by DATA3.PARAMETR.
constexpr prm PrmTblB6[] = {
    kNone,                 // 0
    kNone,                 // 1
    kNone,                 // 2
    {0, 2, 1, DATA1.F1},   // F, feed rate
    {1, 1, 0, &DATA1.T1},  // T, spark-out in zero
    kNone,                 // 5
    kNone,                 // 6
    kNone,                 // 7
    kNone,                 // 8
    kNone,                 // 9
    kNone,                 // 10
    kNone,                 // 11
    kNone,                 // 12
    kNone,                 // 13
    kNone,                 // 14
    {0, 0, 0, nullptr},    // 15: F without a value or multiplier
};
static_assert(std::size(PrmTblB6) == kRecords);

const CyclePhase kPhasesD6[] = {
    {kPhaseSparkOut, 1, &DATA1.T1, kBarZeroDwell},  // T counts down
};

// [SECTION] "A"
constexpr uint8_t kB7Rows = 3;
const char* const PrmListB7[kB7Rows] = {"INCL=", "INCR=", "DW="};

// Indexed by DATA3.PARAMETR.
constexpr prm PrmTblB7[] = {
    kNone,                    // 0
    kNone,                    // 1
    kNone,                    // 2
    {0, 4, 1, &DATA1.F1[1]},  // INCL, increment at the left end (low byte of F1)
    {1, 4, 1, &DATA1.F2[1]},  // INCR, at the right end (low byte of F2)
    {2, 1, 0, &DATA1.T1},     // DW, spark-out passes in zero
    kNone,                    // 6
    kNone,                    // 7
    kNone,                    // 8
    kNone,                    // 9
    kNone,                    // 10
    kNone,                    // 11
    kNone,                    // 12
    kNone,                    // 13
    kNone,                    // 14
    kNone,                    // 15
};
static_assert(std::size(PrmTblB7) == kRecords);

const CyclePhase kPhasesD7[] = {
    {kPhaseSparkOut, 2, &DATA1.T1, kBarZeroDwell},  // DW counts down
};

static_assert(RowsFit(PrmTblB6, std::size(PrmListB6)), "every row of PrmTblB6 has a label");
static_assert(RowsFit(PrmTblB7, std::size(PrmListB7)), "every row of PrmTblB7 has a label");

// Parameter views: "RES" and "SET" over the selected name, only before a
// cycle and while the selection has a row.
bool ParamKeysShown(const prm& sel) { return DATA3.AUT_STAV == 0 && sel.n != kNoRow; }

// Running views before a cycle: F1 to the work start, F2 resets the
// selected axis; F4 always flips the axis.
void SingleRunKeys() {
  if (DATA3.AUT_STAV == 0) {
    Btns[0] = "WSP";
    Btns[2] = kKeyReset;
    Btns[3] = AxisLetter();
  }
  Btns[6] = kKeyXZ;
}

}  // namespace

void ScrB6() {
  const prm sel = Selected(PrmTblB6);
  ScrBkgr();
  Label("P");
  Pictogram(kTilesPlunge, kSignParameters);
  DispXAZ(kXazOverride);

  if (ParamKeysShown(sel)) {
    ParamKeys(RowText(PrmListB6, sel.n), kKeyReset);
    Btns[6] = kKeyXZ;
  }
  Buttons(Btns);

  prm2s(PrmTblB6, kRecords);
  CycleList(kB6Rows, PrmListB6, kB6Rows, sel.n, nullptr, DATA3.TLAC & kTlacSet);
  ListWheel(sel.m);
  ZWheel();
  DispZBarGraph(0);
  Msg(21, sel.n);
}

void ScrD6() {
  ScrBkgr();
  Label("P");
  Pictogram(kTilesPlunge, kSignRunning);
  DispXAZ(kXazOverride);
  SingleRunKeys();
  DispTlacT();
  Buttons(Btns);

  const CyclePhaseView phase = RunPhase(kPhasesD6, kBarZeroDwell);
  prm2s(PrmTblB6, kRecords);
  CycleList(kB6Rows, PrmListB6, kB6Rows, phase.row, nullptr, 1);
  ZWheel();
  if (DATA3.AUT_STAV == 0) XWheel();
  DispZBarGraph(kBarZeroDwell);
  Msg(53, 0);
}

void ScrB7() {
  const prm sel = Selected(PrmTblB7);
  ScrBkgr();
  Label("A");
  Pictogram(kTilesLongitudinal, kSignParameters);
  DispXAZ(kXazOverride);

  if (ParamKeysShown(sel)) ParamKeys(RowText(PrmListB7, sel.n), kKeyReset);
  Buttons(Btns);

  prm2s(PrmTblB7, kRecords);
  CycleList(kB7Rows, PrmListB7, kB7Rows, sel.n, nullptr, DATA3.TLAC & kTlacSet);
  ListWheel(sel.m);
  DispZBarGraph(0);
  Msg(22, sel.n);
}

void ScrD7() {
  ScrBkgr();
  Label("A");
  Pictogram(kTilesLongitudinal, kSignRunning);
  DispXAZ(kXazOverride);
  SingleRunKeys();
  DispTlacT();
  Buttons(Btns);

  // The spark-out count is copied in its phase even when the row of the
  // table end that gets the next increment takes the highlight.
  uint8_t row = RunPhase(kPhasesD7, kBarZeroDwell).row;
  // The dwell bits of UVRATE name the table end that gets the next increment.
  const bool running = DATA3.AUT_STAV != 0;
  if (running && (DATA3.UVRATE & kUvrLeftDwell))
    row = 0;
  else if (running && (DATA3.UVRATE & kUvrRightDwell))
    row = 1;
  prm2s(PrmTblB7, kRecords);
  CycleList(kB7Rows, PrmListB7, kB7Rows, row, nullptr, 1);
  if (DATA3.TLAC & kTlacZ) {
    ZWheel();
  } else {
    XWheel();
    if (running && (DATA3.UVRATE & (kUvrLeftDwell | kUvrRightDwell))) ListWheel(1);
  }
  DispZBarGraph(kBarZeroDwell);
  Msg(54, 0);
}
