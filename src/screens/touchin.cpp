// The touch-in programs ("#" and the program digit), which first touch the
// workpiece and let the controller learn its position: the parameter views
// ScrB3 and ScrB4 follow the touch-in step in DATA3.TCH_STAV, the running
// views ScrD3 and ScrD4 show the cycle. ScrB3 and ScrD3 carry the plunge
// pictogram, ScrB4 and ScrD4 the longitudinal one; all four list FV alone.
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

const char* const PrmListB3[] = {"FV=", "X0="};

// The screens format records 0 and 1 and list row 0; X0 is not shown here.
constexpr prm PrmTblB3[] = {
    {kNoRow, 0, 0, nullptr},  // 0
    {0, 3, 3, DATA1.FV},      // FV, final value
    {1, 3, 1, DATA1.X0},      // X0, stock removal plus security
};
static_assert(std::size(PrmTblB3) == 3);
constexpr uint8_t kFormatted = 2;
constexpr uint8_t kListed = 1;
constexpr uint8_t kNoHighlight = 2;  // past the one listed row

// F2 of the parameter views by touch-in step; a later step has no label. A
// null second line under "RES" is the screen's axis letter.
struct TouchStep {
  const char* key;
  const char* under;
  bool learning;  // the controller is learning the position
};
constexpr TouchStep kSteps[] = {
    {"Start", "tch", false},     // 0: the list is shown only here
    {"Wait", "tch", false},      // 1
    {nullptr, nullptr, false},   // 2
    {kKeyReset, nullptr, true},  // 3: reset of the learnt axis
    {"End", "tch", true},        // 4
};
constexpr uint8_t kStepList = 0;
constexpr uint8_t kStepReset = 3;

constexpr uint8_t kMsgNone = 0;
constexpr uint8_t kMsgWarning = 200;
constexpr uint8_t kWarnLearning = 122;  // "R94 is learning"

// The step from the wire, or null past the steps that have a label.
const TouchStep* Step() {
  const uint8_t step = DATA3.TCH_STAV;
  return step < std::size(kSteps) ? &kSteps[step] : nullptr;
}

// One row high, FV and its value, nothing highlighted, never scrolled.
void FvList() {
  prm2s(PrmTblB3, kFormatted);
  CycleList(1, PrmListB3, kListed, kNoHighlight, nullptr, 1);
}

// Badge, pictogram, read-outs, keys and, at the first step, the list.
void ParameterView(const char* tiles, const char* reset_axis) {
  ScrBkgr();
  ProgramLabel('#');
  Pictogram(tiles, kSignParameters);
  DispXAZ(0);

  if (const TouchStep* step = Step(); step && step->key) {
    Btns[2] = step->key;
    Btns[3] = step->under ? step->under : reset_axis;
  }
  Btns[6] = kKeyXZ;
  Buttons(Btns);

  if (DATA3.TCH_STAV == kStepList) FvList();
}

// After the wheels: the bar graph and the learning warning of the late steps.
void ParameterViewEnd() {
  DispZBarGraph(0);
  const TouchStep* step = Step();
  if (step && step->learning)
    Msg(kMsgWarning, kWarnLearning);
  else
    Msg(kMsgNone, 0);
}

void RunningView(const char* tiles) {
  ScrBkgr();
  ProgramLabel('#');
  Pictogram(tiles, kSignRunning);
  DispXAZ(0);
  RunKeys("ADJ");
  DispTlacT();
  Buttons(Btns);
  FvList();
}

void RunningViewEnd() {
  DispZBarGraph(0);
  Msg(kMsgNone, 0);
}

}  // namespace

void ScrB3() {
  ParameterView(kTilesPlunge, AxisLetter());
  ZWheel();
  if (DATA3.TCH_STAV == kStepReset) XWheel();
  ParameterViewEnd();
}

// The reset always names X, and the one wheel stands at Z while Z is chosen.
void ScrB4() {
  ParameterView(kTilesLongitudinal, "X");
  if (DATA3.TLAC & kTlacZ) ZWheel();
  ParameterViewEnd();
}

void ScrD3() {
  RunningView(kTilesPlunge);
  ZWheel();
  RunningViewEnd();
}

void ScrD4() {
  RunningView(kTilesLongitudinal);
  if (DATA3.TLAC & kTlacZ) ZWheel();
  RunningViewEnd();
}
