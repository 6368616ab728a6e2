/*
 * Draws lines into VRAM and compares the set of inked pixels with the expected set. VRAM is
 * cleared before each line, and Inked then reads back the whole 640 by 256 area, so a stray pixel
 * fails as surely as a missing one. One test uses fixed sets, the other compares each line with
 * the same line drawn from its far end.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/draw.h"
#include "graphics/vram.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// Every frame pixel (including the unshown ones right of and below the
// frame) that is not colour 0.
Points Inked() {
  Points p;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 640; ++x)
      if (VRAM[FramePix(static_cast<int16_t>(x), y)]) p.insert({x, y});
  return p;
}

struct LineCase {
  unsigned xs, ys, xe, ye;
  Points want;
};

TEST(Line, SetsTheRunsOfTheRunLengthAlgorithmInBothDirections) {
  // Eleven columns over four rows, in runs of 2, 4, 3 and 2 pixels.
  const Points example = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1},
                          {6, 2}, {7, 2}, {8, 2}, {9, 3}, {10, 3}};
  Points steep;
  // Swapping x and y turns the runs into vertical ones.
  for (auto [x, y] : example) steep.insert({y, x});
  const LineCase cases[] = {
      {0, 0, 10, 3, example}, {10, 3, 0, 0, example}, {0, 0, 3, 10, steep},
      {3, 10, 0, 0, steep},   {5, 5, 5, 5, {{5, 5}}}, {2, 2, 4, 4, {{2, 2}, {3, 3}, {4, 4}}},
  };
  for (const auto& c : cases) {
    ClearVram();
    Line(c.xs, static_cast<uint8_t>(c.ys), c.xe, static_cast<uint8_t>(c.ye), 9);
    EXPECT_EQ(Inked(), c.want) << c.xs << "," << c.ys << " -> " << c.xe << "," << c.ye;
  }
}

TEST(Line, EveryLineEndsOnItsEndPointAndMatchesItsReverse) {
  for (unsigned xe = 0; xe < 40; xe += 3)
    for (unsigned ye = 0; ye < 40; ye += 5) {
      ClearVram();
      Line(7, 11, xe, static_cast<uint8_t>(ye), 1);
      const Points forward = Inked();
      ClearVram();
      Line(xe, static_cast<uint8_t>(ye), 7, 11, 1);
      EXPECT_EQ(Inked(), forward) << xe << "," << ye;
      EXPECT_TRUE(forward.count({static_cast<int>(xe), static_cast<int>(ye)}));
      EXPECT_TRUE(forward.count({7, 11}));
    }
}

}  // namespace
