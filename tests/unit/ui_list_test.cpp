#include <gtest/gtest.h>

#include "frame.h"
#include "ui/list.h"
#include "ui/widgets.h"

namespace {

using frame::Matches;
using frame::Px;

constexpr int kBg = 4;
constexpr int X0 = 165, Y0 = 15, W = 91;

class ListBox : public ::testing::Test {
 protected:
  void SetUp() override { frame::Fill(kBg); }
  // The list's own first-visible-row variable.
  uint8_t F = 0;
  void Draw(uint8_t h, uint8_t n, uint8_t sel, uint8_t hlt = 0, uint8_t* pos = nullptr) {
    frame::Fill(kBg);
    List(X0, Y0, W, h, nullptr, nullptr, n, sel, pos ? pos : &F, hlt);
  }
  // Colour of the pixels that belong to the bar of box row r (wide: the list
  // fits, so no scroll track), sampled at its corners.
  bool BarAt(int r, int color, bool wide) {
    const int top = Y0 + 13 * r + 2, bottom = top + 12, right = X0 + W - (wide ? 2 : 7);
    return Px(X0 + 2, top) == color && Px(right, bottom) == color && Px(X0 + 2, bottom) == color &&
           Px(right, top) == color && Px(right + 1, top + 5) != color;
  }
  int BarRows(int color) {
    int rows = 0;
    for (int r = 0; r < 18; ++r) rows += Px(X0 + 10, Y0 + 13 * r + 8) == color;
    return rows;
  }
};

TEST_F(ListBox, ScrollsOnlyAsFarAsTheHighlightNeeds) {
  Draw(13, 17, 15);
  EXPECT_EQ(F, 3);
  EXPECT_TRUE(BarAt(12, 3, false)) << "row 15 is the last box row";
  EXPECT_EQ(BarRows(3), 1);

  Draw(13, 17, 2);
  EXPECT_EQ(F, 2);
  EXPECT_TRUE(BarAt(0, 3, false));

  Draw(13, 17, 255);
  EXPECT_EQ(F, 2);
  EXPECT_EQ(BarRows(3), 0);
  // No thumb: the track keeps its checkerboard all the way down.
  for (int y = Y0 + 2; y <= Y0 + 13 * 13 + 3 - 2; ++y)
    for (int i = 0; i < 5; ++i) {
      const bool dot = (i & 1) ? (y % 2 == 0) : (y % 2 == 1);
      ASSERT_EQ(Px(X0 + W - 6 + i, y), dot ? 14 : 15) << "column " << i << " row " << y;
    }
}

TEST_F(ListBox, HighlightMovingInsideTheBoxKeepsTheScroll) {
  F = 4;
  Draw(13, 17, 10);
  EXPECT_EQ(F, 4);
  EXPECT_TRUE(BarAt(6, 3, false));
  Draw(13, 17, 16);
  EXPECT_EQ(F, 4);
  Draw(13, 17, 17);  // the row count itself highlights nothing
  EXPECT_EQ(F, 4);
  EXPECT_EQ(BarRows(3), 0);
}

TEST_F(ListBox, AListThatFitsNeverScrollsAndShrinksItsBox) {
  F = 77;
  Draw(5, 4, 1);
  EXPECT_EQ(F, 77) << "the variable is neither read nor written";
  EXPECT_TRUE(BarAt(1, 3, true));
  // Box of four rows: 13 * 4 + 3 = 55 high; nothing below it.
  EXPECT_EQ(Px(X0, Y0 + 55), 1);
  EXPECT_EQ(Px(X0 + 10, Y0 + 55), 15);
  EXPECT_EQ(Px(X0 + 10, Y0 + 56), kBg);
  EXPECT_EQ(Px(X0 + 10, Y0 + 54), 14);
  // No scroll track.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Px(X0 + W - 6 + i, Y0 + 47), 15);
}

TEST_F(ListBox, SelectionsPastTheRowsShowNoBarAndNeedNoVariable) {
  const struct { uint8_t h, n, sel; } cases[] = {{1, 1, 2}, {2, 2, 2}, {5, 4, 4}, {5, 4, 255}};
  for (const auto& c : cases) {
    frame::Fill(kBg);
    List(X0, Y0, W, c.h, nullptr, nullptr, c.n, c.sel, nullptr, 0);
    const int ph = 13 * c.n + 3;
    EXPECT_TRUE(Matches(X0 - 1, Y0 - 1, X0 + W + 1, Y0 + ph + 1,
                        [&](int x, int y) { return frame::Sunken(X0, Y0, W, ph, x, y, kBg); }))
        << "n " << int(c.n) << " sel " << int(c.sel);
  }
}

TEST_F(ListBox, ThumbOfALongListReachesTheBottomOfTheTrack) {
  Draw(9, 59, 58);
  EXPECT_EQ(F, 50);
  // FZone1(x+w-6, y+115, x+w-2, y+118, 14): white top and left, dark bottom
  // and right, light grey inside.
  const int l = X0 + W - 6, r = X0 + W - 2;
  EXPECT_TRUE(Matches(l, Y0 + 115, r, Y0 + 118, [&](int x, int y) {
    if (y == Y0 + 115 || x == l) return 15;
    if (y == Y0 + 118 || x == r) return 1;
    return 14;
  }));
  // Above it the checkerboard goes on (row 129 is odd); below it is the
  // box's inner bottom edge.
  EXPECT_EQ(Px(l, Y0 + 114), 14);
  EXPECT_EQ(Px(l + 1, Y0 + 114), 15);
  EXPECT_EQ(Px(l + 1, Y0 + 119), 14);
  EXPECT_EQ(Px(l + 1, Y0 + 120), 15);
}

TEST_F(ListBox, ThumbFollowsTheHighlightNotTheScroll) {
  // 17 rows in 13: thumb 169 / 17 = 9 high, offset (169 - 10) * sel / 16.
  Draw(13, 17, 0);
  EXPECT_EQ(Px(X0 + W - 6, Y0 + 2), 15);
  EXPECT_EQ(Px(X0 + W - 2, Y0 + 11), 1);
  F = 4;
  Draw(13, 17, 8);  // offset 159 * 8 / 16 = 79
  EXPECT_EQ(F, 4);
  EXPECT_EQ(Px(X0 + W - 4, Y0 + 81), 15);
  EXPECT_EQ(Px(X0 + W - 4, Y0 + 90), 1);
  EXPECT_EQ(Px(X0 + W - 4, Y0 + 85), 14);
}

TEST_F(ListBox, BothHighlightStyles) {
  Draw(5, 4, 2, 0);
  EXPECT_TRUE(BarAt(2, 3, true)) << "blue bar while the value is not being changed";
  Draw(5, 4, 2, 1);
  EXPECT_TRUE(BarAt(2, 13, true)) << "yellow bar while it is";
  Draw(13, 17, 15, 0x55);
  EXPECT_TRUE(BarAt(12, 13, false));
}

TEST_F(ListBox, AVariableLeftPastTheRowsIsPulledBack) {
  // A first row another list left behind: 12 rows in 9 can start at 3 at most.
  F = 10;
  Draw(9, 12, 255);
  EXPECT_EQ(F, 3);
  F = 10;
  Draw(9, 12, 11);
  EXPECT_EQ(F, 3);
  EXPECT_TRUE(BarAt(8, 3, false));
}

TEST_F(ListBox, ScrollingWithoutAVariableStartsAtTheTop) {
  frame::Fill(kBg);
  List(X0, Y0, W, 3, nullptr, nullptr, 10, 1, nullptr, 0);
  EXPECT_TRUE(BarAt(1, 3, false));
  frame::Fill(kBg);
  List(X0, Y0, W, 3, nullptr, nullptr, 10, 7, nullptr, 0);
  EXPECT_TRUE(BarAt(2, 3, false));
}

}  // namespace
