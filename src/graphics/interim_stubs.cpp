// Interim panel entry points until the panel picture lands.
#include "graphics/panel.h"
#include "graphics/vram.h"

const uint8_t PALETTE[48] = {0,  0,  0,  32, 32, 32, 0,  0,  40, 0,  29, 63, 0,  40, 0,  0,
                             63, 0,  0,  40, 40, 0,  63, 63, 40, 0,  0,  63, 0,  0,  40, 0,
                             40, 63, 0,  63, 40, 40, 0,  63, 63, 0,  48, 48, 48, 63, 63, 63};
int InitGraph() { return 0; }
void CloseGraph() {}
void DispPnl(int, int, int, int, int) {}
// 9602 = 80 * 120 + 16 / 8 is the screen byte of the display window's corner (16, 120), at 80
// bytes a row and eight pixels a byte.
void Refresh() { Refresh_(9602, kFrameOffset); }
void Logo(uint8_t, uint8_t, const uint8_t*) {}
