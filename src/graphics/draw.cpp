#include "graphics/draw.h"

#include <cstring>

#include "graphics/raster.h"
#include "graphics/vram.h"

// Byte k of cmask[c] is 0xFF when bit k of c is set: eight pixels of c.
constexpr uint32_t Cell(int c) {
  uint32_t v = 0;
  for (int k = 0; k < 4; ++k)
    if (c & (1 << k)) v |= 0xFFu << (8 * k);
  return v;
}
const uint32_t cmask[16] = {Cell(0),  Cell(1),  Cell(2),  Cell(3), Cell(4),  Cell(5),
                            Cell(6),  Cell(7),  Cell(8),  Cell(9), Cell(10), Cell(11),
                            Cell(12), Cell(13), Cell(14), Cell(15)};

void Pixel(unsigned x, uint8_t y, char color) { PutPixel_(x & 0xFFFF, y, color); }

char GetPixel(unsigned x, unsigned y) { return static_cast<char>(GetPixel_(x, y)); }

void VLine(unsigned x, uint8_t ys, uint8_t ye, char color) { VLine_(x & 0xFFFF, ys, ye, color); }

void HLine(unsigned xs, unsigned xe, uint8_t y, char color) {
  HLine_(xs & 0xFFFF, xe & 0xFFFF, y, color);
}

void DotVLine(unsigned x, uint8_t ys, uint8_t ye, char color, uint8_t mask) {
  DVLine_(x & 0xFFFF, ys, ye, mask, color);
}

void DotHLine(unsigned xs, unsigned xe, uint8_t y, char color, uint8_t mask) {
  DHLine_(xs & 0xFFFF, xe & 0xFFFF, y, mask, color);
}

void Line(unsigned xs, uint8_t ys, unsigned xe, uint8_t ye, char color) {
  Line_(xs & 0xFFFF, ys, xe & 0xFFFF, ye, color);
}

void FillWin(unsigned left, uint8_t top, unsigned right, uint8_t bottom, char color) {
  FillWin_(left & 0xFFFF, top, right & 0xFFFF, bottom, color);
}

// Each row's 40 cells of cmask[color] are 320 pixels of one colour, so a
// row is one fill.
void ClrScr(char color) {
  const uint8_t c = static_cast<uint8_t>(color & 0x0F);
  for (int row = 0; row < kFrameH; ++row) std::memset(VRAM + FramePix(0, row), c, kFrameW);
}
