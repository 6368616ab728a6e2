// SendPending paces the main loop: passes run back to back while it is true
// and the loop sleeps until the next tick once it is false. Were it false
// while a message is still due, that key change would wait for a tick.
#include <gtest/gtest.h>

#include <vector>

#include "link/com.h"
#include "link/panel_state.h"

namespace {

std::vector<std::vector<uint8_t>> sent;
void Capture(const uint8_t* b, size_t n) { sent.emplace_back(b, b + n); }

struct Panel {
  uint8_t prep;
  int16_t fn1, fn2, fn3, fn4;
};

void Set(const Panel& p) {
  Prep = p.prep;
  Fn1 = p.fn1;
  Fn2 = p.fn2;
  Fn3 = p.fn3;
  Fn4 = p.fn4;
}

class SendPendingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComInitState();
    Set({0, 0, 0, 0, 0});
    LCDOn = 0;
    sent.clear();
    ComSend = Capture;
  }
  void TearDown() override {
    ComSend = nullptr;
    Set({0, 0, 0, 0, 0});
    LCDOn = 0;
  }

  // Runs passes as the main loop does, then checks that a pass once it is
  // false sends nothing. Returns the number of messages sent.
  size_t RunUntilIdle() {
    const size_t before = sent.size();
    for (int pass = 0; pass < 20 && SendPending(); ++pass) SendSts();
    EXPECT_FALSE(SendPending()) << "still pending after 20 passes";
    const size_t messages = sent.size() - before;
    SendSts();
    EXPECT_EQ(sent.size() - before, messages) << "a message went out while nothing was pending";
    return messages;
  }
};

TEST_F(SendPendingTest, StartUpIsPendingUntilStateAndEveryKeyWentOut) {
  EXPECT_TRUE(SendPending());
  EXPECT_EQ(RunUntilIdle(), 5u);  // full state, then four key releases
}

TEST_F(SendPendingTest, EachPanelChangeIsPendingUntilItsMessagesWentOut) {
  struct Step {
    const char* what;
    Panel panel;
    size_t messages;
  };
  const Step steps[] = {
      {"F1 pressed", {0, 1, 0, 0, 0}, 1},
      {"F2 and F3 pressed together", {0, 1, 1, 1, 0}, 2},
      {"F4 with F3 held toggles locally", {0, 1, 1, 1, 1}, 0},
      {"selector moved while F1 released", {1, 0, 1, 1, 1}, 2},
      {"everything released", {1, 0, 0, 0, 0}, 3},
      {"selector and all keys at once, F4 under F3", {6, 1, 1, 1, 1}, 4},
  };
  RunUntilIdle();
  for (const Step& s : steps) {
    Set(s.panel);
    EXPECT_TRUE(SendPending()) << s.what;
    EXPECT_EQ(RunUntilIdle(), s.messages) << s.what;
  }
}

}  // namespace
