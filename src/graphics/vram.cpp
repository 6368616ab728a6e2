#include "graphics/vram.h"

#include <bit>
#include <cstring>

#include "graphics/screen_out.h"

uint8_t VRAM[kVramPixels];
ScreenOutput ScreenOut;

namespace {

// Spread[b]: the eight bits of a plane byte as eight pixel bytes holding
// 0 or 1, the leftmost pixel (bit 7) first in memory.
struct SpreadTable {
  uint64_t v[256];
  constexpr SpreadTable() : v() {
    for (int b = 0; b < 256; ++b)
      for (int p = 0; p < 8; ++p)
        if (b & (0x80 >> p)) v[b] |= uint64_t{1} << (8 * p);
  }
};
constexpr SpreadTable kSpread;
static_assert(std::endian::native == std::endian::little, "pixel bytes are stored little-endian");

}  // namespace

void Write_(uint16_t offset, uint32_t cell) {
  const uint64_t pixels = kSpread.v[cell & 0xFF] | kSpread.v[(cell >> 8) & 0xFF] << 1 |
                          kSpread.v[(cell >> 16) & 0xFF] << 2 | kSpread.v[cell >> 24] << 3;
  std::memcpy(VRAM + static_cast<size_t>(offset) * 8u, &pixels, 8);
}

void Refresh_(uint16_t dst, uint16_t src) {
  constexpr unsigned kRowBytes = kFrameW / 8;
  for (int row = 0; row < kFrameH; ++row) {
    if (dst + kRowBytes <= 65536u && src + kRowBytes <= 65536u) {
      std::memmove(VRAM + dst * 8u, VRAM + src * 8u, kRowBytes * 8u);
    } else {
      // A row that runs past the end of the address space wraps byte by
      // byte, as the 16-bit offsets did.
      for (unsigned b = 0; b < kRowBytes; ++b)
        std::memmove(VRAM + static_cast<uint16_t>(dst + b) * 8u,
                     VRAM + static_cast<uint16_t>(src + b) * 8u, 8);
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

// The mode change left the screen black; the frame keeps what it holds.
int InitGraph_(const uint8_t* palette) {
  CLRSCR_();
  return ScreenOut.open ? ScreenOut.open(palette) : 0;
}

void CloseGraph_() {
  CLRSCR_();
  if (ScreenOut.close) ScreenOut.close();
}
