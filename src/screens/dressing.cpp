// Wheel dressing: ScrE1, the dressing screen of the linear or the
// concave/convex kind with the two values of the latter (PrmTblDIA), and
// ScrB11, the parameter view of the dressing data (PrmTblB11). Both show the
// dressing reversal points on the bar graph.
#include <cstddef>
#include <iterator>

#include "graphics/draw.h"
#include "graphics/text.h"
#include "link/records.h"
#include "messages/msg.h"
#include "screens/axes.h"
#include "screens/cycle.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/list.h"
#include "ui/widgets.h"

namespace {

// "D", the narrow capital I of the large font, "A".
constexpr char kBadgeDIA[] =
    "D\x7F"
    "A";

// [SECTION] Concave/convex dressing values
const char* const PrmListDIA[] = {"DIAPR=", "EXC="};

// EXC is one 3-byte number over UVR, AXIA and ORZ1, which the dressing
// program keeps side by side; read through the record's bytes.
static_assert(offsetof(data1, AXIA) == offsetof(data1, UVR) + 1 &&
                  offsetof(data1, ORZ1) == offsetof(data1, UVR) + 2,
              "EXC spans UVR, AXIA and ORZ1");
const uint8_t* const kExc = reinterpret_cast<const uint8_t*>(&DATA1) + offsetof(data1, UVR);

// Listed in full, never indexed by DATA3.PARAMETR.
const prm PrmTblDIA[] = {
    {0, 3, 0, DATA1.X3},  // DIAPR, dressing diameter
    {1, 3, 0, kExc},      // EXC, eccentricity
};
constexpr uint8_t kDIARows = 2;
static_assert(std::size(PrmTblDIA) == kDIARows);
static_assert(std::size(PrmListDIA) == kDIARows);

// [SECTION] Dressing data
// The later sets (ABI1.., ABI2..) have labels but no records.
const char* const PrmListB11[] = {
    "ABI=", "KAUD=", "NXD=", "ABI1=", "KAUD1=", "NXD1=", "ABI2=", "KAUD2=", "NXD2=",
};

// Indexed by DATA3.PARAMETR.
constexpr prm PrmTblB11[] = {
    {0, 1, 0, &DATA5.ABI},    // ABI, dressing increment
    {1, 1, 0, &DATA5.KAUD},   // KAUD, safety distance for the return
    {2, 1, 0, &DATA5.NXD},    // NXD, number of dressing passes
    {kNoRow, 0, 0, nullptr},  // 3
    {kNoRow, 0, 0, nullptr},  // 4
    {kNoRow, 0, 0, nullptr},  // 5
    {kNoRow, 0, 0, nullptr},  // 6
    {kNoRow, 0, 0, nullptr},  // 7
    {kNoRow, 0, 0, nullptr},  // 8
    {kNoRow, 0, 0, nullptr},  // 9
    {kNoRow, 0, 0, nullptr},  // 10
    {kNoRow, 0, 0, nullptr},  // 11
    {kNoRow, 0, 0, nullptr},  // 12
    {kNoRow, 0, 0, nullptr},  // 13
    {kNoRow, 0, 0, nullptr},  // 14
    {kNoRow, 0, 0, nullptr},  // 15
};
constexpr uint8_t kB11Records = 16;
constexpr uint8_t kB11Rows = 3;
static_assert(std::size(PrmTblB11) == kB11Records);

static_assert(RowsFit(PrmTblB11, kB11Rows), "every row of PrmTblB11 is listed");

}  // namespace

void ScrE1() {
  // The last byte of VAR: 0 linear, otherwise concave/convex.
  const bool kk = DATA3.VAR[2] != 0;
  const uint8_t tlac = DATA3.TLAC;
  ScrBkgr();
  Label(kBadgeDIA);
  Pictogram(kTilesDressing, nullptr);
  DispXAZ(0);

  Btns[0] = kKeyGoTo;
  Btns[1] = "DIA";
  if (tlac & kTlacZ) {
    Btns[2] = kKeyReset;
    Btns[3] = "Z";
  } else if (!kk || (tlac & kTlacSet)) {
    Btns[2] = kKeyReset;
    Btns[3] = "DIA";
  }
  if (kk) Btns[4] = kKeyReset;
  Btns[6] = kKeyXZ;
  Buttons(Btns);

  if (kk) {
    CText(185, 10, "K/K dressing", SYSTEM, ColInk);
    prm2s(PrmTblDIA, kDIARows);
    List(kListX, 25, kListW, kDIARows, PrmListDIA, PrmP, kDIARows, kNoRow, nullptr,
         tlac & kTlacSet);
    // A bracket open to the right.
    HLine(250, 260, 90, ColInk);
    VLine(250, 90, 160, ColInk);
    HLine(250, 260, 160, ColInk);
  } else {
    CText(185, 10, "Linear dressing", SYSTEM, ColInk);
  }
  XWheel();
  ZWheel();
  DispZBarGraph(kBarDressing);
  Msg(64, 0);
}

void ScrB11() {
  const prm sel = Selected(PrmTblB11);
  ScrBkgr();
  Label(kBadgeDIA);
  Pictogram(kTilesDressing, kSignParameters);
  DispXAZ(0);

  if (sel.n != kNoRow) ParamKeys(RowText(PrmListB11, sel.n), kKeyReset);
  Buttons(Btns);

  prm2s(PrmTblB11, kB11Records);
  CycleList(kB11Rows, PrmListB11, kB11Rows, sel.n, nullptr, DATA3.TLAC & kTlacSet);
  Wheel(kHwList, 0);
  DispZBarGraph(kBarDressing);
  Msg(26, sel.n);
}
