#include "screens/screen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "graphics/panel.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "screens/axes.h"
#include "screens/screens.h"
#include "ui/format.h"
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

// Everything the drawing of a pass reads besides the frame itself: the
// records (with the dwell byte the cycle screens write into them), the link
// flags, the panel state, the lists' positions, the last X taken, the
// scratch texts and the value texts (which carry nothing from one frame to
// the next, but are taken all the same: a false "changed" only costs a
// pass), and the panel images DispPnl last drew. A pass that starts from the
// same inputs as the last drawing draws the same pixels, since every
// primitive writes colours that do not depend on what the frame held.
struct Inputs {
  data1 d1;
  data2 d2;
  data3 d3;
  data4 d4;
  data5 d5;
  data6 d6;
  uint8_t blink, lost, lcd, prep;
  int16_t fn[4];
  int panel[5];
  uint8_t lists[8];
  int32_t x;
  char s[kScratchS], t[kScratchT];
  char values[kPrmRows][kPrmTextLen];
};

void TakeInputs(Inputs* in) {
  std::memset(in, 0, sizeof *in);  // the padding too, for memcmp
  std::memcpy(&in->d1, &DATA1, sizeof DATA1);
  std::memcpy(&in->d2, &DATA2, sizeof DATA2);
  std::memcpy(&in->d3, &DATA3, sizeof DATA3);
  std::memcpy(&in->d4, &DATA4, sizeof DATA4);
  std::memcpy(&in->d5, &DATA5, sizeof DATA5);
  std::memcpy(&in->d6, &DATA6, sizeof DATA6);
  in->blink = bflag.load();
  in->lost = ComErr.load();
  in->lcd = LCDOn;
  in->prep = Prep;
  const int16_t fn[4] = {Fn1, Fn2, Fn3, Fn4};
  std::memcpy(in->fn, fn, sizeof fn);
  const int panel[5] = {Fn1F, Fn2F, Fn3F, Fn4F, FnSwF};
  std::memcpy(in->panel, panel, sizeof panel);
  const uint8_t lists[8] = {PPos, PgmListCPos, B1Pos, B2Pos, D1Pos, B10APos, B10BPos, B5Pos};
  std::memcpy(in->lists, lists, sizeof lists);
  in->x = X;
  std::memcpy(in->s, s, sizeof in->s);
  std::memcpy(in->t, t, sizeof in->t);
  std::memcpy(in->values, PrmV, sizeof in->values);
}

Inputs drawn_from;
bool drawn = false;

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
  drawn = false;
}

bool ScreenUnchanged() {
  if (!drawn) return false;
  static Inputs now;
  TakeInputs(&now);
  return std::memcmp(&now, &drawn_from, sizeof now) == 0;
}

void ScreenForget() { drawn = false; }

void Screen() {
  TakeInputs(&drawn_from);
  drawn = true;
  for (auto& b : Btns) b = nullptr;
  ScreenOf(DATA3.REZIM)();
  if (LCDOn) Overlay();
  Refresh();
}
