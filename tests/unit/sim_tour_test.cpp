// The built-in tour: it parses, and within two minutes of simulated time the
// terminal's own receiver sees every mode code that has a screen, plus one
// that has none.
#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>

#include "link/com.h"
#include "link/records.h"
#include "screens/modes.h"
#include "screens/status.h"
#include "sim/scenario.h"
#include "sim/session.h"
#include "sim/tour.h"

namespace {

TEST(SimTour, ShowsEveryModeWithinTwoMinutes) {
  Scenario sc;
  std::string error;
  ASSERT_TRUE(ParseScenario(kTourScenario, &sc, &error)) << error;

  static SimSession s;
  SessionInit(&s, SimMode::Hold);
  ScenarioRun run;
  ComInitState();
  ClearRecords();
  std::set<uint8_t> seen, errors;
  uint32_t t = 0;
  RunState st = RunState::Running;
  for (; st == RunState::Running && t <= 180000; t += 10) {
    st = ScenarioAdvance(sc, &run, &s, 10);
    if (s.out.empty()) continue;  // count only what a frame brought
    {
      std::lock_guard<std::mutex> hold(LinkLock);
      for (uint8_t b : s.out) Com(b);
    }
    s.out.clear();
    RecvSts(LEN);
    seen.insert(DATA3.REZIM);
    errors.insert(DATA3.ERROD);
  }
  ASSERT_EQ(st, RunState::Passed) << run.failure;
  EXPECT_LE(t, 120000u);
  for (const ModeScreen& m : ModeScreens())
    EXPECT_EQ(seen.count(m.rezim), 1u) << "mode " << int{m.rezim} << " never shown";
  bool unknown = false;
  for (uint8_t m : seen)
    if (ModeScreenOf(m).screen == ScrX) unknown = true;
  EXPECT_TRUE(unknown) << "no mode without a screen";
  // Errors and warnings, and the power-on prompts among them.
  for (uint8_t e : {100, 101, 102, 103, 115, 22, 50, 113}) EXPECT_EQ(errors.count(e), 1u) << int{e};
}

}  // namespace
