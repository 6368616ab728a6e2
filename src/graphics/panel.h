// The panel picture around the display: background, frames, key bars, the
// switch plate, the key and knob images that follow the operator's input,
// the frame's copy into the display window, and the logo. Also the four
// memory banks of the old panel's display controller, reserved while the
// panel is up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/geometry.h"

extern const uint8_t PALETTE[48];  // 16 colours as red, green, blue, 0..63

// Key images: FKP[k][0] released, FKP[k][1] pressed, for F(k+1). Knob
// images by switch position: 0..4 point at the plate's five dots, 5 and 6
// are the two positions past the last dot that the selector also reaches.
extern const uint32_t* FKP[4][2];
extern const uint32_t* FSP[kSwitchPositions];

// The key states and switch position the screen shows now; -1 until the
// first DispPnl after InitGraph.
extern int Fn1F, Fn2F, Fn3F, Fn4F, FnSwF;

// The four banks and the 64 KiB windows inside them, each starting at the
// first 16-byte boundary after its bank's first byte.
constexpr size_t kBankBytes = 65600;
extern uint8_t* vbuf[4];
extern uint8_t* vbufWin[4];
// How the banks are obtained and given back (tests put failing ones in).
extern void* (*VbufAlloc)(size_t);
extern void (*VbufFree)(void*);

// Reserves the four memory banks, opens the display and draws the panel.
// 0 when the panel is up, 1 when that failed; GraphError says why.
int InitGraph();
const char* GraphError();
void CloseGraph();
// Redraws only the key and knob images whose state changed, into the screen;
// the window shows them with the pass's Refresh, one update a pass. A key state
// other than 0 or 1, or a switch position outside 0..6, has no image: it
// draws nothing and leaves the last image standing.
void DispPnl(int fn1, int fn2, int fn3, int fn4, int fnsw);
// Shows the frame at screen (16, 120)..(335, 359).
void Refresh();
// Draws the set bits of a monochrome record (width in bytes, height,
// colour, rows of bits, bit 7 leftmost) with its top-left corner at frame
// (8 x, y); rows wrap at y 256.
void Logo(uint8_t x, uint8_t y, const uint8_t* logo);
