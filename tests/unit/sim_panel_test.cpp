// The controller's reading of the terminal's panel messages: the messages
// themselves, resynchronisation on a broken stream, and what the terminal's
// own transmitter sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/com.h"
#include "link/panel_state.h"
#include "sim/panel_msg.h"

namespace {

std::string Parse(const std::vector<uint8_t>& bytes) {
  PanelParser p;
  std::string got;
  for (uint8_t b : bytes) {
    PanelMsg m;
    if (!PanelFeed(&p, b, &m)) continue;
    char one[16];
    std::snprintf(one, sizeof one, "%s%02X ",
                  m.kind == PanelKind::State     ? "S"
                  : m.kind == PanelKind::KeyDown ? "l"
                                                 : "L",
                  m.value);
    got += one;
  }
  return got;
}

struct StreamCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* messages;
};

TEST(SimPanel, MessagesAndResync) {
  const StreamCase cases[] = {
      {"state", {0x0F, 0x01}, "S01 "},
      {"all keys held at position 6", {0x0F, 0xF7}, "SF7 "},
      {"key held and released", {'l', 0x00, 'L', 0x03}, "l00 L03 "},
      {"garbage before and between", {0x00, 0xAA, 0x0F, 0x04, 0x55, 'l', 0x02}, "S04 l02 "},
      {"state byte with bit 3 is no state", {0x0F, 0x0C, 0x0F, 0x02}, "S02 "},
      {"position bits 0 are no state", {0x0F, 0x00, 'l', 0x01}, "l01 "},
      {"key index past 3", {'l', 0x04, 'L', 0x01}, "L01 "},
      {"a start byte where the argument was due", {'l', 0x0F, 0x03}, "S03 "},
      {"a key message where the state byte was due", {0x0F, 'L', 0x00}, "L00 "},
      {"'l' and 'L' have bit 3 set: never a state byte", {0x0F, 'l', 0x02, 0x0F, 'L'}, "l02 "},
      {"a lone start at the end waits", {0x0F, 0x01, 'l'}, "S01 "},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.bytes), c.messages) << c.name;
}

// Any stream: only well-formed messages come out, and after a junk burst the
// next whole message is found again.
TEST(SimPanel, AnyStreamGivesOnlyValidMessagesAndRecovers) {
  uint32_t seed = 99;
  auto next = [&] { return static_cast<uint8_t>((seed = seed * 1664525 + 1013904223) >> 24); };
  PanelParser p;
  for (int round = 0; round < 2000; ++round) {
    for (int i = 0; i < 7; ++i) {
      PanelMsg m;
      if (!PanelFeed(&p, next(), &m)) continue;
      if (m.kind == PanelKind::State) {
        EXPECT_NE(m.value & 7, 0);
        EXPECT_EQ(m.value & 8, 0);
      } else {
        EXPECT_LE(m.value, 3);
      }
    }
    // A junk byte that starts nothing, then a real message: always read.
    PanelMsg m{};
    PanelFeed(&p, 0x00, &m);
    EXPECT_FALSE(PanelFeed(&p, 'L', &m));
    ASSERT_TRUE(PanelFeed(&p, 0x02, &m)) << "round " << round;
    EXPECT_EQ(m.kind, PanelKind::KeyUp);
    EXPECT_EQ(m.value, 2);
  }
}

std::vector<uint8_t> gSent;
void Capture(const uint8_t* b, size_t n) { gSent.insert(gSent.end(), b, b + n); }

// What the terminal's transmitter sends is what the controller reads.
TEST(SimPanel, ReadsTheTerminalsTransmitter) {
  ComInitState();
  gSent.clear();
  ComSend = Capture;
  Prep = 3;
  Fn1 = Fn2 = Fn3 = Fn4 = 0;
  for (int i = 0; i < 5; ++i) SendSts();  // full state, then each key once
  Fn2 = 1;
  SendSts();
  Fn2 = 0;
  Fn1 = 1;
  SendSts();
  SendSts();
  Prep = 6;
  SendSts();
  ComSend = nullptr;
  EXPECT_EQ(Parse(gSent), "S04 L00 L03 L02 L01 l03 l00 L03 S87 ");
}

}  // namespace
