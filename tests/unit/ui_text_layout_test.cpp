// Where the widgets, the list and the message line put their texts. Each
// case draws the widget into one frame and the texts it should hold, with
// the plain text calls at the expected places, into another, and compares
// the two; the font metrics are those of the real fonts.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "graphics/draw.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/records.h"
#include "messages/msg.h"
#include "messages/texts.h"
#include "ui/list.h"
#include "ui/widgets.h"

namespace {

using frame::Px;

constexpr int kBg = 4;

std::vector<uint8_t> Snap(const std::function<void()>& draw) {
  frame::Fill(kBg);
  draw();
  std::vector<uint8_t> out;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) out.push_back(static_cast<uint8_t>(Px(x, y)));
  return out;
}

::testing::AssertionResult Same(const std::function<void()>& got,
                                const std::function<void()>& want) {
  const auto g = Snap(got), w = Snap(want);
  int n = 0;
  std::string where;
  for (size_t i = 0; i < g.size(); ++i)
    if (g[i] != w[i] && n++ < 6)
      where += " (" + std::to_string(i % kFrameW) + "," + std::to_string(i / kFrameW) +
               ")=" + std::to_string(g[i]) + " want " + std::to_string(w[i]);
  if (!n) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << n << " pixels differ:" << where;
}

// Leftmost column from x0 on with a pixel of colour c in rows y0..y1, or -1.
int LeftInk(int c, int x0, int y0, int y1) {
  for (int x = x0; x < kFrameW; ++x)
    for (int y = y0; y <= y1; ++y)
      if (Px(x, y) == c) return x;
  return -1;
}

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every comparison below is empty without inked fonts.
    ASSERT_GT(GetTextWidth("FV=", SMALL), 0u) << "fonts are blank";
    ClearRecords();
    ComErr = 0;
    bflag = 0xFF;
    for (auto& b : Btns) b = nullptr;
  }
};

TEST_F(TextLayout, CentredTextRoundsOddAndEvenWidthsTheSameWay) {
  bool odd = false, even = false;
  for (const char* str : {"A", "AB", "ABC", "mm", "GO", "SET", "X/Z", "100%"})
    for (char font : {SYSTEM, SMALL, LARGE}) {
      const unsigned w = GetTextWidth(str, font);
      (w % 2 ? odd : even) = true;
      EXPECT_TRUE(Same([&] { CText(150, 40, str, font, 0); },
                       [&] { Text(150 - w / 2 + 1, 40, str, font, 0); }))
          << str << " font " << int(font) << " width " << w;
      EXPECT_TRUE(
          Same([&] { RText(150, 40, str, font, 0); }, [&] { Text(150 - w, 40, str, font, 0); }))
          << str << " font " << int(font);
    }
  EXPECT_TRUE(odd && even) << "both parities of width were tried";
}

TEST_F(TextLayout, SoftKeyLabelsStandOnOneOrTwoLines) {
  Btns[2] = "SET";                  // F2, one line
  Btns[4] = "SET", Btns[5] = "FV";  // F3, two lines
  Btns[6] = "X/Z";                  // F4, one line
  auto zones = [] {
    for (int k = 0; k < 4; ++k)
      FZone1S(270, static_cast<uint8_t>(10 + 60 * k), 310, static_cast<uint8_t>(50 + 60 * k), 3);
  };
  EXPECT_TRUE(Same([] { Buttons(Btns); },
                   [&] {
                     zones();
                     CText(290, 85, "SET", SYSTEM, 13);
                     CText(290, 138, "SET", SYSTEM, 13);
                     CText(290, 151, "FV", SYSTEM, 13);
                     CText(290, 205, "X/Z", SYSTEM, 13);
                   }));
  for (auto& b : Btns) b = nullptr;
  EXPECT_TRUE(Same([] { Buttons(Btns); }, zones)) << "no labels: zones only";
  EXPECT_EQ(frame::Count(13), 0);
}

TEST_F(TextLayout, HandWheelDrawsItsMultiplierOnlyWithAMode) {
  auto wheel = [] {
    Char(148, 23, 0x10, SYMBOL, 0);
    Char(148, 23, 0x11, SYMBOL, 13);
  };
  EXPECT_TRUE(Same([] { HandWheel(148, 16, 0); }, wheel));
  for (uint8_t mode : {1, 2, 3})
    EXPECT_TRUE(Same([&] { HandWheel(148, 16, mode); },
                     [&] {
                       wheel();
                       Char(148, 16, static_cast<char>(0x11 + mode), SYMBOL, 0);
                     }))
        << "mode " << int(mode);
  // The three multiplier texts differ, and stand above the wheel.
  const auto m1 = Snap([] { HandWheel(148, 16, 1); }), m3 = Snap([] { HandWheel(148, 16, 3); });
  EXPECT_NE(m1, m3);
}

TEST_F(TextLayout, OldLcdShowsPrintableCharactersInItsOwnSet) {
  const uint8_t line1[16] = {'A',  0x0A, 0xC1, 0x7F, 'z', ' ', '0', 0x80,
                             0x1F, 0x20, '~',  0xFF, 'H', 'I', '!', '?'};
  std::memcpy(DATA3.LCD1, line1, 16);
  std::memcpy(DATA3.LCD2, "R94  LCD line 2 ", 16);
  EXPECT_TRUE(Same([] { OldLCD(3, 213); },
                   [&] {
                     FillWin(5, 215, 103, 234, 5);
                     for (int r : {0, 1, 22, 23}) HLine(3, 105, static_cast<uint8_t>(213 + r), 0);
                     for (int c : {0, 1, 101, 102}) VLine(3 + c, 213, 236, 0);
                     for (int i = 0; i < 16; ++i) {
                       const uint8_t c = line1[i];
                       const char g = static_cast<char>(c < 0x20 || c > 0x7F ? 0xA0 : c + 0x80);
                       Char(7 + 6 * i, 217, g, SYMBOL, 0);
                       Char(7 + 6 * i, 226, static_cast<char>(DATA3.LCD2[i] + 0x80), SYMBOL, 0);
                     }
                   }));
  // 'A' shows as the LCD glyph 0xC1; a control code and 0xC1 show blanks.
  EXPECT_NE(GetCharWidth(static_cast<char>(0xC1), SYMBOL), 0);
}

// List texts: labels at x+5, values right-aligned at x+w-4 (x+w-9 beside
// the scroll track) or, without a label, at x+5; the highlighted row in the
// highlight's text colour.
struct ListText {
  const char* what;
  uint8_t h, n, sel, hlt, first;  // first: the first visible row afterwards
  bool labels;
};

TEST_F(TextLayout, ListRowsShowTheirLabelsAndValues) {
  static const char* const kLabels[17] = {
      "FV=", "X0=",  "X1=",  "X2=",  "F1=",  "F2=",  "F3=",  "T1=",  "T2=",
      "T3=", "Oz1=", "Oz2=", "Oz3=", "Oo1=", "Oo2=", "Oo3=", "ZOFF="};
  static const char* const kValues[17] = {"0.120", "1.500", "-0.001", "2.000", "10",   "20",
                                          "30",    "1",     "2",      "3",     "100",  "95",
                                          "90",    "100",   nullptr,  "80",    "0.000"};
  const ListText cases[] = {
      {"scrolled to the highlight", 13, 17, 15, 0, 3, true},
      {"scrolled, value being changed", 13, 17, 15, 1, 3, true},
      {"fits, highlight on row 2", 5, 4, 2, 0, 0, true},
      {"fits, changing row 0", 5, 5, 0, 1, 0, true},
      {"fits, nothing highlighted", 5, 4, 255, 0, 0, true},
      {"values without labels", 9, 12, 3, 1, 0, false},
  };
  for (const auto& c : cases) {
    const unsigned x = 165, w = 91;
    const uint8_t y = 15;
    const char* const* labels = c.labels ? kLabels : nullptr;
    uint8_t pos = 0, refpos = 0;
    EXPECT_TRUE(Same([&] { List(x, y, w, c.h, labels, kValues, c.n, c.sel, &pos, c.hlt); },
                     [&] {
                       List(x, y, w, c.h, nullptr, nullptr, c.n, c.sel, &refpos, c.hlt);
                       const bool scrolls = c.n > c.h;
                       const int rows = scrolls ? c.h : c.n;
                       for (int i = 0; i < rows; ++i) {
                         const int k = c.first + i;
                         const char col = k == c.sel ? (c.hlt ? 9 : 15) : 0;
                         const uint8_t ty = static_cast<uint8_t>(y + 2 + 13 * i);
                         if (labels) Text(x + 5, ty, labels[k], SMALL, col);
                         if (kValues[k] && labels)
                           RText(x + w - (scrolls ? 9 : 4), ty, kValues[k], SMALL, col);
                         if (kValues[k] && !labels) Text(x + 5, ty, kValues[k], SMALL, col);
                       }
                     }))
        << c.what;
    EXPECT_EQ(pos, c.n > c.h ? c.first : 0) << c.what;
  }
}

TEST_F(TextLayout, MessagesAreCentredAndHelpTextsLeftAligned) {
  // fill -1: the line is not filled.
  auto line = [](int fill) {
    Box(8, 203, 261, 229);
    if (fill >= 0) FillWin(10, 205, 260, 228, static_cast<char>(fill));
  };
  auto symbol = [] {
    Text(12, 207, "\x16\x17", SYMBOL, 0);
    Text(12, 207, "\x18\x19", SYMBOL, 11);
    Char(12, 207, 0x1A, SYMBOL, 7);
    Char(26, 207, 0x1B, SYMBOL, 6);
    Text(12, 207, "\x1C\x1D", SYMBOL, 13);
  };
  struct {
    const char* what;
    uint8_t errod, mode, msg;
    std::function<void()> want;
  } cases[] = {
      {"one-line error centred at 210", 1, 0, 0,
       [&] {
         line(9);
         CText(135, 210, "ERROR 1: Switched off during motion.", SMALL, 13);
       }},
      {"two-line warning at 205 and 215", 100, 0, 0,
       [&] {
         line(13);
         CText(135, 205, "Power is off ", SMALL, 0);
         CText(135, 215, "Push START and GO", SMALL, 0);
       }},
      {"error without a text", 57, 0, 0,
       [&] {
         line(9);
         CText(135, 210, "ERROR 57", SMALL, 13);
       }},
      {"warning without a text", 130, 0, 0,
       [&] {
         line(13);
         CText(135, 210, "WARNING 130", SMALL, 0);
       }},
      {"one-line help stays on the upper line", 0, 16, 16,
       [&] {
         line(-1);
         symbol();
         Text(43, 205, HelpB1[16], SMALL, 0);
       }},
      {"two-line help", 0, 16, 1,
       [&] {
         line(-1);
         symbol();
         Text(43, 205, "X0 = Stock removal +", SMALL, 0);
         Text(43, 215, "     security", SMALL, 0);
       }},
  };
  for (const auto& c : cases) {
    DATA3.ERROD = c.errod;
    EXPECT_TRUE(Same([&] { Msg(c.mode, c.msg); }, c.want)) << c.what;
  }
}

TEST_F(TextLayout, LeadingSpacesOfASecondLinePositionIt) {
  frame::Fill(kBg);
  Msg(16, 1);  // "X0 = Stock removal +" over "     security"
  // Right of the help symbol, which ends before x 43.
  const int first = LeftInk(0, 42, 205, 214), second = LeftInk(0, 42, 215, 227);
  ASSERT_GE(first, 43);
  EXPECT_GT(second, first + 20);
}

TEST_F(TextLayout, GoldenParameterView) {
  // A parameter view's widgets in drawing order: a scrolled list with the
  // highlight being changed, soft keys, the wheel beside the list, the bar
  // graph with a short blinking marker, and a two-line help text.
  static const char* const kLabels[17] = {
      "FV=", "X0=",  "X1=",  "X2=",  "F1=",  "F2=",  "F3=",  "T1=",  "T2=",
      "T3=", "Oz1=", "Oz2=", "Oz3=", "Oo1=", "Oo2=", "Oo3=", "ZOFF="};
  static const char* const kValues[17] = {"0.120", "1.500", "-0.001", "2.000", "10",   "20",
                                          "30",    "1",     "2",      "3",     "100",  "95",
                                          "90",    "100",   "100",    "80",    "0.000"};
  frame::Fill(0);
  ScrBkgr();
  Label("P3");
  Text(65, 20, "\x30\x15\x22\x23", SYMBOL, 0);
  WinL(8, 62, "X", "-12.345");
  Btns[2] = "RES", Btns[3] = "T1";
  Btns[4] = "SET", Btns[5] = "T1";
  Buttons(Btns);
  uint8_t pos = 0;
  List(165, 15, 91, 13, kLabels, kValues, 17, 7, &pos, 1);
  HandWheel(148, 16, 3);
  bflag = 0;
  ZBarGraph(120, 110, 200, 0x17);
  Msg(16, 13);
  EXPECT_TRUE(frame::Golden("parameter_view"));
}

TEST_F(TextLayout, GoldenMessageLinesAndLcd) {
  // The logo screen's panel, a two-line error, and the diagnostic overlay's
  // old LCD laid over the message line, with control codes and arrows.
  frame::Fill(0);
  ScrBkgr();
  LogoBkgr();
  std::memcpy(DATA3.LCD1, "MODE 26 PRG 3   ", 16);
  std::memcpy(DATA3.LCD2, "F2=   20\x7E\x0A\x7F    ", 16);
  DATA3.ERROD = 36;
  Msg(0, 0);
  OldLCD(3, 213);
  EXPECT_TRUE(frame::Golden("message_lcd"));
}

}  // namespace
