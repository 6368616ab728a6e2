#include "app/capture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "graphics/panel.h"
#include "graphics/vram.h"
#include "link/records.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/log.h"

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

constexpr int kLeft = 12, kTop = 116, kRowBytes = kCaptureW / 2;

}  // namespace

// Row by row from the visible screen, as GetPixel reads it: the area lies
// well inside the screen, so no offset wraps.
void CaptureIndices(uint8_t* out) {
  static_assert((kTop + kCaptureH - 1) * kScreenW + kLeft + kCaptureW <= kScreenW * kScreenH);
  const uint8_t* screen = ScreenPixels();
  for (int r = 0; r < kCaptureH; ++r) {
    const uint8_t* row = screen + (kTop + r) * kScreenW + kLeft;
    for (int x = 0; x < kCaptureW; ++x) *out++ = row[x] & 0x0F;
  }
}

void BuildBMP(uint8_t* out) {
  std::memcpy(out, BMPhdr.b, sizeof BMPhdr.b);
  uint8_t* p = out + sizeof BMPhdr.b;
  for (int i = 0; i < 16; ++i) {
    *p++ = static_cast<uint8_t>(PALETTE[3 * i + 2] << 2);
    *p++ = static_cast<uint8_t>(PALETTE[3 * i + 1] << 2);
    *p++ = static_cast<uint8_t>(PALETTE[3 * i] << 2);
    *p++ = 0;
  }
  // Rows bottom-up, two pixels a byte, the left one in the high half.
  static uint8_t area[kCaptureW * kCaptureH];
  CaptureIndices(area);
  for (int r = kCaptureH - 1; r >= 0; --r) {
    const uint8_t* row = area + r * kCaptureW;
    for (int j = 0; j < kRowBytes; ++j)
      *p++ = static_cast<uint8_t>(row[2 * j] << 4 | row[2 * j + 1]);
  }
}

void SaveBMP() {
  static uint8_t image[kBmpFileBytes];
  char name[16];
  std::snprintf(name, sizeof name, "SCR_%02X.BMP", DATA3.REZIM);
  BuildBMP(image);
  // The display itself must not change, so the sign that the capture was
  // taken is the window's title for a moment, and a line for the log.
  const std::string path = InWorkFolder(name);
  const bool saved = WriteFileAtomic(path.c_str(), image, sizeof image);
  const std::string why = saved ? "" : LastWriteError();
  LogPrintf("r94panel: %s %s%s\n", saved ? "saved" : "cannot save", path.c_str(),
            why.empty() ? "" : (": " + why).c_str());
  DisplayNotice((std::string(saved ? "saved " : "cannot save ") + name).c_str());
}

void RemoveBmpLeftovers() {
  for (int mode = 0; mode <= 0xFF; ++mode) {
    char name[16];
    std::snprintf(name, sizeof name, "SCR_%02X.BMP", mode);
    RemoveLeftoverOf(InWorkFolder(name).c_str());
  }
}
