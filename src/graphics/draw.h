// Drawing primitives into the off-screen frame. Ranges are inclusive, ends
// may come in either order, nothing is clipped; x is unsigned 16-bit, y
// unsigned 8-bit, colours use their low four bits.
#pragma once
#include <cstdint>

extern const uint32_t cmask[16];  // eight pixels of colour c as a planar cell

void Pixel(unsigned x, uint8_t y, char color);
char GetPixel(unsigned x, unsigned y);  // visible screen, not the frame
void VLine(unsigned x, uint8_t ys, uint8_t ye, char color);
void HLine(unsigned xs, unsigned xe, uint8_t y, char color);
// Even rows when mask != 0, odd rows when mask == 0.
void DotVLine(unsigned x, uint8_t ys, uint8_t ye, char color, uint8_t mask);
// Even columns when mask == 0, odd columns when mask != 0.
void DotHLine(unsigned xs, unsigned xe, uint8_t y, char color, uint8_t mask);
void Line(unsigned xs, uint8_t ys, unsigned xe, uint8_t ye, char color);
void FillWin(unsigned left, uint8_t top, unsigned right, uint8_t bottom, char color);
void ClrScr(char color);
