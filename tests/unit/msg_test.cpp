#include "messages/msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "frame.h"
#include "graphics/text.h"
#include "link/com.h"
#include "link/records.h"
#include "messages/texts.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

using frame::Px;

constexpr int kBg = 4;
constexpr char kUntouched[] = "untouched";

std::string FirstLine(const char* text) {
  const char* cr = std::strchr(text, '\r');
  return cr ? std::string(text, cr) : std::string(text);
}

// The frame that draw() leaves on the background, one character a pixel.
std::string Drawn(const std::function<void()>& draw) {
  frame::Fill(kBg);
  draw();
  return frame::Dump();
}

// Two dumps alike from column x0 on; the first pixel that differs if not.
::testing::AssertionResult SameFrom(const std::string& got, const std::string& want, int x0) {
  const int row = kFrameW + 1;
  for (size_t i = 0; i < got.size() && i < want.size(); ++i)
    if (static_cast<int>(i % row) >= x0 && got[i] != want[i])
      return ::testing::AssertionFailure()
             << "pixel " << i % row << "," << i / row << " is " << got[i] << ", not " << want[i];
  return ::testing::AssertionSuccess();
}

class MsgLine : public ::testing::Test {
 protected:
  void SetUp() override {
    frame::Fill(kBg);
    ClearRecords();
    ComErr = 0;
    std::strcpy(s, kUntouched);
  }
  void TearDown() override { ComErr = 0; }
  // Colour of the inside of the message area, sampled below any text.
  static int Inside() {
    const int c = Px(10, 228);
    return Px(260, 228) == c && Px(135, 228) == c ? c : -2;
  }
};

struct PriorityCase {
  const char* what;
  uint8_t comerr, bity, errod, mode, msg;
  int fill;           // colour of the area, kBg when not filled
  std::string first;  // first line of the text shown (kUntouched: none)
};

TEST_F(MsgLine, ShowsTheMostUrgentThingFirst) {
  const PriorityCase cases[] = {
      {"all well, no row", 0, 0, 0, 16, 0xFF, kBg, kUntouched},
      {"link lost outranks an error", 1, 0, 5, 16, 3, 7, "Display is not refreshed."},
      {"link lost outranks attention", 1, 1, 0, 16, 3, 7, "Display is not refreshed."},
      {"attention outranks an error", 0, 1, 30, 16, 3, 9, FirstLine(ErrMsg[0])},
      {"attention is bit 0 only", 0, 0xFE, 0, 16, 3, kBg, FirstLine(HelpB1[3])},
      {"error", 0, 0, 1, 16, 3, 9, "ERROR 1: Switched off during motion."},
      {"error without a text", 0, 0, 10, 16, 3, 9, ""},
      {"last error with a text", 0, 0, 50, 16, 3, 9, "ERROR 50: Value passes over"},
      {"two-line warning", 0, 0, 100, 16, 3, 13, "Power is off "},
      {"last warning", 0, 0, 126, 16, 3, 13, "Corrections are on."},
      {"warning outranks help", 0, 0, 103, 224, 0, 13, "Push GO"},
      {"help", 0, 0, 0, 16, 16, kBg, FirstLine(HelpB1[16])},
      {"help with nothing after the equals sign", 0, 0, 0, 224, 25, kBg, "P26 = "},
      {"help of the last machine parameter", 0, 0, 0, 224, 58, kBg, FirstLine(HelpP[58])},
      {"two-line help", 0, 0, 0, 16, 1, kBg, "X0 = Stock removal +"},
      {"a mode without help", 0, 0, 0, 0, 3, kBg, kUntouched},
      {"running view mode", 0, 0, 0, 255, 0, kBg, kUntouched},
      {"screen's own warning", 0, 0, 0, 200, 122, 13, "R94 is learning"},
      {"screen's own warning yields to an error", 0, 0, 7, 200, 122, 9, "ERROR 7: XRAM error"},
      {"screen's own warning, no row", 0, 0, 0, 200, 0xFF, kBg, kUntouched},
  };
  for (const auto& c : cases) {
    SetUp();
    ComErr = c.comerr;
    DATA3.BITY = c.bity;
    DATA3.ERROD = c.errod;
    Msg(c.mode, c.msg);
    EXPECT_EQ(Inside(), c.fill) << c.what;
    EXPECT_EQ(std::string(s), c.first) << c.what;
  }
}

TEST_F(MsgLine, EveryHelpModeReadsItsOwnTable) {
  const struct {
    uint8_t mode;
    const char* const* table;
    int count;
  } modes[] = {
      {15, HelpKK, 4},   {16, HelpB1, 17}, {17, HelpB2, 18}, {21, HelpB6, 2},  {22, HelpB7, 3},
      {25, HelpB10, 12}, {26, HelpB11, 3}, {35, HelpB5, 10}, {131, HelpJ4, 1}, {224, HelpP, 59},
  };
  for (const auto& m : modes) {
    for (int row : {0, m.count - 1}) {
      std::strcpy(s, kUntouched);
      Msg(m.mode, static_cast<uint8_t>(row));
      EXPECT_EQ(std::string(s), FirstLine(m.table[row])) << int(m.mode) << " row " << row;
    }
    // The row past the table has no help: the table ends where it should.
    std::strcpy(s, kUntouched);
    Msg(m.mode, static_cast<uint8_t>(m.count));
    EXPECT_EQ(std::string(s), kUntouched) << int(m.mode) << " row " << m.count;
  }
}

// A text splits at its carriage return into two lines: each shows the part
// on its side, with the spaces that place it. The message texts are centred
// on x 135 at y 205 and 215 (one line alone at y 210); the help texts start
// at x 43.
TEST_F(MsgLine, TwoLineTextsBreakAtTheirCarriageReturn) {
  struct Split {
    const char* name;
    const char* text;
    bool help;
    const char* first;
    const char* second;  // nullptr: one line
  };
  const Split cases[] = {
      {"ErrMsg[0]", ErrMsg[0], false, "ATTENTION, some data or axis position ", "can be changed"},
      {"ErrMsg[20]", ErrMsg[20], false, "ERROR 20: Communication with ", "  I/O board "},
      {"ErrMsg[29]", ErrMsg[29], false, "ERROR 29: Wrong table state", " (zstav=..)"},
      {"WarnMsg[23]", WarnMsg[23], false, "Incongruity between programs ",
       " display and base board"},
      {"WarnMsg[22]", WarnMsg[22], false, "R94 is learning", nullptr},
      {"HelpB1[10]", HelpB1[10], true, "Oz1 = Speed Z override ", "      until X1 [%]"},
      {"HelpB11[1]", HelpB11[1], true, "KAUD = Security distance for",
       "     return back after dressing"},
      {"HelpJ4[0]", HelpJ4[0], true, "Position of dressing will be set.", nullptr},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = c.first, second = c.second ? c.second : "";
    const std::string want = Drawn([&] {
      if (c.help) {
        Text(43, 205, first.c_str(), SMALL, 0);
        if (c.second) Text(43, 215, second.c_str(), SMALL, 0);
      } else if (c.second) {
        CText(135, 205, first.c_str(), SMALL, 9);
        CText(135, 215, second.c_str(), SMALL, 9);
      } else {
        CText(135, 210, first.c_str(), SMALL, 9);
      }
    });
    const std::string got = Drawn([&] {
      if (c.help)
        PrintHelp(c.text);
      else
        PrintMsg(c.text, 9);
    });
    // Right of the help symbol, which only PrintHelp draws.
    EXPECT_TRUE(SameFrom(got, want, c.help ? 40 : 0)) << "where the lines break";
  }
}

// Codes the tables have no text for show the code, in the colours of its
// range; help numbers past their table show the frame alone.
TEST_F(MsgLine, CodesWithoutATextShowTheCode) {
  const struct {
    uint8_t errod, mode, msg;
    int fill;
    std::string line;
  } cases[] = {
      {51, 0, 0, 9, "ERROR 51"},        {57, 0, 0, 9, "ERROR 57"},
      {99, 0, 0, 9, "ERROR 99"},        {127, 0, 0, 13, "WARNING 127"},
      {130, 0, 0, 13, "WARNING 130"},   {255, 0, 0, 13, "WARNING 255"},
      {0, 200, 127, 13, "WARNING 127"}, {0, 200, 99, 13, "WARNING 99"},
      {0, 200, 0, 13, "WARNING 0"},     {0, 200, 254, 13, "WARNING 254"},
      {0, 15, 4, kBg, kUntouched},      {0, 131, 1, kBg, kUntouched},
      {0, 224, 59, kBg, kUntouched},    {0, 16, 17, kBg, kUntouched},
      {0, 35, 254, kBg, kUntouched},
  };
  for (const auto& c : cases) {
    SetUp();
    DATA3.ERROD = c.errod;
    Msg(c.mode, c.msg);
    EXPECT_EQ(Inside(), c.fill) << c.line << " mode " << int(c.mode) << " msg " << int(c.msg);
    EXPECT_EQ(std::string(s), c.line) << "mode " << int(c.mode) << " msg " << int(c.msg);
  }
}

TEST_F(MsgLine, FrameIsAnEtchedBox) {
  Msg(0, 0xFF);
  EXPECT_EQ(Px(8, 203), 1);
  EXPECT_EQ(Px(261, 203), 1);
  EXPECT_EQ(Px(8, 229), 1);
  EXPECT_EQ(Px(9, 204), 15);
  EXPECT_EQ(Px(262, 230), 15);
  EXPECT_EQ(Px(261, 229), 1);
  EXPECT_EQ(Px(135, 216), kBg);
}

TEST_F(MsgLine, FillCoversTheInsideOfTheFrame) {
  DATA3.ERROD = 10;  // red, no text
  Msg(0, 0);
  EXPECT_TRUE(frame::Matches(8, 203, 262, 230, [](int x, int y) {
    if (x >= 10 && x <= 260 && y >= 205 && y <= 228) return 9;
    return -1;
  }));
  EXPECT_EQ(Px(9, 210), 15);
  EXPECT_EQ(Px(261, 210), 1);
}

}  // namespace
