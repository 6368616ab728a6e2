// Interim drawing entry points until the drawing stack lands.
#include "graphics/draw.h"
#include "graphics/panel.h"
#include "graphics/text.h"
#include "graphics/vram.h"

const uint8_t PALETTE[48] = {0,  0,  0,  32, 32, 32, 0,  0,  40, 0,  29, 63, 0,  40, 0,  0,
                             63, 0,  0,  40, 40, 0,  63, 63, 40, 0,  0,  63, 0,  0,  40, 0,
                             40, 63, 0,  63, 40, 40, 0,  63, 63, 0,  48, 48, 48, 63, 63, 63};
int InitGraph() { return 0; }
void CloseGraph() {}
void DispPnl(int, int, int, int, int) {}
void Refresh() { Refresh_(9602, kFrameOffset); }
char GetPixel(unsigned x, unsigned y) { return static_cast<char>(GetPixel_(x, y)); }
void ClrScr(char) {}
