/*
 * Draws single widgets into a frame filled with one background colour and compares the pixels with
 * what short rules say they should be. A rule is a function from a pixel's coordinates to its
 * expected colour, and -1 leaves that pixel out of the comparison. The fixture restores the frame
 * and the shared records and flags before a test; loops over several cases refill the frame
 * themselves, since pixels left by one case would fail the next. Texts passed to the widgets are
 * empty or null, so that faces, edges and shadows can be compared exactly.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/records.h"
#include "ui/widgets.h"

namespace {

using frame::Matches;
using frame::Px;

constexpr int kBg = 4;  // a colour no widget uses, so every drawn pixel shows

// The sunken-field pattern (frame::Sunken) with the background around it.
int Sunken(int x0, int y0, int w, int h, int x, int y) {
  return frame::Sunken(x0, y0, w, h, x, y, kBg);
}

// A raised zone as a rule: white top and left, shade bottom and right, face.
int Raised(int xl, int yl, int xh, int yh, int face, int shade, int x, int y) {
  // Outside the zone the answer is -1, which lets a caller go on to test for a shadow or the
  // background.
  if (x < xl || y < yl || x > xh || y > yh) return -1;
  // Tested before the shade, so white owns the top right and bottom left corners: for a zone
  // 40..80 by 50..70, both (80,50) and (40,70) are 15.
  if (y == yl || x == xl) return 15;
  if (y == yh || x == xh) return shade;
  return face;
}

class Widgets : public ::testing::Test {
 protected:
  void SetUp() override {
    frame::Fill(kBg);
    ClearRecords();
    // 0xFF is the shown phase of blinking markers; the case for the hidden phase sets 0x00 itself.
    bflag = 0xFF;
  }
};

TEST_F(Widgets, ScreenBackgroundIsARaisedLightGreyFace) {
  ScrBkgr();
  EXPECT_TRUE(Matches(0, 0, 319, 239, [](int x, int y) {
    if (y == 0 || x == 0) return 15;  // drawn last, so they own the corners
    if (y == 239 || x == 319) return 1;
    return 14;
  }));
}

TEST_F(Widgets, SunkenFieldsFollowOnePattern) {
  struct {
    const char* what;
    void (*draw)();
    int x, y, w, h;
  } cases[] = {
      {"LogoBkgr", [] { LogoBkgr(); }, 8, 8, 253, 187},
      {"WinL", [] { WinL(8, 62, "", ""); }, 8, 62, 130, 23},
      {"WinS", [] { WinS(100, 120, "", ""); }, 100, 120, 50, 14},
      {"PgmInfo", [] { PgmInfo(25, 40, 236, ""); }, 25, 40, 236, 16},
      {"SunkenField 2x2", [] { SunkenField(30, 30, 2, 2); }, 30, 30, 2, 2},
  };
  for (const auto& c : cases) {
    frame::Fill(kBg);
    c.draw();
    // The area starts 2 pixels outside the field's origin and ends 2 past origin plus size, so a
    // widget that draws too far over the background fails too.
    EXPECT_TRUE(Matches(c.x - 2, c.y - 2, c.x + c.w + 2, c.y + c.h + 2, [&](int x, int y) {
      return Sunken(c.x, c.y, c.w, c.h, x, y);
    })) << c.what;
  }
}

TEST_F(Widgets, RaisedZonesShadeByTheirColour) {
  struct {
    bool shadow;
    // The shade is the face colour less one, except that FZone1 shades face 14 with 1; FZone1S
    // keeps to the rule there and uses 13.
    int color, shade;
  } cases[] = {
      {false, 14, 1}, {false, 9, 8}, {false, 3, 2}, {true, 3, 2}, {true, 14, 13}, {true, 7, 6},
  };
  for (const auto& c : cases) {
    frame::Fill(kBg);
    if (c.shadow)
      FZone1S(40, 50, 80, 70, static_cast<char>(c.color));
    else
      FZone1(40, 50, 80, 70, static_cast<char>(c.color));
    EXPECT_TRUE(Matches(38, 48, 86, 76,
                        [&](int x, int y) {
                          const int z = Raised(40, 50, 80, 70, c.color, c.shade, x, y);
                          if (z >= 0) return z;
                          // The shadow is the zone moved 4 pixels right and down, 44..84 by
                          // 54..74. The zone was tested first, so what remains of it is the strip
                          // beyond column 80 and row 70.
                          if (c.shadow && x >= 44 && x <= 84 && y >= 54 && y <= 74) return 1;
                          return kBg;
                        }))
        << "colour " << c.color << (c.shadow ? " with shadow" : "");
  }
}

TEST_F(Widgets, BoxIsAnEtchedFrame) {
  Box(8, 203, 261, 229);
  auto on = [](int x, int y, int xl, int yl, int xh, int yh) {
    return (x >= xl && x <= xh && (y == yl || y == yh)) ||
           (y >= yl && y <= yh && (x == xl || x == xh));
  };
  EXPECT_TRUE(Matches(6, 201, 264, 232, [&](int x, int y) {
    // The white frame is the dark one moved by one pixel right and down. It is tested first
    // because it lies on top where the two cross, for instance at (261,204).
    if (on(x, y, 9, 204, 262, 230)) return 15;
    if (on(x, y, 8, 203, 261, 229)) return 1;
    return kBg;
  }));
}

TEST_F(Widgets, BadgesAndKeyZones) {
  for (auto& b : Btns) b = nullptr;
  Label("");
  PgmLabel("");
  Buttons(Btns);
  // A raised zone with its shadow, shaded with the face colour less one. It returns -1 for pixels
  // of neither, so that the soft key test can try several zones for one pixel.
  auto zone = [](int xl, int yl, int xh, int yh, int face, int x, int y) {
    const int z = Raised(xl, yl, xh, yh, face, face - 1, x, y);
    if (z >= 0) return z;
    if (x >= xl + 4 && x <= xh + 4 && y >= yl + 4 && y <= yh + 4) return 1;
    return -1;
  };
  EXPECT_TRUE(Matches(8, 8, 56, 56, [&](int x, int y) {
    const int z = zone(10, 10, 50, 50, 7, x, y);
    return z >= 0 ? z : kBg;
  })) << "mode badge";
  EXPECT_TRUE(Matches(58, 8, 106, 56, [&](int x, int y) {
    const int z = zone(60, 10, 100, 50, 13, x, y);
    return z >= 0 ? z : kBg;
  })) << "program badge";
  EXPECT_TRUE(Matches(268, 8, 316, 236, [&](int x, int y) {
    // The keys stand 60 rows apart; the last covers rows 190..230 and its shadow ends at 234,
    // inside the compared area.
    for (int k = 0; k < 4; ++k) {
      const int z = zone(270, 10 + 60 * k, 310, 50 + 60 * k, 3, x, y);
      if (z >= 0) return z;
    }
    return kBg;
  })) << "soft keys";
}

TEST_F(Widgets, OldLcdFrameAndFace) {
  OldLCD(3, 213);
  // The black frame is two pixels thick: columns 3, 4, 104 and 105 and rows 213, 214, 235 and 236.
  EXPECT_TRUE(Matches(1, 211, 107, 238, [](int x, int y) {
    if (x < 3 || x > 105 || y < 213 || y > 236) return kBg;
    if (x <= 4 || x >= 104 || y <= 214 || y >= 235) return 0;
    return -1;  // the face, checked below with the characters
  }));
  // With no characters inked the face is all green.
  for (int y = 215; y <= 234; ++y)
    for (int x = 5; x <= 103; ++x)
      if (Px(x, y) != 5 && Px(x, y) != 0) ADD_FAILURE() << x << "," << y << "=" << Px(x, y);
}

// The bar graph, one case a row: where each marker stands, its colour and
// whether it is short.
struct BarCase {
  const char* what;
  int16_t x, lx, px;
  // In sts, 0x11 makes the lx and px markers active (colour 9 instead of 14), 0x22 makes them
  // blink if they are active, and 0x44 makes them short. blink is the value given to bflag.
  uint8_t sts, blink;
  int pos;          // colour of the position marker, -1 none
  int left, ltop;   // colour and top row of the lx marker, -1 none
  int right, rtop;  // the same for px
};

// A marker is also short when the position marker would cover part of it. The position marker
// takes columns x+14..x+22 and rows 184..193, so a short marker starts at row 194, just below it.
// With lx 40 the lx marker takes columns 49..53: x 26 ends at 48 and leaves it tall, x 27 ends at
// 49 and shortens it, and x 40 starts at 54 and leaves it tall again. The px marker, at
// px+23..px+27, mirrors this on the right.
TEST_F(Widgets, BarGraphMarkers) {
  const BarCase cases[] = {
      {"all active", 100, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"all inactive", 100, 40, 160, 0x00, 0xFF, 11, 14, 191, 14, 191},
      {"blinking, shown phase", 100, 40, 160, 0xB3, 0xFF, 11, 9, 191, 9, 191},
      {"blinking, hidden phase", 100, 40, 160, 0xB3, 0x00, 14, 14, 191, 14, 191},
      {"blink bits on inactive markers", 100, 40, 160, 0x22, 0xFF, 11, 14, 191, 14, 191},
      {"short by status", 100, 40, 160, 0x55, 0xFF, 11, 9, 194, 9, 194},
      {"position just left of lx", 39, 40, 160, 0x11, 0xFF, 11, 9, 194, 9, 191},
      {"position at lx", 40, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position 14 left of lx", 26, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position 13 left of lx", 27, 40, 160, 0x11, 0xFF, 11, 9, 194, 9, 191},
      {"position at px", 160, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position just right of px", 161, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 194},
      {"position 13 right of px", 173, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 194},
      {"position 14 right of px", 174, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position off the right", 300, 40, 160, 0x11, 0xFF, -1, 9, 191, 9, 191},
      {"position at the left limit", -5, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position past the left limit", -6, 40, 160, 0x11, 0xFF, -1, 9, 191, 9, 191},
      {"position at the right limit", 238, 40, 160, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"position past the right limit", 239, 40, 160, 0x11, 0xFF, -1, 9, 191, 9, 191},
      {"markers at their limits", 100, 233, 0, 0x11, 0xFF, 11, 9, 191, 9, 191},
      {"markers past their limits", 100, 234, -1, 0x11, 0xFF, 11, -1, 0, -1, 0},
  };
  for (const auto& c : cases) {
    frame::Fill(kBg);
    bflag = c.blink;
    ZBarGraph(c.x, c.lx, c.px, c.sts);
    // Track.
    EXPECT_TRUE(Matches(8, 187, 261, 190, [&](int x, int y) {
      // The position marker crosses the track's rows, so its columns are left out here and checked
      // with the marker. The other two start at row 191, below the track.
      const bool under = c.pos >= 0 && x >= c.x + 14 && x <= c.x + 22;
      return under ? -1 : Raised(8, 187, 261, 190, 14, 1, x, y);
    })) << c.what;
    auto marker = [&](int xl, int top, int xh, int bottom, int col, const char* name) {
      EXPECT_TRUE(Matches(xl, top, xh, bottom,
                          [&](int x, int y) {
                            return Raised(xl, top, xh, bottom, col, col == 14 ? 1 : col - 1, x, y);
                          }))
          << c.what << ": " << name;
      // The marker's white top edge is its first row.
      EXPECT_NE(Px(xl + 2, top - 1), 15) << c.what << ": " << name;
    };
    if (c.pos >= 0)
      marker(c.x + 14, 184, c.x + 22, 193, c.pos, "position");
    else
      EXPECT_EQ(frame::Count(11), 0) << c.what;
    // A marker out of range is not drawn at all rather than clipped. Row 196 lies below the
    // position marker, so the background there proves the absence.
    if (c.left >= 0)
      marker(c.lx + 9, c.ltop, c.lx + 13, 198, c.left, "lx");
    else
      EXPECT_EQ(Px(c.lx + 11, 196), kBg) << c.what;
    if (c.right >= 0)
      marker(c.px + 23, c.rtop, c.px + 27, 198, c.right, "px");
    else
      EXPECT_EQ(Px(c.px + 25, 196), kBg) << c.what;
  }
}

TEST_F(Widgets, BarGraphMarkersAtOnePositionTouchWithoutOverlap) {
  // With one value for all three, the markers take columns 109..113, 114..122 and 123..127:
  // neighbours without a gap or a shared column, so both outer ones stay tall.
  ZBarGraph(100, 100, 100, 0x11);
  EXPECT_EQ(Px(113, 197), 8);   // lx marker's right edge
  EXPECT_EQ(Px(115, 193), 10);  // position marker's bottom row
  EXPECT_EQ(Px(122, 190), 10);  // position marker's right edge
  EXPECT_EQ(Px(123, 197), 15);  // px marker's left edge
  EXPECT_EQ(Px(113, 192), 8);
}

}  // namespace
