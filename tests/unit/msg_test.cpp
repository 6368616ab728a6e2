#include "messages/msg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "frame.h"
#include "link/com.h"
#include "link/records.h"
#include "messages/texts.h"
#include "ui/scratch.h"

namespace {

using frame::Px;

constexpr int kBg = 4;
constexpr char kUntouched[] = "untouched";

std::string FirstLine(const char* text) {
  const char* cr = std::strchr(text, '\r');
  return cr ? std::string(text, cr) : std::string(text);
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
  for (const auto& m : modes)
    for (int row : {0, m.count - 1}) {
      std::strcpy(s, kUntouched);
      Msg(m.mode, static_cast<uint8_t>(row));
      EXPECT_EQ(std::string(s), FirstLine(m.table[row])) << int(m.mode) << " row " << row;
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
