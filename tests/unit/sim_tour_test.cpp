// The built-in tour: it parses, and within two minutes of simulated time the
// terminal's own receiver sees every mode code that has a screen, plus one
// that has none.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "link/com.h"
#include "link/records.h"
#include "sim/scenario.h"
#include "sim/session.h"
#include "sim/tour.h"

namespace {

const uint8_t kModes[] = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15,
                          16, 21, 22, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 38, 255};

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
  for (uint8_t m : kModes) EXPECT_EQ(seen.count(m), 1u) << "mode " << int{m} << " never shown";
  bool unknown = false;
  for (uint8_t m : seen)
    if (std::find(std::begin(kModes), std::end(kModes), m) == std::end(kModes)) unknown = true;
  EXPECT_TRUE(unknown) << "no mode without a screen";
  // Errors and warnings, and the power-on prompts among them.
  for (uint8_t e : {100, 101, 102, 103, 115, 22, 50, 113}) EXPECT_EQ(errors.count(e), 1u) << int{e};
}

}  // namespace
