#include "screens/screen.h"

#include <cstdio>
#include <initializer_list>

#include "graphics/panel.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "ui/list.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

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
  ScreenOf(DATA3.REZIM)();
  if (LCDOn) Overlay();
  Refresh();
}
