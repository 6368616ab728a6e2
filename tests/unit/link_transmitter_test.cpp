// The panel-state transmitter (SendSts): the full state, key changes, the
// local F3+F4 overlay toggle and the 55-tick repeat.
#include "link_fixture.h"

namespace {

// Bits for the test tables only; the state byte on the wire places the keys differently.
enum : unsigned { F1 = 1, F2 = 2, F3 = 4, F4 = 8 };

// Sets all four keys, so a key left out of the mask is released. Nothing is sent until the next
// Pass.
void Hold(unsigned keys) {
  Fn1 = (keys & F1) ? 1 : 0;
  Fn2 = (keys & F2) ? 1 : 0;
  Fn3 = (keys & F3) ? 1 : 0;
  Fn4 = (keys & F4) ? 1 : 0;
}

const Bytes kNone = {};
// The index is not the key number: F1 is 0, F2 is 3, F3 is 2 and F4 is 1.
Bytes Press(uint8_t index) { return {'l', index}; }
Bytes Release(uint8_t index) { return {'L', index}; }
Bytes Full(uint8_t state) { return {0x0F, state}; }

class Transmitter : public LinkTest {
 protected:
  // Past the start-up messages: the controller knows position 0, no key held.
  void Settle() {
    // Five passes, as each sends one message: the full state and four releases. The sixth must be
    // silent.
    for (int i = 0; i < 5; ++i) Pass();
    ASSERT_EQ(Pass(), kNone);
  }
};

TEST_F(Transmitter, StartsWithFullStateThenReleasesEveryKeyOnce) {
  EXPECT_EQ(Pass(), Full(0x01));
  EXPECT_EQ(Pass(), Release(0x00));  // F1
  EXPECT_EQ(Pass(), Release(0x03));  // F2
  EXPECT_EQ(Pass(), Release(0x02));  // F3
  EXPECT_EQ(Pass(), Release(0x01));  // F4
  EXPECT_EQ(Pass(), kNone);
}

struct StateCase {
  uint8_t prep;
  unsigned held;
  // Position plus one in the low bits, with F1 as 0x80, F4 as 0x40, F2 as 0x20 and F3 as 0x10.
  // Position 3 with F1 and F4 gives 4 + 0x80 + 0x40 = 0xC4.
  uint8_t state;
};

TEST_F(Transmitter, StateByteCarriesPositionAndHeldKeys) {
  const StateCase cases[] = {
      {3, F1 | F4, 0xC4}, {0, 0, 0x01},  {6, F1 | F2 | F3 | F4, 0xF7}, {0, F3, 0x11}, {0, F2, 0x21},
      {4, F4, 0x45},      {1, F1, 0x82},
  };
  for (const auto& c : cases) {
    // Back to the start state, where the first pass sends the full state.
    SetUp();
    SCOPED_TRACE(testing::Message() << "position " << int(c.prep) << " keys " << c.held);
    Prep = c.prep;
    Hold(c.held);
    EXPECT_EQ(Pass(), Full(c.state));
  }
}

// Keys and selector are set before the pass; out and lcd are what it must send and leave in LCDOn.
struct Step {
  unsigned held;
  uint8_t prep;
  Bytes out;
  uint8_t lcd;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

// F4 going down while F3 is held flips LCDOn and is not sent; the order matters, as F4 before F3
// flips nothing. In the selector row, position 2 with F1 gives 3 + 0x80 = 0x83, and the key press
// still follows.
const Scenario kScenarios[] = {
    {"F1 and F2 pressed in one pass go out F1 first",
     {{F1 | F2, 0, Press(0x00), 0}, {F1 | F2, 0, Press(0x03), 0}, {F1 | F2, 0, kNone, 0}}},
    {"F4 alone is reported", {{F4, 0, Press(0x01), 0}, {0, 0, Release(0x01), 0}}},
    {"F3 held, F4 pressed and released: only F3 goes out, the overlay flips",
     {{F3, 0, Press(0x02), 0},
      {F3 | F4, 0, kNone, 1},
      {F3, 0, kNone, 1},
      {0, 0, Release(0x02), 1},
      {F3, 0, Press(0x02), 1},
      {F3 | F4, 0, kNone, 0}}},
    {"F3 released before F4: the controller gets a release it never saw pressed",
     {{F3, 0, Press(0x02), 0},
      {F3 | F4, 0, kNone, 1},
      {F4, 0, Release(0x02), 1},
      {0, 0, Release(0x01), 1}}},
    {"F4 first, then F3: the release of F4 under F3 is not sent",
     {{F4, 0, Press(0x01), 0}, {F3 | F4, 0, Press(0x02), 0}, {F3, 0, kNone, 0}, {F3, 0, kNone, 0}}},
    {"a selector move goes out before a pending key change",
     {{F1, 2, Full(0x83), 0}, {F1, 2, Press(0x00), 0}, {F1, 2, kNone, 0}}},
    {"the selector both ways", {{0, 1, Full(0x02), 0}, {0, 0, Full(0x01), 0}, {0, 0, kNone, 0}}},
};

TEST_F(Transmitter, KeySequences) {
  for (const auto& sc : kScenarios) {
    SetUp();
    // Without this the first steps would meet the start-up messages. The steps then build on each
    // other.
    Settle();
    for (size_t i = 0; i < sc.steps.size(); ++i) {
      const Step& s = sc.steps[i];
      SCOPED_TRACE(testing::Message() << sc.name << ", pass " << i + 1);
      Hold(s.held);
      Prep = s.prep;
      EXPECT_EQ(Pass(), s.out);
      EXPECT_EQ(LCDOn, s.lcd);
    }
  }
}

TEST_F(Transmitter, FullStateRepeatsFiftyFiveTicksAfterTheLastOne) {
  Settle();
  // Settle uses no ticks, so the interval still counts from the full state of the first pass.
  Ticks(54);
  EXPECT_EQ(Pass(), kNone);
  Ticks(1);
  EXPECT_EQ(Pass(), Full(0x01));

  // A selector move restarts the interval.
  Ticks(30);
  Prep = 1;
  EXPECT_EQ(Pass(), Full(0x02));
  // Without a restart the state would be due after 25 of these ticks, 30 having passed before the
  // move.
  Ticks(54);
  EXPECT_EQ(Pass(), kNone);
  Ticks(1);
  EXPECT_EQ(Pass(), Full(0x02));

  // A late pass sends it once, not once per missed interval.
  Ticks(200);
  EXPECT_EQ(Pass(), Full(0x02));
  EXPECT_EQ(Pass(), kNone);
}

// The full state does not mark a key as reported: F2 shows in 0x21 and its press still goes out on
// the next pass.
TEST_F(Transmitter, DueFullStateShowsKeysNotYetReportedAndLeavesThemPending) {
  Settle();
  Ticks(55);
  Hold(F2);
  EXPECT_EQ(Pass(), Full(0x21));
  EXPECT_EQ(Pass(), Press(0x03));
  EXPECT_EQ(Pass(), kNone);
}

}  // namespace
