// The CPU side of showing the screen: palette lookup, conversion and the
// letterbox geometry. No SDL here, so the benchmark and the tests use it
// directly.
#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/display.h"
#include "platform/fit.h"

static_assert(std::endian::native == std::endian::little, "pixel pairs are stored little-endian");

void PaletteToRgb(const uint8_t palette[48], uint32_t rgb[16]) {
  for (int c = 0; c < 16; ++c) {
    uint32_t v = 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const uint32_t six = palette[3 * c + k] & 63u;
      v |= ((six * 255u + 31u) / 63u) << (16 - 8 * k);
    }
    rgb[c] = v;
  }
}

void ConvertScreen(const uint8_t* screen, const uint32_t rgb[16], uint32_t* out, int pitch) {
  // Two pixels a lookup: the table holds every pair of colours, left pixel
  // in the low half (the first in memory).
  uint64_t pair[256];
  for (int i = 0; i < 256; ++i) pair[i] = rgb[i & 15] | uint64_t{rgb[i >> 4]} << 32;
  for (int y = 0; y < kDisplayH; ++y) {
    const uint8_t* src = screen + y * kDisplayW;
    uint32_t* dst = out + static_cast<long>(y) * pitch;
    for (int x = 0; x < kDisplayW; x += 2) {
      const uint64_t two = pair[(src[x] & 15) | (src[x + 1] & 15) << 4];
      std::memcpy(dst + x, &two, 8);
    }
  }
}

ScreenRect FitScreen(int out_w, int out_h) { return FitPicture(FitMode::Whole, out_w, out_h).dst; }

int InitialScale(int requested, int usable_w, int usable_h) {
  if (requested > 0) return requested;
  // Room for a title bar and borders, which the usable area still includes.
  constexpr int kDecorations = 64;
  return std::max(1, std::min(usable_w / kDisplayW, (usable_h - kDecorations) / kDisplayH));
}
