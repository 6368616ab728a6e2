// The kiosk start's supervisor under wine: r94kiosk.exe starts r94panel.exe
// beside it, starts it again when it is ended from outside with a crash's
// status, and leaves it ended after an orderly end, a bad argument or a
// refused configuration. The terminal runs headless on its demo here (its
// arguments go on after the kiosk's own).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;

constexpr int kWaitS = 60;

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
  ASSERT_TRUE(t.WaitEnd(Seconds(kWaitS), &rc)) << t.err();
  ASSERT_TRUE(e2e::ExitedWith(rc, 0)) << t.err();
}

TEST(WineKiosk, TerminalEndedFromOutsideIsStartedAgainAndAnOrderlyEndEndsTheKiosk) {
  TempDir dir;
  Child kiosk;
  ASSERT_TRUE(
      kiosk.Start("/usr/bin/wine", {R94KIOSK_EXE, "--headless", "--demo"}, dir.path(), kWineEnv));
  ASSERT_TRUE(kiosk.WaitStderr(kStarted, Seconds(kWaitS))) << kiosk.err();
  ASSERT_TRUE(kiosk.WaitStderr("\n", Seconds(kWaitS))) << kiosk.err();
  const uint32_t first = StartedId(kiosk, 1);
  ASSERT_NE(first, 0u) << kiosk.err();

  // An access violation's status: started again after the first pause.
  Terminate(dir, first, "0xC0000005");
  ASSERT_TRUE(
      kiosk.WaitStderr("ended with status 0xC0000005; starting it again in 1 s", Seconds(kWaitS)))
      << kiosk.err();
  ASSERT_TRUE(kiosk.WaitStderr(kStarted, Seconds(kWaitS), 2)) << kiosk.err();
  ASSERT_TRUE(kiosk.WaitStderr("\n", Seconds(kWaitS), 3)) << kiosk.err();
  const uint32_t second = StartedId(kiosk, 2);
  ASSERT_NE(second, 0u) << kiosk.err();
  EXPECT_NE(second, first);

  // Status 0, as an orderly end leaves it: the kiosk ends with it.
  Terminate(dir, second, "0");
  int status = 0;
  ASSERT_TRUE(kiosk.WaitEnd(Seconds(kWaitS), &status)) << kiosk.err();
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << kiosk.err();
  EXPECT_NE(kiosk.err().find("ended with status 0; not started again"), std::string::npos)
      << kiosk.err();
  EXPECT_EQ(Child::Count(kiosk.err(), kStarted), 2) << kiosk.err();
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
  ASSERT_TRUE(kiosk.WaitEnd(Seconds(kWaitS), &status)) << kiosk.err();
  EXPECT_TRUE(e2e::ExitedWith(status, tc.status)) << "status " << status << "\n" << kiosk.err();
  EXPECT_EQ(Child::Count(kiosk.err(), kStarted), 1) << kiosk.err();
  EXPECT_NE(
      kiosk.err().find("ended with status " + std::to_string(tc.status) + "; not started again"),
      std::string::npos)
      << kiosk.err();
}

INSTANTIATE_TEST_SUITE_P(
    Ends, WineKioskEnd,
    ::testing::Values(EndCase{"BadArgument", {"99"}, 1},
                      EndCase{"RefusedConfiguration", {"--config", "bad.conf"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
