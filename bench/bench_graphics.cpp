// The CPU cost of one screen's fixed work: clearing the frame, copying it
// into the display window and converting the 640 x 480 screen to RGB for
// the window, next to the plain fill of a 320 x 240 byte frame that a
// frame buffer of one byte a pixel would cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/draw.h"
#include "graphics/panel.h"
#include "graphics/vram.h"
#include "platform/display.h"

namespace {

// The baseline: memset of a 320 x 240 frame of one byte a pixel.
void BM_MemsetFrame(benchmark::State& state) {
  std::vector<uint8_t> frame(kFrameW * kFrameH);
  char c = 0;
  for (auto _ : state) {
    std::memset(frame.data(), c++ & 15, frame.size());
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemsetFrame);

void BM_ClrScr(benchmark::State& state) {
  char c = 0;
  for (auto _ : state) {
    ClrScr(c++ & 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClrScr);

// The widgets' backgrounds and zones: a filled rectangle over the frame.
void BM_FillWinFrame(benchmark::State& state) {
  char c = 0;
  for (auto _ : state) {
    FillWin(0, 0, 319, 239, c++ & 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FillWinFrame);

void BM_Refresh(benchmark::State& state) {
  for (auto _ : state) {
    Refresh_(9602, kFrameOffset);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Refresh);

void BM_ConvertScreen(benchmark::State& state) {
  uint32_t rgb[16];
  PaletteToRgb(PALETTE, rgb);
  std::vector<uint32_t> out(kDisplayW * kDisplayH);
  for (auto _ : state) {
    ConvertScreen(ScreenPixels(), rgb, out.data(), kDisplayW);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ConvertScreen);

// One screen's fixed work: ClrScr, Refresh (headless: the copy only) and
// the conversion a present does into the window's pixel buffer.
void BM_ClrScrRefreshConvert(benchmark::State& state) {
  uint32_t rgb[16];
  PaletteToRgb(PALETTE, rgb);
  std::vector<uint32_t> out(kDisplayW * kDisplayH);
  char c = 0;
  for (auto _ : state) {
    ClrScr(c++ & 15);
    Refresh();
    ConvertScreen(ScreenPixels(), rgb, out.data(), kDisplayW);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ClrScrRefreshConvert);

}  // namespace
