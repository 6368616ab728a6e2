// The concave/convex program ("K/K"), which grinds along a circle drawn by
// the two axes: its parameter view ScrKKP and running view ScrKK over the
// five parameters of PrmTblKK. The parameter view lists the first four rows,
// the running view all five.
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

constexpr uint8_t kRows = 5;

const char* const PrmListKK[kRows] = {"INC=", "DW=", "PRUM=", "DIAPR=", "E="};

// Indexed by DATA3.PARAMETR; every number selects the row of the same
// number. The two circle diameters (formats 11 and 12) show like any other
// 3-byte length.
constexpr prm PrmTblKK[] = {
    {0, 4, 1, &DATA1.F3[1]},  // INC, grinding increment (low byte of F3)
    {1, 1, 0, &DATA1.T1},     // DW, number of spark-outs
    {2, 11, 1, DATA1.X1},     // PRUM, diameter of the drawn circle
    {3, 12, 1, DATA1.X3},     // DIAPR, the same for dressing
    {4, 3, 1, DATA1.X2},      // E
};
static_assert(std::size(PrmTblKK) == kRows);

constexpr uint8_t kParamRows = 4;      // the parameter view leaves out "E="
constexpr uint8_t kParametrPrum = 2;   // the one parameter the view can reset
constexpr uint8_t kPhaseSparkOut = 4;  // AUT_STAV of the spark-outs

// The spark-out count runs in the DW row.
const CyclePhase kPhasesKK[] = {
    {kPhaseSparkOut, 1, &DATA1.T1, 0},
};

static_assert(RowsFit(PrmTblKK, kRows), "every row of PrmTblKK has a label");

// A 3-byte number whose three bytes are all zero.
bool IsZero(const uint8_t* v) { return v[0] == 0 && v[1] == 0 && v[2] == 0; }
// A 3-byte number from 0 to 15.
bool IsBelow16(const uint8_t* v) { return v[0] == 0 && v[1] == 0 && (v[2] & 0xF0) == 0; }

}  // namespace

void ScrKKP() {
  const prm sel = Selected(PrmTblKK);
  ScrBkgr();
  Label("K/K");
  Pictogram(kTilesLongitudinal, kSignParameters);
  DispXAZ(kXazOverride | kXazOffset);

  Btns[6] = kKeyXZ;
  if (sel.n != kNoRow)
    ParamKeys(RowText(PrmListKK, sel.n), DATA3.PARAMETR == kParametrPrum ? kKeyReset : nullptr);
  Buttons(Btns);

  prm2s(PrmTblKK, kRows);
  CycleList(kRows, PrmListKK, kParamRows, sel.n, nullptr, DATA3.TLAC & kTlacSet);
  if (DATA3.TLAC & kTlacZ)
    ZWheel();
  else
    ListWheel(sel.m);
  DispZBarGraph(0);
  Msg(15, sel.n);  // "E=" has no help text: the line stays empty
}

void ScrKK() {
  ScrBkgr();
  Label("K/K");
  Pictogram(kTilesLongitudinal, kSignRunning);
  DispXAZ(kXazOverride | kXazOffset);

  RunKeys("OFFS");
  // F2 resets the selected axis only while the other one stands at zero
  // (Z within 15 thousandths of it).
  const bool other_at_zero = (DATA3.TLAC & kTlacZ) ? IsZero(DATA3.XOSA) : IsBelow16(DATA3.ZOSA);
  if (other_at_zero) {
    Btns[2] = kKeyReset;
    Btns[3] = AxisLetter();
  }
  Btns[4] = kKeySet;
  Btns[5] = "INC";
  Buttons(Btns);

  // While a value is set its row is INC; the spark-out count is not copied.
  uint8_t row = 0;
  if (!(DATA3.TLAC & kTlacSet)) row = RunPhase(kPhasesKK, 0).row;
  prm2s(PrmTblKK, kRows);
  CycleList(kRows, PrmListKK, kRows, row, nullptr, DATA3.TLAC & kTlacSet);
  if (DATA3.TLAC & kTlacZ)
    ZWheel();
  else
    XWheel();
  DispZBarGraph(0);
  Msg(255, Selected(PrmTblKK).n);
}
