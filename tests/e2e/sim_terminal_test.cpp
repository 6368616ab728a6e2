// The built r94sim and r94panel together through the pseudo-terminal r94sim
// makes: each scenario under e2e/scenarios/ checks what the controller's side
// receives, and r94sim's exit status says whether it all held. Then the
// built r94panel --demo, whose simulated controller runs inside it.
//
// The same tests run the terminal of another architecture's build against
// this machine's r94sim: R94PANEL_EMULATOR is then the command that runs it
// (its words separated by spaces).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::kStartS;
using e2e::kWaitS;
using e2e::Seconds;
using e2e::TempDir;

constexpr const char* kSettings = "R94CLCD.CFG";
constexpr const char* kLink = "ttyR94";
// A whole scenario from the terminal's readiness on, its own deadlines
// included.
constexpr int kScenarioS = 90;

// Starts the terminal under test with `args`, through its emulator if it
// has one.
bool StartPanel(Child& c, const std::vector<std::string>& args, const std::string& cwd,
                const std::vector<std::string>& env = {}) {
  std::vector<std::string> command;
#ifdef R94PANEL_EMULATOR
  std::stringstream words(R94PANEL_EMULATOR);
  for (std::string w; words >> w;) command.push_back(w);
#endif
  command.push_back(R94PANEL_BIN);
  command.insert(command.end(), args.begin(), args.end());
  const std::string program = command.front();
  command.erase(command.begin());
  return c.Start(program, command, cwd, env);
}

// A quit signal, then a clean exit with no sanitizer finding.
void StopCleanly(Child& c, int sig) {
  ASSERT_TRUE(c.Signal(sig));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
  EXPECT_EQ(c.err().find("Sanitizer"), std::string::npos) << c.err();
}

// --- Scenarios against the terminal ------------------------------------------

struct ScenarioCase {
  const char* name;
  const char* file;  // under e2e/scenarios/
  uint8_t prep;      // the switch position in the settings file the test writes
  bool viaLink;      // the terminal opens r94sim's --link name, not the pty itself
  int reconnects;    // connections after the first, each with its "device opened"
};

void PrintTo(const ScenarioCase& c, std::ostream* os) { *os << c.name; }

class SimAndTerminal : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(SimAndTerminal, ScenarioHolds) {
  const ScenarioCase& tc = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {tc.prep}));
  Child sim;
  ASSERT_TRUE(sim.Start(R94SIM_BIN,
                        {"--pty", "--link", dir.File(kLink), "--scenario",
                         std::string(R94_E2E_SCENARIOS) + "/" + tc.file},
                        dir.path()));
  const std::string slave = sim.FirstLine(Seconds(kStartS));
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  const e2e::KeepOpen keep(slave);
  ASSERT_TRUE(keep.ok());

  Child term;
  ASSERT_TRUE(StartPanel(term, {"--headless", "--device", tc.viaLink ? dir.File(kLink) : slave},
                         dir.path()));
  // The scenario's first expectation waits for the terminal's start, and
  // its other deadlines count from there: so does this one.
  int status = 0;
  ASSERT_TRUE(sim.WaitExit(Seconds(kStartS + kScenarioS), &status)) << "scenario still running\n"
                                                                    << sim.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim:\n"
                                          << sim.err() << "r94panel:\n"
                                          << term.err();

  if (tc.reconnects > 0) {
    EXPECT_TRUE(term.WaitStderr("link lost", Seconds(kWaitS))) << term.err();
    EXPECT_EQ(Child::Count(term.err(), "device opened"), 1 + tc.reconnects) << term.err();
    // The scenario's last connection carries a frame; an earlier one may have
    // ended before its first.
    EXPECT_LT(term.err().rfind("device opened"), term.err().rfind(": link up\n")) << term.err();
    // r94sim printed the new pseudo-terminal too.
    EXPECT_EQ(Child::Count(sim.out(), "/dev/pts/"), 1 + tc.reconnects) << sim.out();
  }
  // The scenario is over and the controller gone: the terminal still ends
  // as it should and keeps its switch position.
  StopCleanly(term, SIGTERM);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{tc.prep});
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, SimAndTerminal,
    ::testing::Values(ScenarioCase{"StartupReleasesAndPeriodicState", "startup.scn", 3, false, 0},
                      ScenarioCase{"ControllerDropsAndRestoresTheLink", "reconnect.scn", 1, true,
                                   1},
                      ScenarioCase{"GarbageAndBadFrames", "garbage.scn", 0, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The demo ------------------------------------------------------------------

constexpr const char* kTrace = "R94_DEMO_TRACE=1";

// Waits for the count-th `needle` on stderr; on failure says whether and how
// the program ended.
::testing::AssertionResult WaitTrace(Child& c, const std::string& needle, int count = 1) {
  if (c.WaitStderr(needle, Seconds(kScenarioS), count)) return ::testing::AssertionSuccess();
  int status = 0;
  const bool ended = c.WaitExit(Seconds(1), &status);
  return ::testing::AssertionFailure()
         << "waiting for '" << needle << "' (" << count << ")"
         << (ended ? ", ended with status " + std::to_string(status) : ", still running")
         << "\nstderr:\n"
         << c.err();
}

// Each needle in stderr, in this order.
void ExpectInOrder(const std::string& err, const std::vector<std::string>& needles) {
  size_t at = 0;
  for (const std::string& n : needles) {
    const size_t found = err.find(n, at);
    ASSERT_NE(found, std::string::npos) << "'" << n << "' not after the lines before it:\n" << err;
    at = found + n.size();
  }
}

TEST(Demo, TourReachesTheTerminalAndEndsOnSigterm) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {5}));
  Child c;
  ASSERT_TRUE(StartPanel(c, {"--headless", "--demo", "--tour"}, dir.path(), {kTrace}));
  // The tour's first act: the logo with the power-on prompts, manual mode,
  // the running view of program 0, the logo asking for GO, the cycle.
  const std::vector<std::string> modes = {
      "mode 12 reached the terminal", "mode 0 reached the terminal", "mode 27 reached the terminal",
      "mode 29 reached the terminal", "mode 27 reached the terminal"};
  for (size_t i = 0; i < modes.size(); ++i) {
    const int count = static_cast<int>(std::count(modes.begin(), modes.begin() + i + 1, modes[i]));
    ASSERT_TRUE(WaitTrace(c, modes[i], count));
  }
  ExpectInOrder(c.err(), modes);
  // The terminal's side reached the controller: the saved position 5.
  EXPECT_NE(c.err().find("panel state 0x06 reached the controller"), std::string::npos) << c.err();
  StopCleanly(c, SIGTERM);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{5});
}

TEST(Demo, ControllerAnswersThePanelAndEndsOnSigint) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {2}));
  Child c;
  ASSERT_TRUE(StartPanel(c, {"--headless", "--demo"}, dir.path(), {kTrace}));
  // Switched on: the logo with its prompt, the terminal's position 2 taken.
  ASSERT_TRUE(WaitTrace(c, "panel state 0x03 reached the controller"));
  ASSERT_TRUE(WaitTrace(c, "mode 12 reached the terminal"));
  StopCleanly(c, SIGINT);
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{2});
  // The pseudo-terminal is the terminal's own: no complaint about the link.
  EXPECT_EQ(e2e::WithoutReports(c.err()).find("r94panel: /dev/pts/"), std::string::npos) << c.err();
}

TEST(Demo, TourAloneImpliesTheDemo) {
  TempDir dir;
  Child c;
  ASSERT_TRUE(StartPanel(c, {"--headless", "--tour", "--device", dir.File("nothing")}, dir.path(),
                         {kTrace}));
  ASSERT_TRUE(WaitTrace(c, "mode 12 reached the terminal"));
  StopCleanly(c, SIGTERM);
  EXPECT_EQ(c.err().find("not found"), std::string::npos) << c.err();
}

}  // namespace
