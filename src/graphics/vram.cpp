#include "graphics/vram.h"

#include <cstring>

uint8_t VRAM[kVramPixels];

void Write_(uint16_t offset, uint32_t cell) {
  uint8_t* p = VRAM + static_cast<size_t>(offset) * 8u;
  for (int bit = 7; bit >= 0; --bit) {
    uint8_t c = 0;
    for (int k = 0; k < 4; ++k) c |= static_cast<uint8_t>(((cell >> (8 * k + bit)) & 1u) << k);
    *p++ = c;
  }
}

void Refresh_(uint16_t dst, uint16_t src) {
  for (int row = 0; row < kFrameH; ++row) {
    for (int b = 0; b < 40; ++b) {
      // Byte by byte with 16-bit offsets, as the latched copy ran.
      uint16_t d = static_cast<uint16_t>(dst + b);
      uint16_t s = static_cast<uint16_t>(src + b);
      std::memmove(VRAM + d * 8u, VRAM + s * 8u, 8);
    }
    dst = static_cast<uint16_t>(dst + 80);
    src = static_cast<uint16_t>(src + 80);
  }
}

uint8_t GetPixel_(unsigned x, unsigned y) {
  uint16_t off = static_cast<uint16_t>(80 * y + x / 8);
  return VRAM[off * 8u + (x & 7)] & 0x0F;
}

void CLRSCR_() { std::memset(VRAM, 0, 38400u * 8u); }

void ClearVram() { std::memset(VRAM, 0, sizeof VRAM); }
