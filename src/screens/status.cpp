#include "screens/status.h"

#include <cstdint>

#include "graphics/art.h"
#include "graphics/panel.h"
#include "graphics/text.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "messages/msg.h"
#include "screens/axes.h"
#include "screens/soft_keys.h"
#include "ui/format.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

void LogoScreen() {
  ScrBkgr();
  LogoBkgr();
  Logo(LOGO[0], LOGO[1], LOGO + 2);
}

// The text and the count in the upper four bits of the last byte of VAR.
void TimeCount(const char* text) {
  ScrBkgr();
  const uint8_t count = DATA3.VAR[2] >> 4;
  strcpy_(s, text);
  b2s(t, &count, 0);
  strcat_(s, t);
  CText(140, 95, s, LARGE, ColInk);
  Btns[2] = "RES";
  Buttons(Btns);
}

void ModeTitle(const char* title) {
  ScrBkgr();
  CText(135, 95, title, LARGE, ColInk);
  Buttons(Btns);
  // The controller's own text is all there is to see here; with LCDOn the
  // overlay draws the same LCD.
  if (!LCDOn) OldLCD(3, 213);
}

}  // namespace

void ScrA1() {
  const uint8_t tlac = DATA3.TLAC;
  ScrBkgr();
  Label("\x81\x01");  // the hand and a 2-pixel blank
  DispXAZ(kXazOverride);

  Btns[2] = kKeyReset;
  Btns[6] = kKeyXZ;
  if (tlac & kTlacZ) {
    Btns[3] = "Z";
  } else {
    Btns[0] = kKeyGoTo;
    Btns[1] = "0";
    Btns[3] = "X";
    Btns[4] = kKeySet;
    Btns[5] = (tlac & kTlacVabs) ? "V" : "A";
  }
  DispTlacT();
  Buttons(Btns);

  HandWheel(HWPos[1].x, HWPos[1].y, (tlac & kTlacMulZ) ? 2 : 0);
  if (tlac & kTlacSet)
    HandWheel(HWPos[2].x, HWPos[2].y, (tlac & kTlacMulX) ? 3 : 0);
  else
    HandWheel(HWPos[0].x, HWPos[0].y, (tlac & kTlacMulX) ? 1 : 0);

  DispZBarGraph(kBarZeroDwell);
  Msg(0, 0);
}

void ScrJ1() {
  ScrBkgr();
  DispXAZ(kXazVar);
  Btns[0] = "SET";
  Buttons(Btns);
  DispZBarGraph(0);
  Msg(0x80, 0);
}

void ScrJ2() {
  LogoScreen();
  const uint8_t code = DATA3.ERROD;
  if (code >= 100 && code <= 103) Btns[2] = "GO";  // the power-on prompts
  if (code == 115) {                               // "Changed grinding wheel?"
    Btns[0] = "ANO";
    Btns[2] = "NE";
  }
  Buttons(Btns);
  Msg(0x81, 0);
}

void ScrJ3() {
  TimeCount("SETUP ");
  Msg(0x82, 0);
}

void ScrJ4() {
  TimeCount("ADJ DIA ");
  Msg(0x83, 0);
}

void ScrJ5() {
  LogoScreen();
  Btns[2] = "GO";
  Buttons(Btns);
  Msg(0x84, 0);
}

void ScrJ6() { ModeTitle("DIAGNOSTIC MODE"); }

void ScrJ7() {
  LogoScreen();
  Buttons(Btns);
  Msg(0x86, 0);
}

void ScrX() { ModeTitle("UNKNOWN MODE"); }
