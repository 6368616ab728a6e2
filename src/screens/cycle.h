// The frame shared by the grinding-cycle screens: the program badge, the
// pictogram, the soft-key conventions, the hand wheels, the parameter list at
// its place, the selected parameter of a view and the cycle phase of a
// running view with its dwell count. A cycle screen is these calls in drawing
// order, leaving out what it does not show:
//
//   const prm sel = Selected(PrmTbl..);         // parameter views: the row sel.n
//   ScrBkgr();
//   ProgramLabel('P');                           // or Label("K/K"): badge
//   Pictogram(kTilesPlunge, kSignParameters);    // or kSignRunning
//   DispXAZ(kXazOverride | kXazOffset);          // axis read-outs, writes s
//   ParamKeys(...) / RunKeys(...) / Btns[k] = ...;  // names are built in s
//   DispTlacT();                                 // running views that have it
//   Buttons(Btns);
//   CyclePhaseView v = RunPhase(kPhases, kBarZeroDwell);  // running: before prm2s
//   prm2s(PrmTbl.., count);
//   CycleList(rows, PrmList.., listed, row, &..Pos, hlt);
//   ZWheel(); ListWheel(sel.m); ...
//   DispZBarGraph(mode);                         // writes s
//   Msg(mode, row);                              // writes s
//
// s is shared: DispXAZ, DispZBarGraph and Msg overwrite it, so the badge text
// is built just before Label and a parameter name after DispXAZ and before
// Buttons, which reads the labels at once.
#pragma once
#include <cstddef>
#include <cstdint>

#include "link/records.h"
#include "screens/soft_keys.h"
#include "ui/format.h"

// [SECTION] Layout
constexpr unsigned kListX = 165;  // the parameter list box
constexpr uint8_t kListY = 15;
constexpr unsigned kListW = 91;
constexpr unsigned kPictogramX = 65;
constexpr uint8_t kPictogramY = 20;

// [SECTION] Badge and pictogram
// The badge of a numbered program: the type letter ('P', 'A', '#', 'W') and
// the digit of DATA3.PROGRAM (0x30 + PROGRAM), built in s. Fixed badges
// ("K/K", "G", ...) call Label directly.
void ProgramLabel(char letter);

// SYMBOL font tiles of the program types and signs of the two views.
constexpr char kTilesPlunge[] = "\x30";
constexpr char kTilesLongitudinal[] = "\x31\x32";  // also K/K, position, "A", touch-in
constexpr char kTilesDressing[] = "\x36";
constexpr char kTilesGroup[] = "\x37\x38";
constexpr char kSignParameters[] = "\x22\x23";  // double chevron
constexpr char kSignRunning[] = "\x24\x25";     // closed path with arrow heads
// The tiles, the 5-pixel spacer and the sign, in black at (65, 20); a null
// sign draws the tiles alone (the dressing screen).
void Pictogram(const char* tiles, const char* sign);

// [SECTION] The selected parameter
// The record at index DATA3.PARAMETR of a descriptor table; a number at or
// past the table's end selects the empty record (no row, no value, no
// multiplier), so a number from the wire never reads past a table.
prm Selected(const prm* tbl, uint8_t count);
template <size_t N>
prm Selected(const prm (&tbl)[N]) {
  static_assert(N <= 255);
  return Selected(tbl, static_cast<uint8_t>(N));
}

// Whether every row of a descriptor table is below `rows`, for the check at
// compile time that each row has a label.
template <size_t N>
constexpr bool RowsFit(const prm (&tbl)[N], size_t rows) {
  for (const prm& r : tbl)
    if (r.n != kNoRow && r.n >= rows) return false;
  return true;
}

// Entry `row` of a table of texts indexed by list row; null past its end.
template <size_t N>
const char* RowText(const char* const (&texts)[N], uint8_t row) {
  return row < N ? texts[row] : nullptr;
}

// [SECTION] Soft keys (texts in soft_keys.h)
// A parameter's short name, its label up to the '=' ("ZOFF=" gives ZOFF),
// in s. A null label gives the empty name.
const char* ParamName(const char* label);
// Parameter views: F3 "SET" over the name of label, and F2 reset ("RES",
// "100%") over the same name unless reset is null. Call after DispXAZ.
void ParamKeys(const char* label, const char* reset);
// Running views: F1 "SET" over set_what ("OFFS", the touch-in "ADJ") while
// TLAC bit 7 is set and no cycle runs, otherwise GO TO over "WSP"; F4 "X/Z".
void RunKeys(const char* set_what);
// "Z" or "X" by the axis selection, for keys that reset an axis.
const char* AxisLetter();

// [SECTION] Hand wheels, by their HWPos entry
enum HwSpot : uint8_t {
  kHwX = 0,            // beside the X read-out
  kHwZ = 1,            // beside the Z read-out
  kHwDiff = 2,         // beside the difference read-out
  kHwOverride = 3,     // beside the Override and Offset fields
  kHwList = 4,         // left of the parameter list
  kHwGroupSteps = 7,   // left of the group-step list
  kHwGroupChoice = 8,  // between the two group lists
};
void Wheel(HwSpot at, uint8_t mode);
void XWheel();              // 10x while TLAC bit 4 is set
void ZWheel();              // 20x while TLAC bit 5 is set
void ListWheel(uint8_t m);  // the selected record's m while TLAC bit 4 is set
// Running views: at the Override field, no multiplier, while TLAC has bit 2
// or bit 7 and no cycle runs.
void OverrideWheel();

// [SECTION] Parameter list
// List at (165, 15), 91 wide, with the values of PrmP.
void CycleList(uint8_t rows, const char* const* labels, uint8_t n, uint8_t sel, uint8_t* pos,
               uint8_t hlt);

// [SECTION] Running views: cycle phase and dwell count
// One phase of a running view's cycle (DATA3.AUT_STAV): the list row it
// highlights, the DATA1 dwell byte that shows the running count (null for
// none) and the bar-graph mode.
struct CyclePhase {
  uint8_t aut_stav;
  uint8_t row;
  uint8_t* dwell;
  uint8_t bar;
};
struct CyclePhaseView {
  uint8_t row;  // kNoRow for none
  uint8_t bar;  // DispZBarGraph mode
};
// Looks DATA3.AUT_STAV up in the phases; for a dwell phase copies
// DATA3.TCH_STAV into its dwell byte, where it stays until the intake next
// copies a frame that carries DATA1. A phase not in the table highlights no
// row and gives bar_other. Call before prm2s.
CyclePhaseView RunPhase(const CyclePhase* phases, size_t count, uint8_t bar_other);
template <size_t N>
CyclePhaseView RunPhase(const CyclePhase (&phases)[N], uint8_t bar_other) {
  return RunPhase(phases, N, bar_other);
}
