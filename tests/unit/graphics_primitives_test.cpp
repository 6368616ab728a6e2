// Pixels set by the drawing primitives, the planar cell write and the frame
// copy, read straight out of video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/draw.h"
#include "graphics/vram.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Every pixel of frame memory that is not colour 0: the shown 320 x 240 and
// the unshown bytes right of each row and below the frame (y up to 255).
Points FrameInk() {
  Points p;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 640; ++x)
      if (VRAM[FramePix(static_cast<int16_t>(x), y)]) p.insert({x, y});
  return p;
}

Points Span(int x0, int x1, int y0, int y1, int step = 1) {
  Points p;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; x += step) p.insert({x, y});
  return p;
}

Points Rows(int x, std::initializer_list<int> ys) {
  Points p;
  for (int y : ys) p.insert({x, y});
  return p;
}

Points Cols(int y, std::initializer_list<int> xs) {
  Points p;
  for (int x : xs) p.insert({x, y});
  return p;
}

struct PrimitiveCase {
  std::string name;
  std::function<void()> draw;
  Points want;
};

TEST(Primitives, SetExactlyTheirPixels) {
  const PrimitiveCase cases[] = {
      {"HLine 5..10", [] { HLine(5, 10, 7, 3); }, Span(5, 10, 7, 7)},
      {"HLine 10..5", [] { HLine(10, 5, 7, 3); }, Span(5, 10, 7, 7)},
      {"VLine 3..9", [] { VLine(4, 3, 9, 3); }, Span(4, 4, 3, 9)},
      {"VLine 9..3", [] { VLine(4, 9, 3, 3); }, Span(4, 4, 3, 9)},
      {"one-pixel HLine", [] { HLine(8, 8, 2, 3); }, {{8, 2}}},
      {"one-pixel FillWin", [] { FillWin(7, 8, 7, 8, 3); }, {{7, 8}}},
      {"FillWin corners reversed", [] { FillWin(9, 4, 3, 2, 3); }, Span(3, 9, 2, 4)},
      {"FillWin across byte edges", [] { FillWin(6, 1, 17, 1, 3); }, Span(6, 17, 1, 1)},
      {"Pixel corners", [] { Pixel(0, 0, 3), Pixel(319, 239, 3); }, {{0, 0}, {319, 239}}},
      {"DotVLine mask 1: even rows", [] { DotVLine(2, 3, 8, 3, 1); }, Rows(2, {4, 6, 8})},
      {"DotVLine mask 0: odd rows", [] { DotVLine(2, 3, 8, 3, 0); }, Rows(2, {3, 5, 7})},
      {"DotVLine reversed", [] { DotVLine(2, 8, 3, 3, 1); }, Rows(2, {4, 6, 8})},
      {"DotVLine any non-zero mask", [] { DotVLine(2, 3, 8, 3, 0x80); }, Rows(2, {4, 6, 8})},
      {"DotHLine mask 0: even columns", [] { DotHLine(3, 8, 2, 3, 0); }, Cols(2, {4, 6, 8})},
      {"DotHLine mask 1: odd columns", [] { DotHLine(3, 8, 2, 3, 1); }, Cols(2, {3, 5, 7})},
      {"DotHLine phase from the coordinate", [] { DotHLine(4, 9, 2, 3, 0); }, Cols(2, {4, 6, 8})},
      // Past x 319 the pixels land in the row's own unshown bytes, never in
      // the next row.
      {"HLine 300..400", [] { HLine(300, 400, 5, 3); }, Span(300, 400, 5, 5)},
      // Negative x (as 16 bits) lands in the unshown bytes of the row above.
      {"HLine -8..-1", [] { HLine(0xFFF8, 0xFFFF, 5, 3); }, Span(632, 639, 4, 4)},
      {"Pixel -1", [] { Pixel(0xFFFF, 9, 3); }, {{639, 8}}},
      {"VLine below the frame", [] { VLine(3, 250, 255, 3); }, Span(3, 3, 250, 255)},
  };
  for (const auto& c : cases) {
    ClearVram();
    c.draw();
    EXPECT_EQ(FrameInk(), c.want) << c.name;
  }
}

// Spans and rectangles are filled a row at a time; wherever a row runs off
// the frame (right, left, across the sign of x as 16 bits, over the whole
// x range) the pixels must land exactly where single pixels land.
TEST(Primitives, SpansLandWherePixelsLand) {
  struct Range {
    unsigned x0, x1;
    uint8_t y0, y1;
  } ranges[] = {
      {300, 400, 5, 5},     {0xFFF8, 0xFFFF, 5, 6}, {0xFFF0, 0x0010, 9, 9},
      {32760, 32775, 3, 4}, {0, 0xFFFF, 200, 201},  {5, 319, 250, 255},
  };
  std::vector<uint8_t> want;
  for (const auto& r : ranges) {
    const std::string where = std::to_string(r.x0) + ".." + std::to_string(r.x1);
    ClearVram();
    for (unsigned y = r.y0; y <= r.y1; ++y)
      for (unsigned x = std::min(r.x0, r.x1); x <= std::max(r.x0, r.x1); ++x)
        Pixel(x, static_cast<uint8_t>(y), 7);
    want.assign(VRAM, VRAM + kVramPixels);
    ClearVram();
    FillWin(r.x1, r.y1, r.x0, r.y0, 7);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), VRAM)) << "FillWin " << where;
    ClearVram();
    for (unsigned y = r.y0; y <= r.y1; ++y) HLine(r.x0, r.x1, static_cast<uint8_t>(y), 7);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), VRAM)) << "HLine " << where;
  }
}

TEST(Primitives, UseTheLowFourBitsOfTheColour) {
  ClearVram();
  Pixel(1, 1, 0x1B);
  HLine(2, 3, 1, 0x2C);
  EXPECT_EQ(VRAM[FramePix(1, 1)], 11);
  EXPECT_EQ(VRAM[FramePix(3, 1)], 12);
}

TEST(Primitives, FillWinOverTheWholeFrameLeavesTheUnshownBytes) {
  ClearVram();
  Pixel(320, 0, 5);
  Pixel(639, 239, 5);
  FillWin(0, 0, 319, 239, 9);
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) ASSERT_EQ(VRAM[FramePix(x, y)], 9) << x << "," << y;
  EXPECT_EQ(VRAM[FramePix(320, 0)], 5);
  EXPECT_EQ(VRAM[FramePix(639, 239)], 5);
  EXPECT_EQ(VRAM[FramePix(0, 240)], 0);
}

struct LineCase {
  unsigned xs, ys, xe, ye;
  Points want;
};

TEST(Line, SetsTheRunsOfTheRunLengthAlgorithmInBothDirections) {
  const Points example = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                          {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}};
  Points steep;
  for (auto [x, y] : example) steep.insert({y, x});
  const LineCase cases[] = {
      {0, 0, 10, 3, example}, {10, 3, 0, 0, example}, {0, 0, 3, 10, steep},
      {3, 10, 0, 0, steep},   {5, 5, 5, 5, {{5, 5}}}, {2, 2, 4, 4, {{2, 2}, {3, 3}, {4, 4}}},
  };
  for (const auto& c : cases) {
    ClearVram();
    Line(c.xs, static_cast<uint8_t>(c.ys), c.xe, static_cast<uint8_t>(c.ye), 9);
    EXPECT_EQ(FrameInk(), c.want) << c.xs << "," << c.ys << " -> " << c.xe << "," << c.ye;
  }
}

TEST(Line, EveryLineEndsOnItsEndPointAndMatchesItsReverse) {
  for (unsigned xe = 0; xe < 40; xe += 3)
    for (unsigned ye = 0; ye < 40; ye += 5) {
      ClearVram();
      Line(7, 11, xe, static_cast<uint8_t>(ye), 1);
      const Points forward = FrameInk();
      ClearVram();
      Line(xe, static_cast<uint8_t>(ye), 7, 11, 1);
      EXPECT_EQ(FrameInk(), forward) << xe << "," << ye;
      EXPECT_TRUE(forward.count({static_cast<int>(xe), static_cast<int>(ye)}));
      EXPECT_TRUE(forward.count({7, 11}));
    }
}

// Every line: one pixel per step of its longer axis, each next to the one
// before, from end to end, inside the bounding box.
TEST(Line, IsConnectedAndCoversItsMajorAxisOnce) {
  for (int dx = 0; dx <= 24; ++dx)
    for (int a = 0; a <= 24; ++a)
      for (int s : {1, -1}) {
        const int xs = 100, ys = 100, xe = xs + dx, ye = ys + s * a;
        ClearVram();
        Line(xs, ys, xe, static_cast<uint8_t>(ye), 1);
        const Points p = FrameInk();
        const std::string where = std::to_string(dx) + "," + std::to_string(s * a);
        ASSERT_EQ(p.size(), static_cast<size_t>(std::max(dx, a) + 1)) << where;
        ASSERT_TRUE(p.count({xs, ys}) && p.count({xe, ye})) << where;
        for (auto [x, y] : p) {
          ASSERT_TRUE(x >= xs && x <= xe && y >= std::min(ys, ye) && y <= std::max(ys, ye))
              << where;
          if (x == xs && y == ys) continue;
          // A neighbour one step back towards the start.
          bool joined = false;
          for (int ox = -1; ox <= 0; ++ox)
            for (int oy = -1; oy <= 1; ++oy)
              if ((ox || oy) && p.count({x + ox, y + oy})) joined = true;
          ASSERT_TRUE(joined) << where << " at " << x << "," << y;
        }
      }
}

TEST(Write, StoresThePlaneBytesAsEightPixels) {
  ClearVram();
  const uint16_t o = 40000 + 80 * 3 + 2;
  for (int p = 0; p < 8; ++p) VRAM[o * 8 + p] = 5;
  Write_(o, 0x0F0F0F0F);
  for (int p = 0; p < 8; ++p) EXPECT_EQ(VRAM[o * 8 + p], p < 4 ? 0 : 15) << p;
  // Byte k is plane k: plane 0 0x08, plane 1 0x04, plane 2 0x02, plane 3 0x01.
  Write_(o, 0x01020408);
  const uint8_t want[8] = {0, 0, 0, 0, 1, 2, 4, 8};
  for (int p = 0; p < 8; ++p) EXPECT_EQ(VRAM[o * 8 + p], want[p]) << p;
  EXPECT_EQ(VRAM[(o + 1) * 8], 0);
}

// The panel's images are written in cells of cmask[c]: each must be eight
// pixels of colour c, whatever the cell held.
TEST(Cmask, WritesEightPixelsOfItsColour) {
  ClearVram();
  const uint16_t o = 40000 + 80 * 5 + 7;
  for (int c = 0; c < 16; ++c) {
    for (int p = 0; p < 8; ++p) VRAM[o * 8 + p] = static_cast<uint8_t>(15 - c);
    Write_(o, cmask[c]);
    for (int p = 0; p < 8; ++p) EXPECT_EQ(VRAM[o * 8 + p], c) << "colour " << c << " pixel " << p;
  }
  EXPECT_EQ(VRAM[(o + 1) * 8], 0);
}

TEST(ClrScr, FillsTheFrameOnly) {
  ClearVram();
  Pixel(320, 7, 5);  // unshown byte right of a row
  VRAM[0] = 6;       // the visible screen
  ClrScr(3);
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) ASSERT_EQ(VRAM[FramePix(x, y)], 3) << x << "," << y;
  EXPECT_EQ(VRAM[FramePix(320, 7)], 5);
  EXPECT_EQ(VRAM[FramePix(0, 240)], 0);
  EXPECT_EQ(VRAM[0], 6);
}

TEST(Refresh, CopiesTheShownFrameToTheDisplayWindowOnly) {
  ClearVram();
  Pixel(0, 0, 9);
  Pixel(319, 239, 13);
  Pixel(320, 0, 7);                 // unshown: never copied
  EXPECT_EQ(GetPixel(16, 120), 0);  // the screen, not the frame
  Refresh_(9602, kFrameOffset);
  EXPECT_EQ(GetPixel(16, 120), 9);
  EXPECT_EQ(GetPixel(335, 359), 13);
  EXPECT_EQ(GetPixel(336, 120), 0);
  EXPECT_EQ(GetPixel(15, 120), 0);
  EXPECT_EQ(GetPixel(16, 119), 0);
  EXPECT_EQ(GetPixel(16, 360), 0);
}

TEST(CLRSCR, ClearsTheScreenAndLeavesTheFrame) {
  ClearVram();
  VRAM[0] = 4;
  VRAM[640 * 480 - 1] = 4;
  Pixel(5, 5, 4);
  CLRSCR_();
  EXPECT_EQ(GetPixel(0, 0), 0);
  EXPECT_EQ(GetPixel(639, 479), 0);
  EXPECT_EQ(VRAM[FramePix(5, 5)], 4);
}

}  // namespace
