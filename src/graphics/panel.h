// The panel picture around the display: background, frames, key bars, the
// switch plate, the key and knob images that follow the operator's input,
// the frame's copy into the display window, and the logo.
#pragma once
#include <cstdint>

extern const uint8_t PALETTE[48];  // 16 colours as red, green, blue, 0..63

// Reserves the four memory banks, opens the display and draws the panel.
// 0 when the panel is up, 1 when that failed.
int InitGraph();
void CloseGraph();
// Redraws only the key and knob images whose state changed.
void DispPnl(int fn1, int fn2, int fn3, int fn4, int fnsw);
// Shows the frame at screen (16, 120)..(335, 359).
void Refresh();
void Logo(uint8_t x, uint8_t y, const uint8_t* logo);
