#include "app/capture.h"

#include <cstdio>
#include <cstring>

#include "graphics/draw.h"
#include "graphics/panel.h"
#include "link/records.h"
#include "platform/files.h"

namespace {

// The constant 54-byte header: 328 x 248, one plane, 4 bits a pixel, no
// compression, rows bottom-up, 3780 pixels per metre.
struct Header {
  uint8_t b[54] = {};
  constexpr void Put(int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  constexpr Header() {
    Put(0, 'B' | 'M' << 8, 2);
    Put(2, kBmpFileBytes, 4);
    Put(10, 118, 4);
    Put(14, 40, 4);
    Put(18, 328, 4);
    Put(22, 248, 4);
    Put(26, 1, 2);
    Put(28, 4, 2);
    Put(34, 248 * 164, 4);
    Put(38, 3780, 4);
    Put(42, 3780, 4);
  }
};
constexpr Header BMPhdr;

constexpr int kLeft = 12, kBottom = 363, kRows = 248, kRowBytes = 164;

}  // namespace

void BuildBMP(uint8_t* out) {
  std::memcpy(out, BMPhdr.b, sizeof BMPhdr.b);
  uint8_t* p = out + sizeof BMPhdr.b;
  for (int i = 0; i < 16; ++i) {
    *p++ = static_cast<uint8_t>(PALETTE[3 * i + 2] << 2);
    *p++ = static_cast<uint8_t>(PALETTE[3 * i + 1] << 2);
    *p++ = static_cast<uint8_t>(PALETTE[3 * i] << 2);
    *p++ = 0;
  }
  for (int r = 0; r < kRows; ++r) {
    const unsigned y = static_cast<unsigned>(kBottom - r);
    for (int j = 0; j < kRowBytes; ++j) {
      const unsigned x = static_cast<unsigned>(kLeft + 2 * j);
      *p++ = static_cast<uint8_t>((GetPixel(x, y) & 0x0F) << 4 | (GetPixel(x + 1, y) & 0x0F));
    }
  }
}

void SaveBMP() {
  static uint8_t image[kBmpFileBytes];
  char name[16];
  std::snprintf(name, sizeof name, "SCR_%02X.BMP", DATA3.REZIM);
  BuildBMP(image);
  WriteFileAtomic(name, image, sizeof image);
}

void RemoveBmpLeftovers() {
  for (int mode = 0; mode <= 0xFF; ++mode) {
    char name[16];
    std::snprintf(name, sizeof name, "SCR_%02X.BMP", mode);
    RemoveLeftoverOf(name);
  }
}
