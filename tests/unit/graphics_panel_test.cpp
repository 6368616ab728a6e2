// The panel picture on the screen: the layout InitGraph draws, the key and
// knob images DispPnl keeps in step, the frame's copy and the logo. Headless:
// no window, the screen is read from video memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "graphics/art.h"
#include "graphics/draw.h"
#include "graphics/geometry.h"
#include "graphics/panel.h"
#include "graphics/screen_out.h"
#include "graphics/vram.h"

namespace {

constexpr size_t kScreenPixels = 640u * 480u;

std::vector<uint8_t> ScreenSnapshot() { return {VRAM, VRAM + kScreenPixels}; }

// Colour of pixel p (0 leftmost) of a planar cell.
int CellPixel(uint32_t cell, int p) {
  int c = 0;
  for (int k = 0; k < 4; ++k) c |= ((cell >> (8 * k + 7 - p)) & 1) << k;
  return c;
}

struct Area {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};
Area KeyArea(int k) { return {368, 126 + 60 * k, 48, 49}; }
constexpr Area kKnob{488, 234, 80, 29};
constexpr Area kPlate{448, 181, 160, 136};

// The single colour of an area, or -1 if it has several.
int AreaColour(const Area& a) {
  const int c = static_cast<uint8_t>(GetPixel(a.x, a.y));
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x)
      if (GetPixel(x, y) != c) return -1;
  return c;
}

// Screen pixels that differ from a snapshot, all inside `a`? And how many.
size_t ChangedOnlyInside(const std::vector<uint8_t>& before, const Area& a, bool* outside) {
  size_t n = 0;
  *outside = false;
  for (size_t i = 0; i < kScreenPixels; ++i)
    if (VRAM[i] != before[i]) {
      ++n;
      if (!a.Contains(static_cast<int>(i % 640), static_cast<int>(i / 640))) *outside = true;
    }
  return n;
}

// An image of one colour, as planar cells.
std::vector<uint32_t> Solid(int cells, int colour) {
  return std::vector<uint32_t>(cells, cmask[colour]);
}

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_fkp_, FKP, sizeof FKP);
    std::memcpy(saved_fsp_, FSP, sizeof FSP);
    ClearVram();
    ASSERT_EQ(InitGraph(), 0);
  }
  void TearDown() override {
    CloseGraph();
    std::memcpy(FKP, saved_fkp_, sizeof FKP);
    std::memcpy(FSP, saved_fsp_, sizeof FSP);
  }

  // Fixture images in distinct colours: key k state s in 1 + 2k + s, knob
  // position p in 9 + p.
  void DistinctImages() {
    for (int k = 0; k < 4; ++k)
      for (int s = 0; s < 2; ++s) {
        keys_[k][s] = Solid(kKeyCells, 1 + 2 * k + s);
        FKP[k][s] = keys_[k][s].data();
      }
    for (int p = 0; p < kSwitchPositions; ++p) {
      knobs_[p] = Solid(kKnobCells, 9 + p);
      FSP[p] = knobs_[p].data();
    }
  }

  const uint32_t* saved_fkp_[4][2];
  const uint32_t* saved_fsp_[kSwitchPositions];
  std::vector<uint32_t> keys_[4][2];
  std::vector<uint32_t> knobs_[kSwitchPositions];
};

TEST_F(Panel, InitGraphDrawsTheLayout) {
  struct Point {
    int x, y, colour;
  } points[] = {
      {8, 112, 2},    {11, 115, 2},   {343, 367, 2},  {12, 116, 0},   {339, 363, 0},
      {16, 120, 0},   {335, 359, 0},  {350, 150, 1},  {348, 140, 1},  {363, 339, 1},
      {0, 104, 14},   {639, 375, 14}, {7, 112, 14},   {344, 367, 14}, {347, 140, 14},
      {364, 140, 14}, {348, 139, 14}, {348, 160, 14}, {400, 120, 14}, {620, 200, 14},
      {0, 103, 0},    {639, 376, 0},  {0, 0, 0},      {639, 479, 0},
  };
  for (const auto& p : points) EXPECT_EQ(GetPixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

TEST_F(Panel, InitGraphDrawsTheSwitchPlateFromItsImage) {
  for (int r = 0; r < kPlate.h; ++r)
    for (int x = 0; x < kPlate.w; ++x)
      ASSERT_EQ(GetPixel(kPlate.x + x, kPlate.y + r), CellPixel(FnSw[r * 20 + x / 8], x % 8))
          << x << "," << r;
}

// A tap finds a switch position on its dot and its pictogram: each area
// holds the whole of what the plate draws there (the pixel ring just outside
// it is plain plate), and the two positions without a dot lie on plain plate.
TEST_F(Panel, EachSwitchPositionAreaHoldsItsMarkWhole) {
  auto black_in = [](const PanelArea& a) {
    int n = 0;
    for (int y = a.y; y < a.y + a.h; ++y)
      for (int x = a.x; x < a.x + a.w; ++x) n += GetPixel(x, y) == 0;
    return n;
  };
  for (int p = 0; p < kSwitchPositions; ++p) {
    const PanelArea a = kSwitchPositionArea[p];
    const PanelArea ring{a.x - 1, a.y - 1, a.w + 2, a.h + 2};
    EXPECT_TRUE(kPlate.Contains(ring.x, ring.y) &&
                kPlate.Contains(ring.x + ring.w - 1, ring.y + ring.h - 1))
        << p;
    EXPECT_EQ(black_in(ring), black_in(a)) << "position " << p << " cut at its edge";
    if (p < 5)
      EXPECT_GT(black_in(a), 20) << "position " << p << " has no mark";
    else
      EXPECT_EQ(black_in(a), 0) << "position " << p;
  }
}

// The knob a drag turns is the disc the plate draws: every pixel of the
// plate's knob is inside it, and the plate around it is not.
TEST_F(Panel, TheKnobDiscIsTheKnobOnThePlate) {
  int outside = 0, inside_light = 0;
  for (int y = kPlate.y; y < kPlate.y + kPlate.h; ++y)
    for (int x = kPlate.x + 36; x < kPlate.x + 124; ++x) {
      bool in_position = false;
      for (const PanelArea& a : kSwitchPositionArea)
        in_position |= PanelArea{a.x - 1, a.y - 1, a.w + 2, a.h + 2}.Contains(x, y);
      if (in_position || y < kPlate.y + 30 || y >= kPlate.y + 120) continue;
      const bool drawn = GetPixel(x, y) != 14;
      if (drawn && !KnobContains(x, y)) ++outside;
      // Light grey inside the disc only where the knob's face shows it.
      if (!drawn && KnobContains(x, y) && (x - 527) * (x - 527) + (y - 256) * (y - 256) > 37 * 37)
        ++inside_light;
    }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(inside_light, 0);
}

TEST_F(Panel, InitGraphReservesFourBanksWithAlignedWindows) {
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(vbuf[i], nullptr);
    const uintptr_t bank = reinterpret_cast<uintptr_t>(vbuf[i]);
    const uintptr_t win = reinterpret_cast<uintptr_t>(vbufWin[i]);
    EXPECT_EQ(win % 16, 0u);
    EXPECT_GT(win, bank);
    EXPECT_LE(win + 65536, bank + kBankBytes);
  }
}

// Allocation that fails from a given call on, recording what is freed.
int alloc_calls, fail_from;
std::vector<void*> allocated, freed;
void* CountingAlloc(size_t n) {
  if (++alloc_calls >= fail_from) return nullptr;
  void* p = std::malloc(n);
  allocated.push_back(p);
  return p;
}
void CountingFree(void* p) {
  freed.push_back(p);
  std::free(p);
}

TEST(PanelStart, FailedBankGivesBackTheOthersAndDrawsNothing) {
  ClearVram();
  alloc_calls = 0;
  fail_from = 3;
  allocated.clear();
  freed.clear();
  VbufAlloc = CountingAlloc;
  VbufFree = CountingFree;
  const int result = InitGraph();
  VbufAlloc = std::malloc;
  VbufFree = std::free;
  EXPECT_EQ(result, 1);
  EXPECT_STRNE(GraphError(), "");
  EXPECT_EQ(freed, allocated);  // both, in the order obtained
  EXPECT_EQ(allocated.size(), 2u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vbuf[i], nullptr);
  EXPECT_EQ(GetPixel(0, 104), 0);
}

// The window the application installs: what it was asked to do.
struct FakeWindow {
  bool open_fails = false;
  int opens = 0, closes = 0, presents = 0;
  uint8_t shown_corner = 0xFF;  // screen pixel (16, 120) at the last present
};
FakeWindow fake;
int FakeOpen(const uint8_t*) {
  ++fake.opens;
  return fake.open_fails ? 1 : 0;
}
void FakeClose() { ++fake.closes; }
const char* FakeError() { return "no window here"; }
void FakePresent(const uint8_t* screen) {
  ++fake.presents;
  fake.shown_corner = screen[120 * 640 + 16];
}

TEST(PanelWindow, AWindowThatCannotOpenFailsTheStartWithItsReason) {
  ClearVram();
  fake = {};
  fake.open_fails = true;
  ScreenOut = {FakeOpen, FakeClose, FakeError, FakePresent};
  const int result = InitGraph();
  ScreenOut = {};
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(GraphError(), "no window here");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vbuf[i], nullptr);
  EXPECT_EQ(fake.presents, 0);
  EXPECT_EQ(GetPixel(0, 104), 0);
}

TEST(PanelWindow, TheWindowShowsThePanelAndEachRefreshedFrame) {
  ClearVram();
  fake = {};
  ScreenOut = {FakeOpen, FakeClose, FakeError, FakePresent};
  ASSERT_EQ(InitGraph(), 0);
  EXPECT_EQ(fake.opens, 1);
  EXPECT_EQ(fake.presents, 1);  // the panel, before the first frame
  EXPECT_EQ(fake.shown_corner, 0);
  Pixel(0, 0, 13);
  Refresh();
  EXPECT_EQ(fake.presents, 2);
  EXPECT_EQ(fake.shown_corner, 13);  // frame (0, 0) in the display window
  CloseGraph();
  ScreenOut = {};
  EXPECT_EQ(fake.closes, 1);
}

TEST_F(Panel, CloseGraphGivesTheBanksBackAndClearsTheScreen) {
  CloseGraph();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(vbuf[i], nullptr);
  EXPECT_EQ(GetPixel(0, 104), 0);
  ASSERT_EQ(InitGraph(), 0);  // for TearDown
}

TEST_F(Panel, FirstDispPnlDrawsEveryImageAndARepeatDrawsNothing) {
  DistinctImages();
  DispPnl(0, 0, 0, 0, 0);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(AreaColour(KeyArea(k)), 1 + 2 * k) << "F" << k + 1;
  EXPECT_EQ(AreaColour(kKnob), 9);

  // Paint over the images: a call with the same states must leave them.
  for (int k = 0; k < 4; ++k)
    for (int r = 0; r < 49; ++r)
      for (int i = 0; i < 6; ++i) Write_(80 * (126 + 60 * k + r) + 46 + i, cmask[15]);
  for (int r = 0; r < 29; ++r)
    for (int i = 0; i < 10; ++i) Write_(80 * (234 + r) + 61 + i, cmask[15]);
  const auto before = ScreenSnapshot();
  DispPnl(0, 0, 0, 0, 0);
  EXPECT_TRUE(ScreenSnapshot() == before);
}

TEST_F(Panel, DispPnlRedrawsOnlyWhatChanged) {
  DistinctImages();
  DispPnl(0, 0, 0, 0, 2);
  struct Step {
    int fn[4], sw;
    Area where;
    int colour;
  } steps[] = {
      {{0, 1, 0, 0}, 2, KeyArea(1), 4},  // F2 pressed
      {{0, 1, 0, 0}, 3, kKnob, 12},      // switch 2 -> 3
      {{0, 0, 0, 0}, 3, KeyArea(1), 3},  // F2 released
      {{0, 0, 0, 1}, 3, KeyArea(3), 8},  // F4 pressed
      {{0, 0, 0, 1}, 5, kKnob, 14},      // past the plate's last dot
      {{0, 0, 0, 1}, 6, kKnob, 15},
  };
  for (const auto& s : steps) {
    const auto before = ScreenSnapshot();
    DispPnl(s.fn[0], s.fn[1], s.fn[2], s.fn[3], s.sw);
    bool outside = false;
    EXPECT_GT(ChangedOnlyInside(before, s.where, &outside), 0u) << s.sw;
    EXPECT_FALSE(outside) << s.sw;
    EXPECT_EQ(AreaColour(s.where), s.colour) << s.sw;
  }
  EXPECT_EQ(FnSwF, 6);
  EXPECT_EQ(Fn4F, 1);
}

TEST_F(Panel, StatesWithoutAnImageDrawNothing) {
  DistinctImages();
  DispPnl(0, 0, 0, 0, 4);
  const auto before = ScreenSnapshot();
  for (int sw : {7, 200, -1, -100}) {
    DispPnl(0, 0, 0, 0, sw);
    EXPECT_TRUE(ScreenSnapshot() == before) << sw;
    EXPECT_EQ(FnSwF, 4) << sw;
  }
  DispPnl(2, 0, -1, 0, 4);
  EXPECT_TRUE(ScreenSnapshot() == before);
  EXPECT_EQ(Fn1F, 0);
  EXPECT_EQ(Fn3F, 0);
  // Back to a position with an image: drawn again.
  DispPnl(0, 0, 0, 0, 0);
  EXPECT_EQ(AreaColour(kKnob), 9);
}

TEST_F(Panel, ImagesArePlacedCellByCellRowByRow) {
  // Every cell different, so a cell out of place or order shows.
  std::vector<uint32_t> key(kKeyCells), knob(kKnobCells);
  for (int i = 0; i < kKeyCells; ++i) key[i] = cmask[i % 16] ^ (i & 0xFF);
  for (int i = 0; i < kKnobCells; ++i) knob[i] = cmask[(i * 7) % 16] ^ ((i * 13) & 0xFF);
  FKP[2][1] = key.data();
  FSP[1] = knob.data();
  DispPnl(0, 0, 1, 0, 1);
  for (int r = 0; r < 49; ++r)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(GetPixel(368 + x, 246 + r), CellPixel(key[r * 6 + x / 8], x % 8)) << x << "," << r;
  for (int r = 0; r < 29; ++r)
    for (int x = 0; x < 80; ++x)
      ASSERT_EQ(GetPixel(488 + x, 234 + r), CellPixel(knob[r * 10 + x / 8], x % 8))
          << x << "," << r;
}

TEST_F(Panel, InitGraphStartsTheImagesAfresh) {
  DispPnl(1, 1, 1, 1, 3);
  CloseGraph();
  ASSERT_EQ(InitGraph(), 0);
  EXPECT_EQ(Fn1F, -1);
  EXPECT_EQ(FnSwF, -1);
}

TEST_F(Panel, RefreshShowsTheFrameInTheDisplayWindow) {
  Pixel(0, 0, 9);
  Pixel(319, 239, 13);
  EXPECT_EQ(GetPixel(16, 120), 0);
  Refresh();
  EXPECT_EQ(GetPixel(16, 120), 9);
  EXPECT_EQ(GetPixel(335, 359), 13);
  EXPECT_EQ(GetPixel(12, 116), 0);
  EXPECT_EQ(GetPixel(8, 112), 2);
}

std::set<std::pair<int, int>> FrameInk() {
  std::set<std::pair<int, int>> p;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 640; ++x)
      if (VRAM[FramePix(static_cast<int16_t>(x), y)]) p.insert({x, y});
  return p;
}

TEST(Logo, DrawsTheSetBitsOfEachByte) {
  ClearVram();
  const uint8_t one[] = {1, 1, 9, 0x81};
  Logo(3, 7, one);
  EXPECT_EQ(FrameInk(), (std::set<std::pair<int, int>>{{24, 7}, {31, 7}}));
  EXPECT_EQ(VRAM[FramePix(24, 7)], 9);

  // Rows wrap at y 256; bytes run left to right.
  ClearVram();
  const uint8_t two[] = {2, 2, 5, 0x80, 0x01, 0x40, 0x00};
  Logo(0, 255, two);
  EXPECT_EQ(FrameInk(), (std::set<std::pair<int, int>>{{0, 255}, {15, 255}, {1, 0}}));
}

TEST(Logo, KeepsTheBackgroundUnderClearBits) {
  ClearVram();
  FillWin(0, 0, 15, 0, 6);
  const uint8_t rec[] = {2, 1, 9, 0xF0, 0x0F};
  Logo(0, 0, rec);
  for (int x = 0; x < 16; ++x) EXPECT_EQ(VRAM[FramePix(x, 0)], (x < 4 || x > 11) ? 9 : 6) << x;
}

TEST(Palette, HoldsTheSixteenColours) {
  const uint8_t want[16][3] = {{0, 0, 0},   {32, 32, 32}, {0, 0, 40},   {0, 29, 63},
                               {0, 40, 0},  {0, 63, 0},   {0, 40, 40},  {0, 63, 63},
                               {40, 0, 0},  {63, 0, 0},   {40, 0, 40},  {63, 0, 63},
                               {40, 40, 0}, {63, 63, 0},  {48, 48, 48}, {63, 63, 63}};
  EXPECT_EQ(std::memcmp(PALETTE, want, 48), 0);
}

}  // namespace
