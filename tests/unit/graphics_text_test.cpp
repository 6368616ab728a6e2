// Glyphs, strings and their metrics on small fixture fonts in the real
// record format, so the cases do not depend on the shapes of the art.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics/art.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "graphics/vram.h"

namespace {

using Points = std::set<std::pair<int, int>>;

Points FrameInk(int colour) {
  Points p;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 640; ++x)
      if (VRAM[FramePix(static_cast<int16_t>(x), y)] == colour) p.insert({x, y});
  return p;
}

class TextCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts_.assign(4 * kFontBytes, 0);
    saved_ = FontBase;
    FontBase = fonts_.data();
    ClearVram();
  }
  void TearDown() override { FontBase = saved_; }

  // One 64-byte glyph record: width, height, reserved, 24 row words.
  void Glyph(int font, uint8_t code, int width, int height, std::initializer_list<uint16_t> rows) {
    uint8_t* g = fonts_.data() + font * kFontBytes + code * kGlyphBytes;
    g[0] = static_cast<uint8_t>(width);
    g[2] = static_cast<uint8_t>(height);
    int r = 0;
    for (uint16_t w : rows) {
      g[16 + 2 * r] = static_cast<uint8_t>(w & 0xFF);
      g[17 + 2 * r] = static_cast<uint8_t>(w >> 8);
      ++r;
    }
  }

  // SYSTEM: A and B 7 wide with a blank last column, spacer 3, a 1-wide i,
  // a full 16-wide bar; no glyph at 0x87. SMALL: a different A and 0x87.
  void StandardFonts() {
    Glyph(0, 'A', 7, 12, {0x8000, 0x4000});  // (0,0) (1,1)
    Glyph(0, 'B', 7, 12, {0x0400});          // (5,0)
    Glyph(0, 0x03, 3, 12, {});
    Glyph(0, 'i', 1, 2, {0x8000});
    Glyph(0, 'y', 7, 14, {});
    Glyph(0, '=', 16, 1, {0xFFFF});
    Glyph(1, 'A', 6, 12, {0x0800});  // (4,0)
    Glyph(1, 0x87, 6, 12, {0x8000});
  }

  std::vector<uint8_t> fonts_;
  const uint8_t* saved_ = nullptr;
};

TEST_F(TextCalls, MeasuresWidthsWithoutTheLastBlankColumn) {
  StandardFonts();
  struct Case {
    const char* str;
    char font;
    unsigned width;
  } cases[] = {
      {"", 0, 0},
      {"A", 0, 6},
      {"AB", 0, 13},
      {"A\x03"
       "B",
       0, 16},
      {"\x87", 0, 0},
      {"\x87", 1, 5},
      {"AB", 7, 13},
      {"A", 1, 5},
      {"AB", static_cast<char>(-1), 13},
      {"\x87"
       "A",
       0, 6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetTextWidth(c.str, c.font), c.width) << '"' << c.str << "\" font " << int(c.font);
}

TEST_F(TextCalls, MeasuresHeightsAndSingleGlyphs) {
  StandardFonts();
  EXPECT_EQ(GetTextHeight("", 0), 0u);
  EXPECT_EQ(GetTextHeight("Ay", 0), 14u);
  EXPECT_EQ(GetTextHeight("i", 0), 2u);
  EXPECT_EQ(GetCharWidth('A', 0), 7);
  EXPECT_EQ(GetCharWidth('A', 1), 6);
  EXPECT_EQ(GetCharHeight('y', 0), 14);
  EXPECT_EQ(GetCharWidth(static_cast<char>(0x87), 0), 0);
}

TEST_F(TextCalls, DrawsGlyphsOneAfterTheOtherWithSpacers) {
  StandardFonts();
  Text(20, 30,
       "A\x03"
       "B",
       0, 9);
  // A at 20; the spacer moves B 7 + 3 = 10 pixels on.
  EXPECT_EQ(FrameInk(9), (Points{{20, 30}, {21, 31}, {30 + 5, 30}}));
}

TEST_F(TextCalls, FontNumbersOtherThanOneToThreeMeanSystem) {
  StandardFonts();
  Text(0, 0, "A", 7, 9);
  Text(0, 20, "A", 0, 9);
  Text(0, 40, "A", 1, 9);
  EXPECT_EQ(FrameInk(9), (Points{{0, 0}, {1, 1}, {0, 20}, {1, 21}, {4, 40}}));
}

TEST_F(TextCalls, CodeWithoutAGlyphNeitherDrawsNorAdvances) {
  StandardFonts();
  const char c87 = static_cast<char>(0x87);
  EXPECT_EQ(Char(50, 5, c87, 0, 9), 50u);
  EXPECT_TRUE(FrameInk(9).empty());
  EXPECT_EQ(Char(50, 5, c87, 1, 9), 56u);
  EXPECT_EQ(FrameInk(9), (Points{{50, 5}}));
}

TEST_F(TextCalls, GlyphPastTheRightEdgeIsCutOffAndStillAdvances) {
  Glyph(0, 'W', 7, 2, {0xFE00, 0xFE00});  // 7 inked columns
  EXPECT_EQ(Char(315, 10, 'W', 0, 9), 322u);
  Refresh_(9602, kFrameOffset);
  for (int x = 315; x <= 319; ++x) EXPECT_EQ(GetPixel(16 + x, 130), 9) << x;
  EXPECT_EQ(GetPixel(16 + 320, 130), 0);
  // The rest is in the row's unshown bytes, not at the start of the next row.
  EXPECT_EQ(VRAM[FramePix(320, 10)], 9);
  EXPECT_EQ(VRAM[FramePix(321, 11)], 9);
  EXPECT_EQ(VRAM[FramePix(0, 11)], 0);
}

TEST_F(TextCalls, GlyphLeftOfTheFrameWrapsItsPositionAsSixteenBits) {
  Glyph(0, 'W', 7, 1, {0xFE00});
  EXPECT_EQ(Char(0xFFFD, 10, 'W', 0, 9), 4u);
  // x -3..-1 in the unshown bytes of the row above, 0..3 in the row.
  EXPECT_EQ(FrameInk(9),
            (Points{{637, 9}, {638, 9}, {639, 9}, {0, 10}, {1, 10}, {2, 10}, {3, 10}}));
}

TEST_F(TextCalls, DrawsAndMeasuresAtMost256Characters) {
  StandardFonts();
  const std::string s(300, 'i');
  EXPECT_EQ(GetTextWidth(s.c_str(), 0), 255u);
  Text(0, 10, s.c_str(), 0, 9);
  Points want;
  for (int x = 0; x < 256; ++x) want.insert({x, 10});
  EXPECT_EQ(FrameInk(9), want);
}

TEST_F(TextCalls, WideGlyphSpansThreeBytes) {
  StandardFonts();
  EXPECT_EQ(Char(3, 4, '=', 0, 9), 19u);
  Points want;
  for (int x = 3; x <= 18; ++x) want.insert({x, 4});
  EXPECT_EQ(FrameInk(9), want);
}

TEST_F(TextCalls, BackgroundIsTransparentUnlessGiven) {
  StandardFonts();
  FillWin(0, 0, 20, 20, 5);
  Char(2, 2, 'A', 0, 9);
  EXPECT_EQ(FrameInk(9), (Points{{2, 2}, {3, 3}}));
  EXPECT_EQ(FrameInk(5).size(), 21u * 21u - 2u);

  ClearVram();
  // The back end fills the clear pixels of the cell, and only those.
  Char_(2, 2, 'A', FontAddr(0), 9, 4);
  EXPECT_EQ(FrameInk(9), (Points{{2, 2}, {3, 3}}));
  EXPECT_EQ(FrameInk(4).size(), 7u * 12u - 2u);
  EXPECT_EQ(VRAM[FramePix(9, 2)], 0);
  EXPECT_EQ(VRAM[FramePix(2, 14)], 0);
}

// The text of the window's bands and pages: the same ink as in the frame,
// at the same places relative to its start, cut at the picture's edges and
// never written past them.
TEST_F(TextCalls, CanvasTextInksWhatTheFrameWouldAndStopsAtTheEdges) {
  StandardFonts();
  Glyph(0, 'W', 7, 2, {0xFE00, 0xFE00});
  const char* text = "AB\x03iW=A";
  Text(20, 30, text, 0, 9);
  Points frame;
  for (const auto& [x, y] : FrameInk(9)) frame.insert({x - 20, y - 30});

  std::vector<uint8_t> px(64 * 40 + 16, 0x77);  // 16 guard bytes behind
  Canvas c{px.data(), 64, 40};
  std::fill(px.begin(), px.begin() + 64 * 40, 0);
  EXPECT_EQ(CanvasText(c, 5, 7, text, 0, 9), 5 + 7 + 7 + 3 + 1 + 7 + 16 + 7);
  Points canvas;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      if (px[y * 64 + x] == 9) canvas.insert({x - 5, y - 7});
  EXPECT_EQ(canvas, frame);

  // Past the right and the bottom edge, and before the left one.
  std::fill(px.begin(), px.begin() + 64 * 40, 0);
  CanvasText(c, 60, 39, "WW", 0, 9);
  CanvasText(c, -4, 0, "W", 0, 9);
  Points cut;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 64; ++x)
      if (px[y * 64 + x] == 9) cut.insert({x, y});
  EXPECT_EQ(
      cut,
      (Points{
          {60, 39}, {61, 39}, {62, 39}, {63, 39}, {0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}));
  for (size_t i = 64 * 40; i < px.size(); ++i) EXPECT_EQ(px[i], 0x77) << "written past the end";
}

TEST(Fonts, FontAddrPicksTheFontsInOrder) {
  EXPECT_EQ(FontAddr(0), FontBase);
  EXPECT_EQ(FontAddr(1), FontBase + kFontBytes);
  EXPECT_EQ(FontAddr(3), FontBase + 3 * kFontBytes);
  EXPECT_EQ(FontAddr(4), FontBase);
  EXPECT_EQ(FontAddr(static_cast<char>(-2)), FontBase);
  EXPECT_EQ(FontBase, FONTS);
}

}  // namespace
