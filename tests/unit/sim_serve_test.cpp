// The serving loop against a link of its own making, on a simulated clock:
// a scenario's unplug and plug reach the link, nothing goes out while it is
// unplugged, and the configuration record comes first on the new link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/scenario.h"
#include "sim/serve.h"
#include "sim/session.h"
#include "unit/sim_util.h"

namespace {

struct Written {
  uint64_t at;
  std::vector<uint8_t> bytes;
};

// Every wait lets its whole time-out pass; no terminal ever sends a byte.
struct FakeLink {
  // Simulated milliseconds. They advance only in Wait, so a test's times are exact and do not
  // depend on the speed of the machine.
  uint64_t now = 0;
  bool plugged = true;
  std::vector<bool> plugs;  // the calls of SimIo::plug, in order
  std::vector<Written> writes;
  // Wait reports Stop from this time on, so a scenario that never finishes ends after a minute of
  // simulated time instead of hanging the test.
  uint64_t stopAt = 60000;
};

// A time-out of zero still moves the clock by 1 ms. Without that, a loop that polls with zero
// would stay at the same instant and never reach stopAt.
SimIoEvent Wait(void* ctx, uint32_t timeout_ms, uint8_t*, size_t, size_t* n) {
  auto* l = static_cast<FakeLink*>(ctx);
  *n = 0;
  l->now += timeout_ms > 0 ? timeout_ms : 1;
  return l->now >= l->stopAt ? SimIoEvent::Stop : SimIoEvent::Idle;
}

void Write(void* ctx, const uint8_t* data, size_t n) {
  auto* l = static_cast<FakeLink*>(ctx);
  // Checked at the moment of the write, because the flag may have changed again by the time the
  // test reads the list.
  EXPECT_TRUE(l->plugged) << "written while unplugged, at " << l->now << " ms";
  l->writes.push_back({l->now, std::vector<uint8_t>(data, data + n)});
}

uint64_t Now(void* ctx) { return static_cast<FakeLink*>(ctx)->now; }

void Plug(void* ctx, bool on) {
  auto* l = static_cast<FakeLink*>(ctx);
  l->plugs.push_back(on);
  l->plugged = on;
}

// Without withPlug the hook keeps SimIo's default, and FakeLink::plugged then stays true for the
// whole run.
SimIo IoOf(FakeLink* l, bool withPlug) {
  SimIo io;
  io.ctx = l;
  io.wait = Wait;
  io.write = Write;
  io.now_ms = Now;
  if (withPlug) io.plug = Plug;
  return io;
}

// The session is static and shared by every call, so SessionInit has to clear it before each run.
// A scenario that does not parse is reported with the parser's own message.
ServeResult Serve(FakeLink* l, const char* text, bool withPlug = true) {
  Scenario sc;
  std::string error;
  EXPECT_TRUE(ParseScenario(text, &sc, &error)) << error;
  static SimSession s;
  SessionInit(&s, SimMode::Hold);
  std::string failure;
  const ServeResult r = SimServe(IoOf(l, withPlug), &s, &sc, false, &failure);
  EXPECT_EQ(failure, "");
  return r;
}

// Unplug falls at 500 ms, plug at 500 + 3000 = 3500 ms, and the scenario ends at about 4000 ms.
TEST(SimServe, UnplugSilencesTheLinkAndPlugStartsWithTheConfiguration) {
  FakeLink l;
  ASSERT_EQ(Serve(&l,
                  "wait 500\n"
                  "unplug\n"
                  "wait 3000\n"
                  "plug\n"
                  "wait 500\n"),
            ServeResult::Passed);
  EXPECT_EQ(l.plugs, (std::vector<bool>{false, true}));
  // Nothing between the two (Write checks that); on each side the frames flow.
  std::vector<uint8_t> before, after;
  for (const Written& w : l.writes) {
    // Both bounds are exclusive: a write in the same millisecond as the unplug or the plug is
    // still allowed.
    EXPECT_FALSE(w.at > 500 && w.at < 3500) << "written at " << w.at << " ms";
    auto& into = w.at <= 500 ? before : after;
    into.insert(into.end(), w.bytes.begin(), w.bytes.end());
  }
  // The writes of each side are joined before splitting, so a frame may be spread over several
  // writes.
  const std::vector<Frame> first = SplitFrames(before), second = SplitFrames(after);
  // These have to be assertions that end the test, since front() and second[1] below need the
  // frames to exist.
  ASSERT_GE(first.size(), 10u);
  ASSERT_GE(second.size(), 10u);
  EXPECT_EQ(first.front().type, 'Y');
  EXPECT_EQ(second.front().type, 'Y');
  EXPECT_EQ(second[1].type, 'U');
}

// With no wait between the two steps the link ends plugged, as it began. Only the recorded calls
// show that both changes were passed on.
TEST(SimServe, UnplugAndPlugInOneGoStillReachTheLink) {
  FakeLink l;
  ASSERT_EQ(Serve(&l, "wait 100\nunplug\nplug\nwait 100\n"), ServeResult::Passed);
  EXPECT_EQ(l.plugs, (std::vector<bool>{false, true}));
}

// Write cannot notice a frame sent during the pause here, because nothing clears plugged. The
// times are compared instead: silence from 200 to 1200 ms, then frames again.
TEST(SimServe, WithoutAPlugHookUnplugOnlyStopsTheFrames) {
  FakeLink l;
  ASSERT_EQ(Serve(&l, "wait 200\nunplug\nwait 1000\nplug\nwait 200\n", false), ServeResult::Passed);
  EXPECT_TRUE(l.plugs.empty());
  for (const Written& w : l.writes) EXPECT_FALSE(w.at > 200 && w.at < 1200) << w.at;
  ASSERT_FALSE(l.writes.empty());
  EXPECT_GT(l.writes.back().at, 1200u);
}

TEST(SimScenario, UnplugAndPlugParseAndMarkTheSession) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario("unplug\nplug\nunplug\n", &sc, &error)) << error;
  ASSERT_EQ(sc.steps.size(), 3u);
  EXPECT_EQ(sc.steps[0].kind, StepKind::Unplug);
  EXPECT_EQ(sc.steps[1].kind, StepKind::Plug);
  EXPECT_FALSE(ParseScenario("plug now\n", &sc, &error));
  EXPECT_EQ(error, "line 1: plug now: unexpected 'now'");

  ASSERT_TRUE(ParseScenario("unplug\nplug\nunplug\n", &sc, &error));
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  // Zero elapsed milliseconds are enough: none of the three steps waits, so one call runs them
  // all. Two of them unplug, hence the count of 2 and the unplugged end state.
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 0), RunState::Passed);
  EXPECT_FALSE(s.plugged);
  EXPECT_EQ(s.unplugs, 2u);
}

// The first advance of 100 ms uses up the wait, passes the plug and stops at the expectation. The
// next one, 200 ms, exceeds its limit of 100 and fails unless old bytes were counted.
TEST(SimScenario, AfterAPlugOnlyTheNewLinkCounts) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario("unplug\nwait 100\nplug\nexpect state 0x02 within 100\n", &sc, &error))
      << error;
  SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  // A full state and half a message from the old link.
  const uint8_t old[] = {0x0F, 0x02, 0x0F};
  SessionReceive(&s, old, sizeof old);
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 100), RunState::Running);
  EXPECT_TRUE(s.inbox.empty());
  const uint8_t fresh[] = {0x02};  // would complete the old half message
  SessionReceive(&s, fresh, sizeof fresh);
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 200), RunState::Failed);
  const uint8_t state[] = {0x0F, 0x02};
  SessionInit(&s, SimMode::Hold);
  // The run has ended as Failed, so it is restarted together with the session for the opposite
  // case: a whole message on the new link passes.
  run = ScenarioRun{};
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 100), RunState::Running);
  SessionReceive(&s, state, sizeof state);
  EXPECT_EQ(ScenarioAdvance(sc, &run, &s, 10), RunState::Passed);
}

}  // namespace
