// Group grinding: the parameter view ScrB10 with the list of the ten steps
// and the two common settings beside the list of the programs a step can
// run, and the running view ScrD10, which shows only the frame.
#include "link/records.h"
#include "messages/msg.h"
#include "screens/axes.h"
#include "screens/cycle.h"
#include "screens/group_tables.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"
#include "ui/widgets.h"

namespace {

constexpr uint8_t kSteps = 10;  // rows 0..9; then the bypass and the speed
constexpr uint8_t kStepListRow = 10;
constexpr uint8_t kVisible = 9;

constexpr unsigned kStepListX = 25;
constexpr uint8_t kGroupListY = 63;
constexpr unsigned kStepListW = 116;
constexpr unsigned kChoiceListX = 175;
constexpr unsigned kChoiceListW = 81;

}  // namespace

void ScrB10() {
  const prm sel = Selected(PrmTblB10A);
  const bool editing = (DATA3.TLAC & kTlacSet) && sel.n < kSteps;

  ScrBkgr();
  Label("G");
  Pictogram(kTilesGroup, kSignParameters);

  Btns[2] = kKeyReset;
  Btns[3] = "ALL";
  // The steps have no label of their own: F3 sets the step's program.
  if (sel.n != kNoRow) {
    const char* label = RowText(PrmListB10A, sel.n);
    Btns[4] = kKeySet;
    Btns[5] = label ? ParamName(label) : "PGM";
  }
  Buttons(Btns);

  prm2s(PrmTblB10A, kPrmTblB10ACount);
  List(kStepListX, kGroupListY, kStepListW, kVisible, PrmListB10A, PrmP, kPrmListB10ACount, sel.n,
       &B10APos, DATA3.TLAC & kTlacSet);
  // The program of the step being set, by its code; a code without a name
  // (or past the map) highlights nothing.
  const uint8_t choice =
      editing ? PrmRow(PrmTblB10B, kPrmTblB10BCount, DATA4.THRDL[sel.n]) : kNoRow;
  List(kChoiceListX, kGroupListY, kChoiceListW, kVisible, PrmListB10B, nullptr, kPrmListB10BCount,
       choice, &B10BPos, 0);

  if (editing)
    Wheel(kHwGroupChoice, 0);
  else
    Wheel(kHwGroupSteps, (sel.n == kStepListRow && (DATA3.TLAC & kTlacMulX)) ? 3 : 0);
  Msg(25, sel.n);
}

void ScrD10() {
  ScrBkgr();
  Label("G");
  Pictogram(kTilesGroup, kSignRunning);
  DispXAZ(kXazOverride);
  Buttons(Btns);
  if (DATA3.TLAC & kTlacZ) ZWheel();
  Msg(57, 0);
}
