#include "graphics/panel.h"

#include <cstdlib>

#include "graphics/art.h"
#include "graphics/draw.h"
#include "graphics/geometry.h"
#include "graphics/screen_out.h"
#include "graphics/vram.h"

const uint8_t PALETTE[48] = {
    0,  0,  0,   // 0 black
    32, 32, 32,  // 1 dark grey
    0,  0,  40,  // 2 dark blue
    0,  29, 63,  // 3 blue
    0,  40, 0,   // 4 dark green
    0,  63, 0,   // 5 bright green
    0,  40, 40,  // 6 dark cyan
    0,  63, 63,  // 7 cyan
    40, 0,  0,   // 8 dark red
    63, 0,  0,   // 9 red
    40, 0,  40,  // 10 dark magenta
    63, 0,  63,  // 11 magenta
    40, 40, 0,   // 12 olive
    63, 63, 0,   // 13 yellow
    48, 48, 48,  // 14 light grey
    63, 63, 63,  // 15 white
};

const uint32_t* FKP[4][2] = {{F1Key, F1KeyP}, {F2Key, F2KeyP}, {F3Key, F3KeyP}, {F4Key, F4KeyP}};
const uint32_t* FSP[kSwitchPositions] = {FnSwA, FnSwB, FnSwC, FnSwD, FnSwE, FnSwP5, FnSwP6};

int Fn1F = -1, Fn2F = -1, Fn3F = -1, Fn4F = -1, FnSwF = -1;

uint8_t* vbuf[4];
uint8_t* vbufWin[4];
void* (*VbufAlloc)(size_t) = std::malloc;
void (*VbufFree)(void*) = std::free;

namespace {

const char* graph_error = "";

// The panel's screen rows and what covers them; a later rectangle lies over
// the earlier ones. Screen coordinates, inclusive.
struct Rect {
  int x0, y0, x1, y1;
  uint8_t colour;
};
constexpr int kWindowRight = kDisplayWindowX + kFrameW - 1,
              kWindowBottom = kDisplayWindowY + kFrameH - 1;
constexpr Rect kLayout[] = {
    {0, kPanelTop, 639, kPanelBottom, 14},  // background, light grey
    {8, 112, 343, 367, 2},                  // outer frame, dark blue
    {12, 116, 339, 363, 0},                 // inner frame, black
    // display window, black until the first Refresh
    {kDisplayWindowX, kDisplayWindowY, kWindowRight, kWindowBottom, 0},
    {348, 140, 363, 159, 1},  // key bars, dark grey, left of each key
    {348, 200, 363, 219, 1},
    {348, 260, 363, 279, 1},
    {348, 320, 363, 339, 1},
};

uint8_t LayoutColour(int x, int y) {
  uint8_t c = 0;
  for (const Rect& r : kLayout)
    if (x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1) c = r.colour;
  return c;
}

// Screen byte offset of pixel (x, y), x a multiple of 8.
constexpr uint16_t ScreenOffset(int x, int y) { return static_cast<uint16_t>(80 * y + x / 8); }

// An image of planar cells, row by row, with its top-left corner at a byte
// boundary of the screen.
void DrawCells(int x, int y, int cells_per_row, int rows, const uint32_t* cells) {
  for (int r = 0; r < rows; ++r)
    for (int i = 0; i < cells_per_row; ++i)
      Write_(static_cast<uint16_t>(ScreenOffset(x, y + r) + i), cells[r * cells_per_row + i]);
}

// The images where graphics/geometry.h puts them, which is also where a
// pointer finds them.
constexpr int kKeyCellsPerRow = kKeyW / 8, kKeyRows = kKeyH;
constexpr int kPlateX = kPlateArea.x, kPlateY = kPlateArea.y, kPlateCellsPerRow = kPlateArea.w / 8,
              kPlateRows = kPlateArea.h;
constexpr int kKnobX = kKnobBand.x, kKnobY = kKnobBand.y, kKnobCellsPerRow = kKnobBand.w / 8,
              kKnobRows = kKnobBand.h;
static_assert(kKeyCellsPerRow * kKeyRows == kKeyCells);
static_assert(kPlateCellsPerRow * kPlateRows == kPlateCells);
static_assert(kKnobCellsPerRow * kKnobRows == kKnobCells);

// The display window's first byte on the screen: (16, 120).
constexpr uint16_t kWindowOffset = ScreenOffset(kDisplayWindowX, kDisplayWindowY);
static_assert(kWindowOffset == 9602);

void Present() {
  if (ScreenOut.present) ScreenOut.present(ScreenPixels());
}

// Gives back the banks obtained so far, in order.
void CloseGC() {
  for (int i = 0; i < 4; ++i) {
    if (vbuf[i]) VbufFree(vbuf[i]);
    vbuf[i] = nullptr;
    vbufWin[i] = nullptr;
  }
}

bool InitGC() {
  for (int i = 0; i < 4; ++i) {
    vbuf[i] = static_cast<uint8_t*>(VbufAlloc(kBankBytes));
    if (!vbuf[i]) {
      CloseGC();
      return false;
    }
    const uintptr_t a = reinterpret_cast<uintptr_t>(vbuf[i]);
    vbufWin[i] = vbuf[i] + ((a & ~uintptr_t{15}) + 16 - a);
  }
  return true;
}

}  // namespace

int InitGraph() {
  graph_error = "";
  if (!InitGC()) {
    graph_error = "out of memory for the display buffers";
    return 1;
  }
  if (InitGraph_(PALETTE) != 0) {
    graph_error = ScreenOut.error ? ScreenOut.error() : "cannot open the display";
    // The banks are not kept when the panel cannot come up.
    CloseGC();
    return 1;
  }
  for (int y = kPanelTop; y <= kPanelBottom; ++y)
    for (int x = 0; x < kScreenW; x += 8) {
      uint32_t cell = 0;
      for (int p = 0; p < 8; ++p) {
        const uint8_t c = LayoutColour(x + p, y);
        for (int k = 0; k < 4; ++k)
          if (c & (1 << k)) cell |= (0x80u >> p) << (8 * k);
      }
      Write_(ScreenOffset(x, y), cell);
    }
  DrawCells(kPlateX, kPlateY, kPlateCellsPerRow, kPlateRows, FnSw);
  // The keys and the knob come with the first DispPnl.
  Fn1F = Fn2F = Fn3F = Fn4F = FnSwF = -1;
  Present();
  return 0;
}

const char* GraphError() { return graph_error; }

void CloseGraph() {
  CloseGraph_();
  CloseGC();
}

void DispPnl(int fn1, int fn2, int fn3, int fn4, int fnsw) {
  const int fn[4] = {fn1, fn2, fn3, fn4};
  int* const shown[4] = {&Fn1F, &Fn2F, &Fn3F, &Fn4F};
  for (int k = 0; k < 4; ++k) {
    if (fn[k] == *shown[k] || (fn[k] != 0 && fn[k] != 1)) continue;
    *shown[k] = fn[k];
    DrawCells(kKeyX, kKeyY + kKeyPitchY * k, kKeyCellsPerRow, kKeyRows, FKP[k][fn[k]]);
  }
  if (fnsw != FnSwF && fnsw >= 0 && fnsw < kSwitchPositions) {
    FnSwF = fnsw;
    DrawCells(kKnobX, kKnobY, kKnobCellsPerRow, kKnobRows, FSP[fnsw]);
  }
}

void Refresh() {
  Refresh_(kWindowOffset, kFrameOffset);
  Present();
}

void Logo(uint8_t x, uint8_t y, const uint8_t* logo) {
  const unsigned w = logo[0], h = logo[1];
  const char colour = static_cast<char>(logo[2]);
  const uint8_t* bits = logo + 3;
  for (unsigned j = 0; j < h; ++j)
    for (unsigned i = 0; i < w; ++i)
      for (int bit = 7; bit >= 0; --bit)
        if (bits[j * w + i] & (1 << bit))
          Pixel(8 * (x + i) + (7 - bit), static_cast<uint8_t>(y + j), colour);
}
