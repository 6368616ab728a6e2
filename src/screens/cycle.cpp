/*
 * Turns the machine state in DATA3 into the badge, keys, wheels and list of the cycle screens. Key
 * texts wait in Btns until the screen calls Buttons, and built names are pointers into the shared
 * buffer s, so s must stay untouched until then.
 */
#include "screens/cycle.h"

#include "graphics/text.h"
#include "link/records.h"
#include "ui/list.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

void ProgramLabel(char letter) {
  s[0] = letter;
  s[1] = static_cast<char>(0x30 + DATA3.PROGRAM);
  s[2] = 0;
  Label(s);
}

void Pictogram(const char* tiles, const char* sign) {
  // Two tiles, the spacer and two sign tiles at most.
  char pict[8];
  // Two tiles, the spacer, two sign tiles and the null take 6 of the 8 bytes.
  strcpy_(pict, tiles);
  if (sign) {
    strcat_(pict, "\x15");
    strcat_(pict, sign);
  }
  Text(kPictogramX, kPictogramY, pict, SYMBOL, ColInk);
}

prm Selected(const prm* tbl, uint8_t count) {
  const uint8_t i = DATA3.PARAMETR;
  if (i >= count) return {kNoRow, 0, 0, nullptr};
  return tbl[i];
}

const char* ParamName(const char* label) {
  // RowText gives null for a row past its table, so a null label can arrive here.
  if (!label) label = "";
  strccpy(s, label, '=');
  return s;
}

void ParamKeys(const char* label, const char* reset) {
  const char* name = ParamName(label);
  Btns[4] = kKeySet;
  Btns[5] = name;
  if (reset) {
    Btns[2] = reset;
    Btns[3] = name;
  }
}

void RunKeys(const char* set_what) {
  if ((DATA3.TLAC & kTlacOffs) && DATA3.AUT_STAV == 0) {
    Btns[0] = kKeySet;
    Btns[1] = set_what;
  } else {
    Btns[0] = kKeyGoTo;
    Btns[1] = "WSP";
  }
  Btns[6] = kKeyXZ;
}

const char* AxisLetter() { return (DATA3.TLAC & kTlacZ) ? "Z" : "X"; }

void Wheel(HwSpot at, uint8_t mode) {
  HandWheel(HWPos[at].x, static_cast<uint8_t>(HWPos[at].y), mode);
}

void XWheel() { Wheel(kHwX, (DATA3.TLAC & kTlacMulX) ? 1 : 0); }

void ZWheel() { Wheel(kHwZ, (DATA3.TLAC & kTlacMulZ) ? 2 : 0); }

void ListWheel(uint8_t m) { Wheel(kHwList, (DATA3.TLAC & kTlacMulX) ? m : 0); }

void OverrideWheel() {
  if ((DATA3.TLAC & (kTlacOverrideWheel | kTlacOffs)) && DATA3.AUT_STAV == 0) Wheel(kHwOverride, 0);
}

void CycleList(uint8_t rows, const char* const* labels, uint8_t n, uint8_t sel, uint8_t* pos,
               uint8_t hlt) {
  List(kListX, kListY, kListW, rows, labels, PrmP, n, sel, pos, hlt);
}

CyclePhaseView RunPhase(const CyclePhase* phases, size_t count, uint8_t bar_other) {
  const uint8_t phase = DATA3.AUT_STAV;
  for (size_t i = 0; i < count; ++i) {
    const CyclePhase& p = phases[i];
    if (p.aut_stav != phase) continue;
    // With kPhasesKK, AUT_STAV 4 and TCH_STAV 7 put 7 into DATA1.T1 and return row 1, bar mode 0.
    if (p.dwell) *p.dwell = DATA3.TCH_STAV;
    return {p.row, p.bar};
  }
  return {kNoRow, bar_other};
}
