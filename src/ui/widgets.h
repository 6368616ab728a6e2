// Screen widgets: immediate-mode calls that each draw one element whole into
// the off-screen frame and keep no state. Text placement, backgrounds, the
// raised and sunken zones, read-out fields, badges, the soft keys with their
// labels (Btns), the hand wheel (HWPos), the old LCD and the table bar graph.
//
// y is computed in 8 bits (y plus an offset wraps at 256) and x in 16 bits,
// as the frame addresses them; nothing is clipped. A null text draws nothing.
#pragma once
#include <cstdint>

// Colour roles of the widgets, by palette index. Several roles share an
// index; each name says what it paints.
enum UiColor : char {
  ColInk = 0,       // black: text, inner top and left edge of sunken fields
  ColShade = 1,     // dark grey: outer top and left edge of sunken fields, the
                    // screen's bottom and right edge, drop shadows, the shade
                    // of light grey zones
  ColKeyShade = 2,  // dark blue: shade of the soft-key zones
  ColKey = 3,       // blue: soft-key zones, the normal list highlight bar
  ColLcd = 5,       // bright green: face of the old LCD
  ColHelpDark = 6,  // dark cyan: one layer of the help symbol
  ColBadge = 7,     // cyan: mode badge, the link-lost message fill
  ColAlert = 9,     // red: active reversal-point markers, error fill, the
                    // text of a value being changed
  ColMarker = 11,   // magenta: position marker of the bar graph
  ColAccent = 13,   // yellow: soft-key text, program badge, hand-wheel face,
                    // warning fill, the bar of a value being changed
  ColFace = 14,     // light grey: screen face, inner bottom and right edge of
                    // sunken fields, bar-graph track, inactive markers
  ColField = 15,    // white: field background, light edge of raised zones
};

// [SECTION] Text placement
// Centred on x: left edge x - width/2 + 1. Right-aligned: left edge x - width.
void CText(unsigned x, uint8_t y, const char* str, char font, char color);
void RText(unsigned x, uint8_t y, const char* str, char font, char color);

// [SECTION] Backgrounds and zones
void ScrBkgr();   // light grey face, white top and left, dark bottom and right
void LogoBkgr();  // sunken white panel (8, 8)..(261, 195)
// Raised zone; shade 1 for colour 14, else colour - 1.
void FZone1(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color);
// Raised zone over a drop shadow 4 pixels right and down; shade colour - 1.
void FZone1S(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh, char color);
// Etched frame: dark outline, then a white one a pixel right and down.
void Box(unsigned xl, uint8_t yl, unsigned xh, uint8_t yh);
// Sunken white field (x, y)..(x+w, y+h); its bottom row and right column
// stay white.
void SunkenField(unsigned x, uint8_t y, unsigned w, uint8_t h);

// [SECTION] Read-out fields
void WinL(unsigned x, uint8_t y, const char* ltxt, const char* rtxt);  // large, 130 x 23
void WinS(unsigned x, uint8_t y, const char* lbl, const char* txt);    // small, caption above
void PgmInfo(unsigned x, uint8_t y, unsigned w, const char* txt);      // one line of info

// [SECTION] Badges and soft keys
void Label(const char* L);     // cyan mode badge (10, 10)..(50, 50)
void PgmLabel(const char* P);  // yellow program badge (60, 10)..(100, 50)

// Soft-key labels of the current frame: entries 2k and 2k+1 are the first
// and second line of F(k+1); null is an empty line. Screen clears them at
// the start of every frame.
extern const char* Btns[8];
// The four blue key zones, then the labels of BTxt (always Btns).
void Buttons(const char* const* BTxt);

// [SECTION] Hand wheel, LCD, bar graph
struct HWPoint {
  uint16_t x, y;  // y is used as the 8-bit frame row
};
extern const HWPoint HWPos[9];
// Wheel at (x, y+7); mode 1..3 puts 10x, 20x or 100x above it at (x, y).
void HandWheel(unsigned x, uint8_t y, uint8_t mode);
// The controller's former 2 x 16 LCD from DATA3.LCD1/LCD2, 103 x 24 pixels.
void OldLCD(unsigned x, uint8_t y);
// Table travel: position x and the reversal points lx, px in graph pixels.
// sts bits: 0 lx active, 1 lx blinks, 2 lx short, 4 px active, 5 px blinks,
// 6 px short, 7 position marker blinks. Blinking follows bflag.
void ZBarGraph(int16_t x, int16_t lx, int16_t px, uint8_t sts);
