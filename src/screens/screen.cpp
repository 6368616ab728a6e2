#include "screens/screen.h"

#include <array>
#include <cstdio>
#include <initializer_list>

#include "graphics/panel.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "screens/screens.h"
#include "ui/list.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

struct ModeScreen {
  uint8_t rezim;
  ScreenFn screen;
};

// Every mode code that has a screen; all others show ScrX.
constexpr ModeScreen kModeScreens[] = {
    {0, ScrA1},  {1, ScrE1},   {2, ScrD3},   {3, ScrC},    {4, ScrB3},     {5, ScrJ3},
    {6, ScrD7},  {8, ScrJ1},   {9, ScrD4},   {10, ScrB4},  {11, ScrJ4},    {12, ScrJ2},
    {13, ScrKK}, {14, ScrB10}, {15, ScrKKP}, {16, ScrD10}, {21, ScrD6},    {22, ScrJ6},
    {26, ScrB1}, {27, ScrD1},  {28, ScrB6},  {29, ScrJ5},  {30, ScrLaser}, {31, ScrB7},
    {32, ScrD2}, {33, ScrB2},  {34, Wx},     {35, Wx},     {38, ScrB11},   {255, ScrJ7},
};

// Indexed by the whole byte, so no code from the wire falls outside it.
constexpr std::array<ScreenFn, 256> kScreens = [] {
  std::array<ScreenFn, 256> table{};
  table.fill(ScrX);
  for (const auto& m : kModeScreens) table[m.rezim] = m.screen;
  return table;
}();

// Each byte as two upper-case hex digits and a blank, at a fixed x.
void HexGroup(unsigned x, std::initializer_list<uint8_t> bytes) {
  char* p = s;
  for (const uint8_t b : bytes) p += std::snprintf(p, 4, "%02X ", b);
  Text(x, 0, s, SMALL, ColInk);
}

void Overlay() {
  OldLCD(3, 213);
  HexGroup(3, {DATA3.REZIM, DATA3.PROGRAM, DATA3.PARAMETR});
  HexGroup(57, {DATA3.ERROD, DATA3.AUT_STAV, DATA3.ZSTAV});
  HexGroup(120, {DATA3.TCH_STAV});
}

}  // namespace

ScreenFn ScreenOf(uint8_t rezim) { return kScreens[rezim]; }

void InitScr() {
  LCDOn = 0;
  PPos = 0;
  PgmListCPos = 0;
  B1Pos = 0;
  B2Pos = 0;
  D1Pos = 0;
  B10APos = 0;
  B10BPos = 0;
  // B5Pos keeps its value: it starts at 0 with the program.
  ComErr = 0;
  DATA3.REZIM = 0xFF;  // no status yet: the logo screen that waits for it
  DATA3.ERROD = 0;
  DATA3.BITY = 0;
}

void Screen() {
  for (auto& b : Btns) b = nullptr;
  kScreens[DATA3.REZIM]();
  if (LCDOn) Overlay();
  Refresh();
}
