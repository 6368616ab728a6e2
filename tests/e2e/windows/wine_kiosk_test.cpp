// The kiosk start's supervisor under wine: r94kiosk.exe starts r94panel.exe
// beside it, starts it again when it is ended from outside, whatever status
// that leaves, and leaves it ended after an orderly end, a bad argument or a
// refused configuration that the terminal told of itself. The terminal runs
// headless on its demo here (its arguments go on after the kiosk's own).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

constexpr int kWineWaitS = 60;  // a program up under wine, on a loaded machine

const std::vector<std::string> kWineEnv = {"WINEPREFIX=" R94_WINEPREFIX, "WINEDEBUG=-all",
                                           "WINEDLLOVERRIDES=mscoree,mshtml="};
constexpr const char* kStarted = "r94kiosk: started r94panel.exe, process ";

// The Windows process id of the `n`th start the supervisor told (from 1).
uint32_t StartedId(const Child& kiosk, int n) {
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    at = kiosk.err().find(kStarted, at);
    if (at == std::string::npos) return 0;
    at += std::string(kStarted).size();
  }
  return static_cast<uint32_t>(std::strtoul(kiosk.err().c_str() + at, nullptr, 10));
}

// Ends process `id` from outside with `status`, as a crash or Task Manager would.
void Terminate(const TempDir& dir, uint32_t id, const char* status) {
  Child t;
  ASSERT_TRUE(t.Start("/usr/bin/wine", {R94_TERMINATE_EXE, std::to_string(id), status}, dir.path(),
                      kWineEnv));
  int rc = 0;
  ASSERT_TRUE(t.WaitEnd(Seconds(kWineWaitS), &rc)) << t.err();
  ASSERT_TRUE(e2e::ExitedWith(rc, 0)) << t.err();
}

TEST(WineKiosk, TerminalEndedFromOutsideIsStartedAgainWhateverItsStatus) {
  TempDir dir;
  Child kiosk;
  ASSERT_TRUE(
      kiosk.Start("/usr/bin/wine", {R94KIOSK_EXE, "--headless", "--demo"}, dir.path(), kWineEnv));
  // Each line ends with CR LF: the n-th start's line is whole after 2n - 1 of them.
  uint32_t last = 0;
  const struct {
    const char* status;  // left by the kill
    const char* said;
  } kills[] = {
      {"0xC0000005",
       "was ended (a crash or a kill) with status 0xC0000005; starting it again in 1 s"},
      // What taskkill /F leaves under wine, and what an orderly end leaves.
      {"0", "was ended (a crash or a kill) with status 0; starting it again in 2 s"},
      {"1", "was ended (a crash or a kill) with status 1; starting it again in 4 s"},
  };
  int n = 1;
  for (const auto& k : kills) {
    ASSERT_TRUE(kiosk.WaitStderr(kStarted, Seconds(kWineWaitS), n)) << kiosk.err();
    ASSERT_TRUE(kiosk.WaitStderr("\n", Seconds(kWineWaitS), 2 * n - 1)) << kiosk.err();
    const uint32_t id = StartedId(kiosk, n);
    ASSERT_NE(id, 0u) << kiosk.err();
    EXPECT_NE(id, last);
    last = id;
    Terminate(dir, id, k.status);
    ASSERT_TRUE(kiosk.WaitStderr(k.said, Seconds(kWineWaitS))) << kiosk.err();
    ++n;
  }
  ASSERT_TRUE(kiosk.WaitStderr(kStarted, Seconds(kWineWaitS), n)) << kiosk.err();
  ASSERT_TRUE(kiosk.WaitStderr("\n", Seconds(kWineWaitS), 2 * n - 1)) << kiosk.err();
  const uint32_t id = StartedId(kiosk, n);
  // The supervisor first, then its last terminal.
  ASSERT_TRUE(kiosk.Signal(SIGKILL));
  int status = 0;
  ASSERT_TRUE(kiosk.WaitEnd(Seconds(kWineWaitS), &status));
  Terminate(dir, id, "0");
}

struct EndCase {
  const char* name;
  std::vector<std::string> args;  // after the kiosk's own
  int status;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class WineKioskEnd : public ::testing::TestWithParam<EndCase> {};

// Started once, ended with the terminal's status, never started again: a
// new start would only be refused the same way.
TEST_P(WineKioskEnd, IsNotStartedAgain) {
  const EndCase& tc = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.Write("bad.conf", e2e::Bytes{'n', 'o', 'p', 'e', ' ', '=', ' ', '1', '\n'}));
  std::vector<std::string> args = {R94KIOSK_EXE, "--headless"};
  args.insert(args.end(), tc.args.begin(), tc.args.end());
  Child kiosk;
  ASSERT_TRUE(kiosk.Start("/usr/bin/wine", args, dir.path(), kWineEnv));
  int status = 0;
  ASSERT_TRUE(kiosk.WaitEnd(Seconds(kWineWaitS), &status)) << kiosk.err();
  EXPECT_TRUE(e2e::ExitedWith(status, tc.status)) << "status " << status << "\n" << kiosk.err();
  EXPECT_EQ(Child::Count(kiosk.err(), kStarted), 1) << kiosk.err();
  EXPECT_NE(
      kiosk.err().find("ended with status " + std::to_string(tc.status) + "; not started again"),
      std::string::npos)
      << kiosk.err();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WineKioskEnd,
    ::testing::Values(EndCase{"OrderlyEnd", {"--version"}, 0}, EndCase{"BadArgument", {"99"}, 1},
                      EndCase{"RefusedConfiguration", {"--config", "bad.conf"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
