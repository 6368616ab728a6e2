// The frame receiver (Com), the tick steps (Timer) and the link watchdog.
#include <algorithm>
#include <cstring>

#include "link/com_internal.h"
#include "link_fixture.h"

namespace {

// Feeds the receiver bytes and timer ticks and checks dbuf2, the count of accepted frames, the
// watchdog and the blink flag. Cat and Split build event lists from frames and pauses, which Run
// passes to Com and Timer. The Receiver fixture loads a known frame and keeps an image of dbuf2,
// which a rejected frame must leave unchanged. The state is global, and a test must not hold
// LinkLock while feeding, because Run locks it for each event.
Events Cat(std::initializer_list<Events> parts) {
  Events all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Two ticks between bytes are tolerated and three abandon the frame, so TT and TTT stand on either
// side of the limit.
const Events T = {kTick};
const Events TT = {kTick, kTick};
const Events TTT = {kTick, kTick, kTick};

struct RxCase {
  const char* name;
  Events events;
  bool accepted;
  uint8_t type;  // when accepted: what dbuf2 must hold
  Bytes data;
};

// The events with a pause inserted before event number `at`.
Events Split(const Events& ev, size_t at, const Events& gap) {
  // The position counts events, so an earlier pause shifts it. A 'Y' frame with 8 data bytes has
  // its checksum at 11; after TT is inserted at 5 the checksum is at 13, where the table puts the
  // second pause.
  Events e(ev.begin(), ev.begin() + at);
  e.insert(e.end(), gap.begin(), gap.end());
  e.insert(e.end(), ev.begin() + at, ev.end());
  return e;
}
Events Split(const Bytes& frame, size_t at, const Events& gap) {
  return Split(AsEvents(frame), at, gap);
}

Bytes WrongSum(Bytes frame, int by = 1) {
  frame.back() = static_cast<uint8_t>(frame.back() + by);
  return frame;
}

// Counted from 0, bytes 3 to 6 are a complete valid 'Z' frame. A receiver that looked for start
// bytes inside the data could accept that one instead of following the length.
const Bytes kWithStarts = {0xAA, 0xAA, 0x55, 0xAA, 0x5A, 0x00, 0xFC, 0xAA};

// clang-format off
const RxCase kRxCases[] = {
    {"shortest frame, type Z", {0xAA, 0x5A, 0x00, 0xFC}, true, 'Z', {}},
    {"no data: the checksum follows the length", AsEvents(Frame('U', {})), true, 'U', {}},
    {"second start byte ends the attempt", {0xAA, 0xAA, 0x55, 0x00, 0x01}, false, 0, {}},
    {"checksum one too high", {0xAA, 0x5A, 0x00, 0xFD}, false, 0, {}},
    {"checksum one too low", {0xAA, 0x5A, 0x00, 0xFB}, false, 0, {}},
    {"long frame, checksum one off", AsEvents(WrongSum(Frame('V', Pattern(164, 2)))), false, 0, {}},
    {"long frame, checksum one too low", AsEvents(WrongSum(Frame('U', Pattern(141, 3)), -1)), false,
     0, {}},
    {"type below U", {0xAA, 0x54, 0x00, 0xFD}, false, 0, {}},
    {"type above Z", {0xAA, 0x5B, 0x00, 0xFB}, false, 0, {}},
    {"start bytes inside the data are data", AsEvents(Frame('Y', kWithStarts)), true, 'Y',
     kWithStarts},
    {"longest frame, more than any record", AsEvents(Frame('U', Pattern(255, 1))), true, 'U',
     Pattern(255, 1)},
    {"sum wraps many times", AsEvents(Frame('W', Bytes(200, 0xFF))), true, 'W', Bytes(200, 0xFF)},
    {"two-tick pause after the type", {0xAA, 0x5A, kTick, kTick, 0x00, 0xFC}, true, 'Z', {}},
    {"two-tick pauses in the data and before the checksum",
     Split(Split(Frame('Y', Pattern(8, 9)), 5, TT), 13, TT), true, 'Y', Pattern(8, 9)},
    {"three-tick pause after the type", {0xAA, 0x5A, kTick, kTick, kTick, 0x00, 0xFC}, false, 0,
     {}},
    {"three-tick pause before the checksum", Split(Frame('Y', Pattern(8, 9)), 11, TTT), false, 0,
     {}},
    {"separate pauses, each short enough", Split(Split(Frame('Y', Pattern(8, 9)), 4, T), 8, TT),
     true, 'Y', Pattern(8, 9)},
    {"abandoned frame, then a whole one",
     Cat({{0xAA, 0x55, 0xC8, 0x01, 0x02}, TTT, AsEvents(Frame('Z', {}))}), true, 'Z', {}},
    {"noise before the start byte is ignored",
     Cat({{0x00, 0x55, 0x5A, 0x13}, AsEvents(Frame('X', Pattern(3, 4)))}), true, 'X',
     Pattern(3, 4)},
    {"a frame right after a bad checksum",
     Cat({{0xAA, 0x5A, 0x00, 0xFD}, AsEvents(Frame('V', Pattern(3, 4)))}), true, 'V',
     Pattern(3, 4)},
};
// clang-format on

class Receiver : public LinkTest {
 protected:
  // A good frame first, so a rejected frame can be seen to leave it alone.
  void SetUp() override {
    LinkTest::SetUp();
    Feed(Frame('Y', Pattern(8, 0x30)));
    std::memcpy(before_, dbuf2, sizeof dbuf2);
  }
  // Must be at least as large as dbuf2, which is copied in whole; type, length and 255 data bytes
  // take 257.
  uint8_t before_[258];
};

TEST_F(Receiver, FramesAndPauses) {
  for (const auto& c : kRxCases) {
    SetUp();
    SCOPED_TRACE(c.name);
    // Read after SetUp, whose own frame is accepted as well.
    const uint32_t n0 = FramesAccepted.load();
    Run(c.events);
    // Taken only after Run, which locks the same non-recursive mutex, and released at the end of
    // each pass, before SetUp feeds again.
    std::lock_guard<std::mutex> hold(LinkLock);
    if (!c.accepted) {
      EXPECT_EQ(FramesAccepted.load(), n0);
      EXPECT_EQ(0, std::memcmp(dbuf2, before_, sizeof dbuf2)) << "rejected frame touched dbuf2";
      continue;
    }
    EXPECT_EQ(FramesAccepted.load(), n0 + 1);
    EXPECT_EQ(dbuf2[0], c.type);
    EXPECT_EQ(dbuf2[1], c.data.size());
    EXPECT_EQ(Bytes(dbuf2 + 2, dbuf2 + 2 + c.data.size()), c.data);
    // A good frame sets the watchdog to 90. No accepted case has a tick after its last byte, so
    // nothing has been counted off yet.
    EXPECT_EQ(wdog, 90);
  }
}

TEST_F(Receiver, ShortFrameLeavesOlderBytesBehindItsData) {
  Feed(Frame('U', Pattern(200, 1)));
  Feed(Frame('U', Pattern(3, 0x90)));
  Bytes expect = Pattern(200, 1);
  std::copy_n(Pattern(3, 0x90).begin(), 3, expect.begin());
  EXPECT_EQ(dbuf2[1], 3);
  EXPECT_EQ(Bytes(dbuf2 + 2, dbuf2 + 202), expect);
}

TEST_F(Receiver, LongSilenceKeepsTheLastFrame) {
  // Far beyond the watchdog's 90 ticks: a lost link must not clear dbuf2 or stop the next frame
  // from being taken.
  Ticks(300);
  EXPECT_EQ(0, std::memcmp(dbuf2, before_, sizeof dbuf2));
  Feed(Frame('Z', {}));
  EXPECT_EQ(dbuf2[0], 'Z');
}

TEST_F(LinkTest, WatchdogRunsOutNinetyTicksAfterTheLastGoodFrame) {
  RecvSts(LEN);
  EXPECT_EQ(ComErr.load(), 1) << "no frame yet";

  Feed(Frame('Z', {}));
  EXPECT_EQ(ComErr.load(), 0) << "cleared by the frame itself, before any intake";
  // One tick short of the 90, so the link still counts as good; the single tick further down uses
  // up the last one.
  Ticks(89);
  RecvSts(LEN);
  EXPECT_EQ(ComErr.load(), 0);
  Ticks(1);
  RecvSts(LEN);
  EXPECT_EQ(ComErr.load(), 1);

  Feed({0xAA, 0x5A, 0x00, 0xFD});  // bad checksum: still lost
  RecvSts(LEN);
  EXPECT_EQ(ComErr.load(), 1);
  Feed(Frame('Y', Pattern(8, 1)));
  RecvSts(LEN);
  EXPECT_EQ(ComErr.load(), 0);
}

TEST_F(LinkTest, BlinkPhaseChangesEveryTenTicks) {
  uint8_t last = bflag.load();
  std::vector<int> changes;
  for (int t = 1; t <= 41; ++t) {
    Ticks(1);
    const uint8_t now = bflag.load();
    if (now != last) {
      changes.push_back(t);
      EXPECT_EQ(now, static_cast<uint8_t>(~last));
      last = now;
    }
  }
  // The first change comes on the very first tick and the others ten apart, so 41 ticks just reach
  // the fifth.
  EXPECT_EQ(changes, (std::vector<int>{1, 11, 21, 31, 41}));
  EXPECT_TRUE(last == 0x00 || last == 0xFF);
}

// Everything Timer touches.
struct TimerState {
  // A new field must also go into the comparison and, at the same position, into Now, which fills
  // the struct in order of declaration.
  int16_t comsts, tmr;
  uint8_t comtmr, wdog, btmr, bflag;
  LinkStats stats;
  bool operator==(const TimerState& o) const {
    return comsts == o.comsts && tmr == o.tmr && comtmr == o.comtmr && wdog == o.wdog &&
           btmr == o.btmr && bflag == o.bflag && std::memcmp(&stats, &o.stats, sizeof stats) == 0;
  }
};

// One lock around all the reads makes them belong to the same moment. The caller must not hold
// LinkLock, hence the separate blocks around TimerRun.
TimerState Now() {
  std::lock_guard<std::mutex> hold(LinkLock);
  return {comsts, tmr, comtmr, wdog, btmr, bflag.load(), TakeLinkStats()};
}

// Ticks run at once come out as the same ticks run one by one, from a
// receiver at rest or in the middle of a frame with its timers running.
TEST_F(LinkTest, TicksRunAtOnceAreTheTicksOneByOne) {
  // The busy start has a freshly set watchdog and a 'U' frame that announces 16 data bytes and
  // brings one. The tick counts tried lie on both sides of the three ticks that abandon the frame
  // and the 90 of the watchdog.
  const auto start = [](bool busy) {
    ComInitState();
    if (!busy) return;
    Feed(Frame('Z', {}));
    Feed({0xAA, 0x55, 0x10, 0x01});
    std::lock_guard<std::mutex> hold(LinkLock);
    tmr = 55;
  };
  for (bool busy : {false, true}) {
    for (uint64_t n : {0, 1, 2, 59, 60, 61, 95, 200, 1000, 12345}) {
      SCOPED_TRACE(std::to_string(n) + (busy ? " ticks, busy" : " ticks"));
      start(busy);
      Ticks(static_cast<int>(n));
      const TimerState one_by_one = Now();
      start(busy);
      {
        std::lock_guard<std::mutex> hold(LinkLock);
        TimerRun(n);
      }
      EXPECT_TRUE(Now() == one_by_one);
      EXPECT_EQ(Now().stats.ticks, n);
    }
  }
  // A gap no replay could step through tick by tick.
  start(true);
  {
    std::lock_guard<std::mutex> hold(LinkLock);
    TimerRun(uint64_t{1} << 53);
  }
  EXPECT_EQ(Now().stats.ticks, uint64_t{1} << 53);
}

}  // namespace
