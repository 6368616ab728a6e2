// Video memory: one colour index per pixel of the old adapter's 64 KiB
// planar address space, so every routine keeps the original addressing.
//
//   pixel index = 8 x byte offset + (7 - bit), bit 7 the leftmost pixel
//   screen      offsets 0..38399      640 x 480, 80 bytes a row
//   frame       offsets 40000..59159  320 x 240, same 80-byte pitch; the
//                                     40 bytes right of each row are unshown
//   scratch     offset 65535
//
// Offsets are computed in 16 bits as the original did, so drawing off the
// frame lands where it always landed and no index ever leaves the array.
#pragma once
#include <cstddef>
#include <cstdint>

#include "graphics/geometry.h"

constexpr size_t kVramPixels = 65536u * 8u;
extern uint8_t VRAM[kVramPixels];

constexpr uint16_t kFrameOffset = 40000;

// Index of frame pixel (x, y); x is taken as a signed 16-bit number and the
// byte offset wraps at 64 KiB.
inline size_t FramePix(int16_t x, int y) {
  uint16_t off = static_cast<uint16_t>(kFrameOffset + 80 * y + (x >> 3));
  return static_cast<size_t>(off) * 8u + static_cast<size_t>(x & 7);
}

// Opens the display with the palette (16 x red, green, blue, 0..63), the
// screen black: 0 done, 1 no display.
int InitGraph_(const uint8_t* palette);
// Clears the screen and closes the display.
void CloseGraph_();
// Writes the planar cell (byte k = plane k) to the eight pixels at offset.
void Write_(uint16_t offset, uint32_t cell);
// Copies the frame's 240 rows of 40 bytes from src to dst, pitch 80.
void Refresh_(uint16_t dst, uint16_t src);
// Colour index of a visible screen pixel (x 0..639, y 0..479).
uint8_t GetPixel_(unsigned x, unsigned y);
// The whole visible screen to colour 0.
void CLRSCR_();
// Every pixel of the address space to 0 (start-up, tests).
void ClearVram();
// The visible 640 x 480 screen, one index a pixel, row by row.
inline const uint8_t* ScreenPixels() { return VRAM; }
