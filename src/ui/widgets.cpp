#include "ui/widgets.h"

#include "graphics/draw.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/records.h"

namespace {

// Frame arithmetic as the display takes it: x in 16 bits, y in 8.
unsigned X(unsigned v) { return static_cast<uint16_t>(v); }
uint8_t Y(unsigned v) { return static_cast<uint8_t>(v); }

char Shade(char color) { return static_cast<char>(color - 1); }

void Outline(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color) {
  HLine(xl, xh, yl, color);
  VLine(xl, yl, yh, color);
  VLine(xh, yl, yh, color);
  HLine(xl, xh, yh, color);
}

// Raised zone with a given shade for its bottom and right edge.
void Raised(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color, char shade) {
  FillWin(xl, yl, xh, yh, color);
  HLine(xl, xh, yh, shade);
  VLine(xh, yl, yh, shade);
  HLine(xl, xh, yl, ColField);
  VLine(xl, yl, yh, ColField);
}

}  // namespace

// [SECTION] Text placement

void CText(unsigned x, uint8_t y, const char* str, char font, char color) {
  if (!str) return;
  Text(X(x - GetTextWidth(str, font) / 2 + 1), y, str, font, color);
}

void RText(unsigned x, uint8_t y, const char* str, char font, char color) {
  if (!str) return;
  Text(X(x - GetTextWidth(str, font)), y, str, font, color);
}

// [SECTION] Backgrounds and zones

void ScrBkgr() {
  ClrScr(ColFace);
  HLine(0, 319, 239, ColShade);
  VLine(319, 0, 239, ColShade);
  HLine(0, 319, 0, ColField);
  VLine(0, 0, 239, ColField);
}

void LogoBkgr() { SunkenField(8, 8, 253, 187); }

void FZone1(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color) {
  Raised(xl, yl, xh, yh, color, color == ColFace ? static_cast<char>(ColShade) : Shade(color));
}

void FZone1S(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color) {
  FillWin(X(xl + 4), Y(yl + 4), X(xh + 4), Y(yh + 4), ColShade);
  Raised(xl, yl, xh, yh, color, Shade(color));
}

void Box(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh) {
  Outline(xl, yl, xh, yh, ColShade);
  Outline(X(xl + 1), Y(yl + 1), X(xh + 1), Y(yh + 1), ColField);
}

void SunkenField(unsigned x, uint8_t y, unsigned w, uint8_t h) {
  const unsigned r = X(x + w), ri = X(x + w - 1), li = X(x + 1);
  const uint8_t b = Y(y + h), bi = Y(y + h - 1), ti = Y(y + 1);
  FillWin(x, y, r, b, ColField);
  HLine(x, r, y, ColShade);
  VLine(x, y, b, ColShade);
  HLine(li, ri, bi, ColFace);
  VLine(ri, ti, bi, ColFace);
  HLine(li, ri, ti, ColInk);
  VLine(li, ti, bi, ColInk);
}

// [SECTION] Read-out fields

void WinL(unsigned x, uint8_t y, const char* ltxt, const char* rtxt) {
  SunkenField(x, y, 130, 23);
  if (ltxt) Text(X(x + 5), Y(y + 5), ltxt, LARGE, ColInk);
  RText(X(x + 127), Y(y + 5), rtxt, LARGE, ColInk);
}

void WinS(unsigned x, uint8_t y, const char* lbl, const char* txt) {
  SunkenField(x, y, 50, 14);
  if (lbl) Text(X(x + 2), Y(y - 12), lbl, SMALL, ColInk);
  CText(X(x + 25), Y(y + 4), txt, SYSTEM, ColInk);
}

void PgmInfo(unsigned x, uint8_t y, unsigned w, const char* txt) {
  SunkenField(x, y, w, 16);
  if (txt) Text(X(x + 5), Y(y + 2), txt, SMALL, ColInk);
}

// [SECTION] Badges and soft keys

void Label(const char* L) {
  FZone1S(10, 10, 50, 50, ColBadge);
  CText(30, 18, L, LARGE, ColInk);
}

void PgmLabel(const char* P) {
  FZone1S(60, 10, 100, 50, ColAccent);
  CText(80, 18, P, LARGE, ColInk);
}

const char* Btns[8];

void Buttons(const char* const* BTxt) {
  for (unsigned k = 0; k < 4; ++k) FZone1S(270, Y(10 + 60 * k), 310, Y(50 + 60 * k), ColKey);
  for (unsigned k = 0; k < 4; ++k) {
    const char* line1 = BTxt[2 * k];
    const char* line2 = BTxt[2 * k + 1];
    if (line2) {
      CText(290, Y(18 + 60 * k), line1, SYSTEM, ColAccent);
      CText(290, Y(31 + 60 * k), line2, SYSTEM, ColAccent);
    } else if (line1) {
      CText(290, Y(25 + 60 * k), line1, SYSTEM, ColAccent);
    }
  }
}

// [SECTION] Hand wheel, LCD, bar graph

const HWPoint HWPos[9] = {
    {141, 63},   // beside the X read-out
    {141, 153},  // beside the Z read-out
    {141, 123},  // beside the difference read-out
    {141, 93},   // beside the Override and Offset fields
    {148, 16},   // left of a parameter list
    {8, 64},     // set-up screen, at rest
    {8, 172},    // set-up screen, while a value is set
    {8, 64},     // left of the group-step list
    {158, 64},   // between the two group lists
};

void HandWheel(unsigned x, uint8_t y, uint8_t mode) {
  Char(x, Y(y + 7), 0x10, SYMBOL, ColInk);
  Char(x, Y(y + 7), 0x11, SYMBOL, ColAccent);
  if (mode) Char(x, y, static_cast<char>(0x11 + mode), SYMBOL, ColInk);
}

void OldLCD(unsigned x, uint8_t y) {
  FillWin(X(x + 2), Y(y + 2), X(x + 100), Y(y + 21), ColLcd);
  for (unsigned r : {0u, 1u, 22u, 23u}) HLine(x, X(x + 102), Y(y + r), ColInk);
  for (unsigned c : {0u, 1u, 101u, 102u}) VLine(X(x + c), y, Y(y + 23), ColInk);
  const uint8_t* lines[2] = {DATA3.LCD1, DATA3.LCD2};
  for (unsigned l = 0; l < 2; ++l)
    for (unsigned i = 0; i < 16; ++i) {
      const int8_t c = static_cast<int8_t>(lines[l][i]);
      // Control codes and the upper half have no LCD glyph: a blank cell.
      const char glyph = static_cast<char>(c < 0x20 ? 0xA0 : c + 0x80);
      Char(X(x + 4 + 6 * i), Y(y + 4 + 9 * l), glyph, SYMBOL, ColInk);
    }
}

void ZBarGraph(int16_t x, int16_t lx, int16_t px, uint8_t sts) {
  const bool dark = bflag.load() == 0;  // the hidden phase of a blinking part
  FZone1(8, 187, 261, 190, ColFace);
  if (x >= -5 && x <= 238) {
    const char c = (sts & 0x80) && dark ? ColFace : ColMarker;
    FZone1(X(x + 14), 184, X(x + 22), 193, c);
  }
  if (lx >= 0 && lx <= 233) {
    const uint8_t top = (sts & 0x04) || (lx - 14 < x && x < lx) ? 194 : 191;
    const char c = !(sts & 0x01) || ((sts & 0x02) && dark) ? ColFace : ColAlert;
    FZone1(X(lx + 9), top, X(lx + 13), 198, c);
  }
  if (px >= 0 && px <= 233) {
    const uint8_t top = (sts & 0x40) || (px < x && x < px + 14) ? 194 : 191;
    const char c = !(sts & 0x10) || ((sts & 0x20) && dark) ? ColFace : ColAlert;
    FZone1(X(px + 23), top, X(px + 27), 198, c);
  }
}
