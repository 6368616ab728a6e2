// The position program: Wx picks its running view ScrD5 (mode 34) or its
// parameter view ScrB5 (mode 35). The parameter view lists the final value
// and the positions X0 onwards; the controller names the position it is at
// by number (DATA3.TCH_STAV), position k standing at table index k + 2.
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

constexpr uint8_t kLabels = 22;
constexpr uint8_t kRows = 20;  // FV to X18
constexpr uint8_t kVisible = 12;

const char* const PrmListB5[kLabels] = {
    "FV=",  "X0=",  "X1=",  "X2=",  "X3=",  "X4=",  "X5=",  "X6=",  "X7=",  "X8=",  "X9=",
    "X10=", "X11=", "X12=", "X13=", "X14=", "X15=", "X16=", "X17=", "X18=", "X19=", "X20=",
};

// Index 0 selects nothing, 1 is the final value; from index 2 on position k
// at index k + 2 in row k + 1. The controller keeps X0 to X3 in DATA1; the
// rows of the other positions have no value.
constexpr prm PrmTblB5[] = {
    {kNoRow, 0, 0, nullptr},  // 0
    {0, 3, 3, DATA1.FV},      // FV, final value associated with axis A
    {1, 3, 1, DATA1.X0},      // X0, stock removal plus security
    {2, 3, 1, DATA1.X1},      // X1..X13, positions related to axis A
    {3, 3, 1, DATA1.X2},     {4, 3, 1, DATA1.X3}, {5, 0, 1, nullptr},  {6, 0, 1, nullptr},
    {7, 0, 1, nullptr},      {8, 0, 1, nullptr},  {9, 0, 1, nullptr},  {10, 0, 1, nullptr},
    {11, 0, 1, nullptr},     {12, 0, 1, nullptr}, {13, 0, 1, nullptr}, {14, 0, 1, nullptr},
};
constexpr uint8_t kRecords = 16;  // the most the screen formats
static_assert(std::size(PrmTblB5) == kRecords);
constexpr uint8_t kFirstPosition = 2;  // index of position 0

static_assert(RowsFit(PrmTblB5, kRows), "every row of PrmTblB5 is listed");

// Value texts by row: the final value and X0 to X3. The other rows show
// none rather than what another screen left in their PrmV entries.
const char* const ValuesB5[kRows] = {
    PrmV[0], PrmV[1], PrmV[2], PrmV[3], PrmV[4], "", "", "", "", "",
    "",      "",      "",      "",      "",      "", "", "", "", "",
};

// The highlighted row: by parameter number below 3, by position number from
// 3 on. The position index is taken wide, so TCH_STAV 254 and 255 do not wrap
// round to records 0 and 1.
uint8_t SelectedRow() {
  const uint8_t parametr = DATA3.PARAMETR;
  if (parametr < 3) return PrmRow(PrmTblB5, kRecords, parametr);
  const unsigned index = DATA3.TCH_STAV + unsigned{kFirstPosition};
  if (index >= kRecords) return kNoRow;
  return PrmRow(PrmTblB5, kRecords, static_cast<uint8_t>(index));
}

}  // namespace

void Wx() {
  for (auto& b : Btns) b = nullptr;
  if (DATA3.REZIM == 34) ScrD5();
  if (DATA3.REZIM == 35) ScrB5();
}

void ScrB5() {
  // The parameter number decides keys, wheel and help; the position number
  // only which row is lit.
  const prm cur = Selected(PrmTblB5);
  const uint8_t row = SelectedRow();

  ScrBkgr();
  ProgramLabel('W');
  Pictogram(kTilesLongitudinal, kSignParameters);
  DispXAZ(kXazOverride);

  // With no position lit, SET and RES would name nothing: only X/Z.
  if (DATA3.AUT_STAV == 0 && cur.n != kNoRow) {
    if (row != kNoRow) ParamKeys(RowText(PrmListB5, row), kKeyReset);
    Btns[6] = kKeyXZ;
  }
  Buttons(Btns);

  prm2s(PrmTblB5, kRecords);
  List(kListX, kListY, kListW, kVisible, PrmListB5, ValuesB5, kRows, row, &B5Pos,
       DATA3.TLAC & kTlacSet);
  ListWheel(cur.m);
  DispZBarGraph(0);
  Msg(35, cur.n);
}

void ScrD5() {
  ScrBkgr();
  ProgramLabel('W');
  Pictogram(kTilesLongitudinal, kSignRunning);
  DispXAZ(kXazOverride);
  Btns[6] = kKeyXZ;
  Buttons(Btns);
  DispZBarGraph(0);
}
