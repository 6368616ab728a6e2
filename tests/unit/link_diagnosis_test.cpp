// The link's diagnosis: every state against every situation the counters
// can show next, and the words each change prints.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/diagnosis.h"

namespace {

// Runs LinkDiagnosis on hand-set counters and a made-up clock, so no device or waiting is
// involved. For each table row a fresh History is brought into its starting state, Apply changes
// counters and time as one situation would, and the next Update must give the expected state and
// events in order. Two further tests settle the exact microsecond at which 5 s are over and an
// opening that is counted before it is stamped.
constexpr int64_t kS = 1000000;  // one second in microseconds
constexpr int64_t kStart = 100 * kS;

// The counters and the time at which a diagnosis was brought into a state.
struct History {
  LinkDiagnosis d;
  LinkStats s;
  int64_t now = kStart;
};

void Open(History* h, int64_t at) {
  ++h->s.opens;
  h->s.opened_us = at;
}

// Each state reached the way a real link reaches it.
History Reach(LinkState state) {
  // A single Update takes the fresh diagnosis to the wanted state, and its events are dropped.
  // With the opening at 100 s, Silent is looked at at 106 s with nothing received.
  History h;
  if (state == LinkState::Missing) {
    h.d.Update(h.s, h.now);
    return h;
  }
  Open(&h, kStart);
  switch (state) {
    case LinkState::Up:
      h.now += kS;
      h.s.last_frame_us = h.s.last_byte_us = h.now;
      break;
    case LinkState::Silent: h.now += 6 * kS; break;
    case LinkState::Garbled:
      // At 106 s this byte is 1 s old while no frame has come for 6 s; the recent byte makes the
      // state Garbled and not Silent.
      h.s.last_byte_us = kStart + 5 * kS;
      h.now += 6 * kS;
      break;
    default: break;
  }
  h.d.Update(h.s, h.now);
  return h;
}

enum class Next : uint8_t { Gone, Frame, Bytes, Quiet5, Quiet2, Replugged, ReplugTalking };

const char* NextName(Next n) {
  switch (n) {
    case Next::Gone: return "the device goes";
    case Next::Frame: return "a frame";
    case Next::Bytes: return "bytes, no frame for 5 s";
    case Next::Quiet5: return "nothing for 5 s";
    case Next::Quiet2: return "nothing for 2 s";
    case Next::Replugged: return "gone and back between two looks";
    case Next::ReplugTalking: return "gone and back, and a frame already";
  }
  return "?";
}

void Apply(History* h, Next n) {
  LinkStats& s = h->s;
  // A frame from before the current opening does not count; the quiet time then starts at the
  // opening.
  const int64_t quiet_since = s.last_frame_us >= s.opened_us ? s.last_frame_us : s.opened_us;
  switch (n) {
    case Next::Gone:
      ++s.losses;
      s.opened_us = -1;
      h->now += kS / 10;
      break;
    case Next::Frame:
      h->now += kS / 10;
      s.last_frame_us = s.last_byte_us = h->now;
      break;
    case Next::Bytes:
      // The max keeps the clock from going back. From Up, with its last frame at 101 s, now
      // becomes 107 s and the last byte 106.5 s: fresh bytes, stale frame.
      h->now = std::max(h->now, quiet_since + 6 * kS);
      s.last_byte_us = h->now - kS / 2;
      break;
    case Next::Quiet5:
      // The last byte counts here too. From Garbled, with its byte at 105 s, the clock goes to 111
      // s; 6 s after the opening would be 106 s, when that byte is still fresh.
      h->now = std::max(h->now, std::max(quiet_since, s.last_byte_us) + 6 * kS);
      break;
    case Next::Quiet2: h->now += 2 * kS; break;
    case Next::Replugged:
      // Loss and opening both fall between two calls of Update. If a device was there before,
      // opened_us is valid at both looks, and the gap shows in the raised counts and the newer
      // stamp.
      ++s.losses;
      h->now += kS;
      Open(h, h->now - kS / 5);
      break;
    case Next::ReplugTalking:
      ++s.losses;
      h->now += kS;
      Open(h, h->now - kS / 5);
      s.last_frame_us = s.last_byte_us = h->now;
      break;
  }
}

using E = LinkEvent;
using S = LinkState;

struct Row {
  LinkState from;
  Next next;
  LinkState to;
  std::vector<LinkEvent> said;
};

std::string Names(const std::vector<LinkEvent>& ev) {
  std::string out = "{";
  // The opening brace alone has size 1, so the first event gets no comma before it.
  for (LinkEvent e : ev) out += std::string(out.size() > 1 ? ", " : "") + LinkEventText(e);
  return out + "}";
}

// clang-format off
const Row kRows[] = {
    {S::Missing, Next::Gone,          S::Missing, {}},
    {S::Missing, Next::Quiet5,        S::Missing, {}},
    {S::Missing, Next::Replugged,     S::Opened,  {E::DeviceOpened}},
    {S::Missing, Next::ReplugTalking, S::Up,      {E::DeviceOpened, E::LinkUp}},

    {S::Opened,  Next::Gone,          S::Missing, {E::DeviceMissing}},
    {S::Opened,  Next::Frame,         S::Up,      {E::LinkUp}},
    {S::Opened,  Next::Bytes,         S::Garbled, {E::NoValidFrame}},
    {S::Opened,  Next::Quiet5,        S::Silent,  {E::NoFrames}},
    {S::Opened,  Next::Quiet2,        S::Opened,  {}},
    {S::Opened,  Next::Replugged,     S::Opened,  {E::DeviceMissing, E::DeviceOpened}},
    {S::Opened,  Next::ReplugTalking, S::Up,      {E::DeviceMissing, E::DeviceOpened, E::LinkUp}},

    {S::Up,      Next::Gone,          S::Missing, {E::DeviceMissing}},
    {S::Up,      Next::Frame,         S::Up,      {}},
    {S::Up,      Next::Bytes,         S::Garbled, {E::NoValidFrame}},
    {S::Up,      Next::Quiet5,        S::Silent,  {E::NoFrames}},
    {S::Up,      Next::Quiet2,        S::Up,      {}},
    {S::Up,      Next::Replugged,     S::Opened,  {E::DeviceMissing, E::DeviceOpened}},
    {S::Up,      Next::ReplugTalking, S::Up,      {E::DeviceMissing, E::DeviceOpened, E::LinkUp}},

    {S::Silent,  Next::Gone,          S::Missing, {E::DeviceMissing}},
    {S::Silent,  Next::Frame,         S::Up,      {E::LinkBack}},
    {S::Silent,  Next::Bytes,         S::Garbled, {E::NoValidFrame}},
    {S::Silent,  Next::Quiet5,        S::Silent,  {}},
    {S::Silent,  Next::Quiet2,        S::Silent,  {}},
    {S::Silent,  Next::Replugged,     S::Opened,  {E::DeviceMissing, E::DeviceOpened}},
    {S::Silent,  Next::ReplugTalking, S::Up,      {E::DeviceMissing, E::DeviceOpened, E::LinkUp}},

    {S::Garbled, Next::Gone,          S::Missing, {E::DeviceMissing}},
    {S::Garbled, Next::Frame,         S::Up,      {E::LinkBack}},
    {S::Garbled, Next::Bytes,         S::Garbled, {}},
    {S::Garbled, Next::Quiet5,        S::Silent,  {E::NoFrames}},
    {S::Garbled, Next::Quiet2,        S::Garbled, {}},
    {S::Garbled, Next::Replugged,     S::Opened,  {E::DeviceMissing, E::DeviceOpened}},
    {S::Garbled, Next::ReplugTalking, S::Up,      {E::DeviceMissing, E::DeviceOpened, E::LinkUp}},
};
// clang-format on

TEST(LinkDiagnosis, EveryStateAgainstEverySituation) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(LinkStateName(r.from)) + " + " + NextName(r.next));
    History h = Reach(r.from);
    // A wrong start would make the row meaningless, so ASSERT ends the whole test here.
    ASSERT_EQ(h.d.state(), r.from) << LinkStateName(h.d.state());
    Apply(&h, r.next);
    const LinkDiagnosis::Changes c = h.d.Update(h.s, h.now);
    const std::vector<LinkEvent> said(c.event, c.event + c.n);
    EXPECT_EQ(h.d.state(), r.to) << LinkStateName(h.d.state());
    EXPECT_EQ(Names(said), Names(r.said));
    // Asked again at once, nothing more is said.
    EXPECT_EQ(h.d.Update(h.s, h.now).n, 0);
  }
}

// The 5 s are counted from the last frame, or from the opening when this
// connection has had none; a frame of an earlier connection counts for
// nothing.
TEST(LinkDiagnosis, FiveSecondsFromTheLastFrameOfThisConnection) {
  LinkDiagnosis d;
  LinkStats s;
  s.opens = 1;
  s.opened_us = kStart;
  // With the frame at 101 s the limit falls at 106 s: one microsecond earlier nothing is said, at
  // the limit itself NoFrames is.
  s.last_frame_us = s.last_byte_us = kStart + kS;
  d.Update(s, kStart + kS);
  EXPECT_EQ(d.Update(s, kStart + 6 * kS - 1).n, 0);
  EXPECT_EQ(d.state(), S::Up);
  EXPECT_EQ(d.Update(s, kStart + 6 * kS).event[0], E::NoFrames);

  s.losses = 1;
  s.opens = 2;
  // last_frame_us stays at 101 s, older than this opening at 110 s. If it counted, the link would
  // already be 9 s quiet; instead NoFrames has to wait until 115 s.
  s.opened_us = kStart + 10 * kS;
  const auto c = d.Update(s, kStart + 10 * kS);
  ASSERT_EQ(c.n, 2);
  EXPECT_EQ(c.event[1], E::DeviceOpened);
  EXPECT_EQ(d.Update(s, kStart + 15 * kS - 1).n, 0) << "the open starts the 5 s";
  EXPECT_EQ(d.Update(s, kStart + 15 * kS).event[0], E::NoFrames);
  // The time kept is that of the change to Silent, not of the opening or the last frame.
  EXPECT_EQ(d.since_us(), kStart + 15 * kS);
}

// The main loop may read the counters while the link thread has counted a
// new opening but not yet stamped its time: the opening is said once the
// stamp is there, before the link up it precedes.
TEST(LinkDiagnosis, AnOpeningReadHalfWayIsSaidOnTheNextCall) {
  History h = Reach(S::Up);
  h.s.losses = 1;
  h.s.opened_us = -1;
  EXPECT_EQ(Names({h.d.Update(h.s, h.now).event[0]}), Names({E::DeviceMissing}));
  ++h.s.opens;  // counted, not yet stamped
  EXPECT_EQ(h.d.Update(h.s, h.now).n, 0);
  h.now += kS;
  h.s.opened_us = h.now;
  // The stamp and the first frame are seen in the same look, so one call has to say both events in
  // order.
  h.s.last_frame_us = h.s.last_byte_us = h.now;
  const LinkDiagnosis::Changes c = h.d.Update(h.s, h.now);
  EXPECT_EQ(Names({c.event, c.event + c.n}), Names({E::DeviceOpened, E::LinkUp}));
}

}  // namespace
