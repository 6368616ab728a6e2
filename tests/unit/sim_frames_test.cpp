// The simulator's frames: checksums and lengths, taken in by the terminal's
// own receiver and intake, and the frame types and rates per mode.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <mutex>

#include "link/com.h"
#include "link/records.h"
#include "sim/frames.h"
#include "sim/session.h"
#include "unit/sim_util.h"

namespace {

TEST(SimFrames, ShortestFrameIsTheOneTheReceiverKnows) {
  uint8_t out[kMaxFrame];
  ASSERT_EQ(BuildFrame('Z', nullptr, 0, out), 4u);
  EXPECT_EQ(out[0], 0xAA);
  EXPECT_EQ(out[1], 0x5A);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0xFC);
}

TEST(SimFrames, EveryFrameSumsToZeroWhateverTheData) {
  uint8_t data[255], out[kMaxFrame];
  uint32_t seed = 12345;
  for (int round = 0; round < 200; ++round) {
    const uint8_t n = static_cast<uint8_t>(round % 256);
    for (int i = 0; i < n; ++i)
      data[i] = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
    const size_t len = BuildFrame('U', data, n, out);
    ASSERT_EQ(len, size_t{n} + 4);
    uint8_t sum = 0;
    for (size_t i = 0; i < len; ++i) sum = static_cast<uint8_t>(sum + out[i]);
    EXPECT_EQ(sum, 0) << "n=" << int{n};
  }
}

struct TypeCase {
  uint8_t type;
  size_t length;  // data bytes
};

TEST(SimFrames, PayloadLengthsPerType) {
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  const TypeCase cases[] = {{'U', 141}, {'V', 164}, {'W', 141}, {'X', 141}, {'Y', 8}, {'Z', 0}};
  for (const auto& c : cases) {
    uint8_t out[kMaxFrame];
    EXPECT_EQ(RecordFrame(s.ctl.r, c.type, out), c.length + 4) << c.type;
    EXPECT_EQ(out[2], c.length) << c.type;
  }
  uint8_t out[kMaxFrame];
  EXPECT_EQ(RecordFrame(s.ctl.r, 'T', out), 0u);
}

// The frames go through the terminal's receiver byte by byte and its intake
// copies them into DATA1..DATA6: what arrives is what the simulator holds.
TEST(SimFrames, TerminalReceiverTakesEveryTypeIntoTheRecords) {
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  SimRecords& r = s.ctl.r;
  for (int rec = 1; rec <= 6; ++rec) {
    uint8_t* b = RecordBytes(&r, rec);
    for (int i = 0; i < LEN[rec - 1]; ++i) b[i] = static_cast<uint8_t>(rec * 37 + i * 11);
  }
  ComInitState();
  ClearRecords();
  for (uint8_t type : {'U', 'V', 'W', 'X', 'Y'}) {
    r.d3.REZIM = type;  // each frame brings a status record of its own
    s.out.clear();
    SessionSendFrame(&s, type);
    {
      std::lock_guard<std::mutex> hold(LinkLock);
      for (uint8_t b : s.out) Com(b);
    }
    RecvSts(LEN);
    EXPECT_EQ(ComErr.load(), 0) << type;
    if (type != 'Y') {
      EXPECT_EQ(std::memcmp(&DATA3, &r.d3, sizeof DATA3), 0) << type;
    }
  }
  EXPECT_EQ(std::memcmp(&DATA1, &r.d1, sizeof DATA1), 0);
  EXPECT_EQ(std::memcmp(&DATA2, &r.d2, sizeof DATA2), 0);
  EXPECT_EQ(std::memcmp(&DATA4, &r.d4, sizeof DATA4), 0);
  EXPECT_EQ(std::memcmp(&DATA5, &r.d5, sizeof DATA5), 0);
  EXPECT_EQ(std::memcmp(&DATA6, &r.d6, sizeof DATA6), 0);
  EXPECT_EQ(DATA3.REZIM, 'X');  // 'Y' left DATA3 alone
}

struct ModeFrames {
  uint8_t rezim;
  const char* types;  // status frame types expected in the mode
};

std::map<uint8_t, int> CountTypes(SimSession* s, uint32_t ms) {
  s->out.clear();
  for (uint32_t t = 0; t < ms; t += 10) SessionStep(s, 10);
  std::map<uint8_t, int> n;
  for (const Frame& f : SplitFrames(s->out)) ++n[f.type];
  return n;
}

TEST(SimFrames, StatusTypesFollowTheMode) {
  const ModeFrames cases[] = {
      {0, "U"},  {26, "U"}, {27, "U"}, {12, "U"}, {22, "U"}, {30, "U"}, {7, "U"},
      {3, "UV"}, {14, "W"}, {16, "W"}, {1, "UX"}, {38, "X"}, {35, "U"},
  };
  for (const auto& c : cases) {
    SimSession s;
    SessionInit(&s, SimMode::Hold);
    s.ctl.r.d3.REZIM = c.rezim;
    auto n = CountTypes(&s, 1000);
    int status = 0;
    for (const auto& [type, count] : n) {
      if (type == 'Y') continue;
      EXPECT_NE(std::strchr(c.types, type), nullptr) << "mode " << int{c.rezim} << " sent " << type;
      status += count;
    }
    for (const char* t = c.types; *t; ++t)
      EXPECT_GT(n[static_cast<uint8_t>(*t)], 0) << "mode " << int{c.rezim} << " never sent " << *t;
    // The status record arrives at least 20 times a second.
    EXPECT_GE(status, 20) << "mode " << int{c.rezim};
  }
}

TEST(SimFrames, ConfigurationFirstAndEveryTwoSeconds) {
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  SessionStep(&s, 0);
  auto first = SplitFrames(s.out);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(first[0].type, 'Y');
  EXPECT_EQ(first[1].type, 'U');
  EXPECT_EQ(CountTypes(&s, 6000)['Y'], 3);

  // A terminal that comes back gets the configuration at once.
  s.out.clear();
  SessionStep(&s, 10);
  SessionConnected(&s);
  s.out.clear();
  SessionStep(&s, 0);
  auto again = SplitFrames(s.out);
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0].type, 'Y');
}

TEST(SimFrames, QuietModeSendsOnlyWhatIsAskedFor) {
  SimSession s;
  SessionInit(&s, SimMode::Quiet);
  EXPECT_TRUE(CountTypes(&s, 3000).empty());
  SessionSendFrame(&s, 'Z');
  ASSERT_EQ(SplitFrames(s.out).size(), 1u);
}

// A big step sends what the small steps would have sent.
TEST(SimFrames, OneLongStepEqualsManyShortOnes) {
  SimSession a, b;
  SessionInit(&a, SimMode::Auto);
  SessionInit(&b, SimMode::Auto);
  SessionStep(&a, 2000);
  for (int i = 0; i < 200; ++i) SessionStep(&b, 10);
  EXPECT_EQ(a.out, b.out);
}

}  // namespace
