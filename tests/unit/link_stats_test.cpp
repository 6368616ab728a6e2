// The link's counters: what the receiver does with every byte, one cause
// per failed frame attempt, and the frames the main loop never took.
#include "link/link_stats.h"

#include <cstring>
#include <string>

#include "link_fixture.h"

namespace {

// The counts of one stream: frames accepted by type 'U'..'Z', rejections
// by cause (checksum, time-out, type, start), stray bytes.
struct Counts {
  // Index 0 is 'U' and index 5 is 'Z'.
  uint64_t accepted[kFrameTypes];
  uint64_t rejected[kRejectCauses];
  // Bytes that arrive while no frame is being received. The byte that ends an attempt is not
  // stray: in AA 54 00 FD the 54 is the type rejection, and only 00 and FD count here.
  uint64_t stray;
};

// The counts are totals for the whole stream. In the cut-short row the length 5 takes 01 AA 5A 00
// FC as data and the next AA as a wrong checksum, one rejection; the remaining 5A 00 FC are three
// stray bytes.
struct CountCase {
  const char* name;
  Events events;
  Counts counts;
};

// Lets a row string together frames, loose bytes and ticks.
Events Cat(std::initializer_list<Events> parts) {
  Events all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// A short name for AsEvents, to keep the table rows readable.
Events Of(const Bytes& b) { return AsEvents(b); }
// The shortest silence that abandons a started frame. With no frame started, ticks count nothing.
const Events TTT = {kTick, kTick, kTick};

// Changes only the checksum, so the receiver runs through the whole frame before rejecting it and
// the single count is a checksum one.
Bytes WrongSum(Bytes frame) {
  frame.back() = static_cast<uint8_t>(frame.back() + 1);
  return frame;
}

// clang-format off
const CountCase kCountCases[] = {
    {"one frame of each type",
     Cat({Of(Frame('U', Pattern(141, 1))), Of(Frame('V', Pattern(164, 2))),
          Of(Frame('W', Pattern(141, 3))), Of(Frame('X', Pattern(141, 4))),
          Of(Frame('Y', Pattern(8, 5))), Of(Frame('Z', {}))}),
     {{1, 1, 1, 1, 1, 1}, {0, 0, 0, 0}, 0}},
    {"checksum one off", Of(WrongSum(Frame('U', Pattern(141, 1)))),
     {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0}, 0}},
    {"three ticks of silence inside a frame", Cat({{0xAA, 0x55, 0x10, 0x01}, TTT}),
     {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0}, 0}},
    {"three ticks right after the start byte", Cat({{0xAA}, TTT}),
     {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 0}, 0}},
    {"an idle line times out nothing", Events(30, kTick),
     {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 0}},
    {"two ticks inside a frame are no time-out",
     Cat({{0xAA, 0x5A, kTick, kTick}, {0x00, 0xFC}}),
     {{0, 0, 0, 0, 0, 1}, {0, 0, 0, 0}, 0}},
    {"type below U", {0xAA, 0x54, 0x00, 0xFD},
     {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0}, 2}},
    {"type above Z", {0xAA, 0x5B},
     {{0, 0, 0, 0, 0, 0}, {0, 0, 1, 0}, 0}},
    {"a start byte where the type belongs", {0xAA, 0xAA, 0x55, 0x00, 0x01},
     {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 1}, 3}},
    {"start bytes inside the data are data", Of(Frame('Y', {0xAA, 0xAA, 0x55, 0, 0, 0, 0, 0})),
     {{0, 0, 0, 0, 1, 0}, {0, 0, 0, 0}, 0}},
    {"bytes that never start a frame", {0x00, 0x55, 0xFF, 0x13, 0x5A},
     {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}, 5}},
    {"a frame cut short takes the next two with it",
     Cat({{0xAA, 0x55, 0x05, 0x01}, Of(Frame('Z', {})), Of(Frame('Z', {}))}),
     {{0, 0, 0, 0, 0, 0}, {1, 0, 0, 0}, 3}},
    {"each cause once, then a good frame",
     Cat({Of(WrongSum(Frame('Z', {}))), {0xAA, 0x01}, {0xAA, 0xAA}, {0xAA, 0x57}, TTT,
          Of(Frame('X', Pattern(141, 9)))}),
     {{0, 0, 0, 1, 0, 0}, {1, 1, 1, 1}, 0}},
};
// clang-format on

class Counters : public LinkTest {};

TEST_F(Counters, EachStreamCountsItsCause) {
  for (const auto& c : kCountCases) {
    // Puts the counters back to zero, so each row can state absolute numbers.
    SetUp();
    SCOPED_TRACE(c.name);
    Run(c.events);
    const LinkStats s = TakeLinkStats();
    for (int t = 0; t < kFrameTypes; ++t)
      EXPECT_EQ(s.accepted[t], c.counts.accepted[t]) << "type " << char('U' + t);
    for (int r = 0; r < kRejectCauses; ++r)
      EXPECT_EQ(s.rejected[r], c.counts.rejected[r]) << RejectName(static_cast<Reject>(r));
    EXPECT_EQ(s.stray, c.counts.stray);
  }
}

// The frame is 145 bytes: start, type, length, 141 data bytes and checksum. With the 3 extra bytes
// that makes 148 in, but still one frame.
TEST_F(Counters, BytesInAreCountedAsTheDeviceGaveThem) {
  const Bytes f = Frame('U', Pattern(141, 7));
  {
    // ComBytes is called with LinkLock held, as Run does for Com. The braces release it before the
    // counters are read.
    std::lock_guard<std::mutex> hold(LinkLock);
    ComBytes(f.data(), f.size());
    // Start, type and length only: a second frame that is opened and never finished, yet its bytes
    // count as received.
    ComBytes(f.data(), 3);
  }
  const LinkStats s = TakeLinkStats();
  EXPECT_EQ(s.bytes_in, f.size() + 3);
  EXPECT_EQ(s.Frames(), 1u);
}

// A frame counts as replaced when the next is accepted before RecvSts has seen it. The total goes
// 1 for the untaken Z, stays 1 while each frame is taken in time, then reaches 3 with two more
// untaken ones. Reading the stats does not reset it.
TEST_F(Counters, FramesReplacedBeforeTheIntakeTookThem) {
  Feed(Frame('Z', {}));
  Feed(Frame('Y', Pattern(8, 1)));  // the Z was never taken
  EXPECT_EQ(TakeLinkStats().replaced, 1u);
  RecvSts(LEN);
  Feed(Frame('Z', {}));
  RecvSts(LEN);
  RecvSts(LEN);  // taking the same frame again replaces nothing
  Feed(Frame('Z', {}));
  EXPECT_EQ(TakeLinkStats().replaced, 1u);
  Feed(Frame('Z', {}));
  Feed(Frame('Z', {}));
  EXPECT_EQ(TakeLinkStats().replaced, 3u);
}

// LastTaken has one row per type, 'U' at 0 to 'Z' at 5, laid out like dbuf2: type, length, data. A
// zero type byte means that none was taken. The U row must survive the later intake of a Z.
TEST_F(Counters, TheIntakeKeepsTheLastFrameOfEachType) {
  const Bytes u = Pattern(141, 3), y = Pattern(8, 0x40);
  Feed(Frame('U', u));
  RecvSts(LEN);
  Feed(Frame('Y', y));
  Feed(Frame('Z', {}));  // replaces the Y before the intake sees it
  RecvSts(LEN);
  EXPECT_EQ(LastTaken[0][0], 'U');
  EXPECT_EQ(LastTaken[0][1], 141);
  EXPECT_EQ(Bytes(LastTaken[0] + 2, LastTaken[0] + 2 + 141), u);
  EXPECT_EQ(LastTaken[4][0], 0) << "a Y the intake never took is not shown as taken";
  EXPECT_EQ(LastTaken[5][0], 'Z');
}

TEST_F(Counters, StartStateClearsThem) {
  // One rejected and one accepted frame, so that both kinds of counter are above zero before the
  // reset.
  Feed(WrongSum(Frame('Z', {})));
  Feed(Frame('Z', {}));
  ComInitState();
  const LinkStats s = TakeLinkStats();
  EXPECT_EQ(s.Frames() + s.Rejected() + s.bytes_in + s.stray, 0u);
  // Minus one stands for no frame yet, since zero could be a real time.
  EXPECT_EQ(s.last_frame_us, -1);
  EXPECT_FALSE(s.DeviceOpen());
  EXPECT_EQ(LastTaken[5][0], 0);
}

// Samples carry the running total of frames, not the frames since the last sample. The expected
// rate is the one after the last sample.
struct RateCase {
  const char* name;
  std::vector<std::pair<uint64_t, int64_t>> samples;  // frames, time in us
  double per_second;
};

// A window closes once it spans a second: 100 frames in 4 s give 25. In the row with four samples
// the second window runs from 1 s to 2 s with the total still at 79, so the rate falls to 0. A
// total that drops, 50 to 3, starts over instead of giving a negative difference.
const RateCase kRateCases[] = {
    {"nothing yet", {}, 0},
    {"one sample is no rate", {{10, 0}}, 0},
    {"less than a second keeps the window open", {{0, 0}, {40, 500000}}, 0},
    {"79 frames in one second", {{0, 0}, {40, 500000}, {79, 1000000}}, 79},
    {"a long window averages", {{0, 0}, {100, 4000000}}, 25},
    {"the next window starts where the last ended",
     {{0, 0}, {79, 1000000}, {79, 1500000}, {79, 2000000}},
     0},
    {"counters cleared start again", {{0, 0}, {50, 1000000}, {3, 1200000}}, 0},
};

TEST(FrameRate, OverTheLastSecondOrMore) {
  for (const auto& c : kRateCases) {
    SCOPED_TRACE(c.name);
    // A new object per row, as the rate depends on the samples it has seen before.
    FrameRate r;
    for (const auto& [frames, t] : c.samples) r.Sample(frames, t);
    EXPECT_DOUBLE_EQ(r.PerSecond(), c.per_second);
  }
}

}  // namespace
