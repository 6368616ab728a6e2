// The built terminal's command line: a rejected port argument ends the
// program before anything is set up, --help and --version touch nothing.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

constexpr const char* kSettings = "R94CLCD.CFG";

struct ArgCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out;  // stdout exactly, or nullptr: only `out_has`
  const char* out_has;
};

void PrintTo(const ArgCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public ::testing::TestWithParam<ArgCase> {};

TEST_P(CommandLine, EndsBeforeTouchingPortOrSettings) {
  const ArgCase& tc = GetParam();
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  std::vector<std::string> args{"--headless", "--device", pty.slave()};
  args.insert(args.end(), tc.args.begin(), tc.args.end());
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, args, dir.path()));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(20), &status)) << "still running";
  EXPECT_TRUE(e2e::ExitedWith(status, tc.status)) << "status " << status << "\n" << c.err();
  if (tc.out) {
    EXPECT_EQ(c.out(), tc.out);
  }
  if (tc.out_has) {
    EXPECT_NE(c.out().find(tc.out_has), std::string::npos) << c.out();
  }
  EXPECT_FALSE(dir.Exists(kSettings)) << "settings file written";
  // The program has ended, so anything it wrote to the port would be here.
  EXPECT_EQ(pty.Pending(), Bytes{}) << "wrote to the port";
}

INSTANTIATE_TEST_SUITE_P(
    Args, CommandLine,
    ::testing::Values(ArgCase{"Zero", {"0"}, 1, "\r\nBad parameter ...\n", nullptr},
                      ArgCase{"Three", {"3"}, 1, "\r\nBad parameter ...\n", nullptr},
                      ArgCase{"MinusOne", {"-1"}, 1, "\r\nBad parameter ...\n", nullptr},
                      ArgCase{"Letter", {"x"}, 1, "\r\nBad parameter ...\n", nullptr},
                      ArgCase{"Help", {"--help"}, 0, nullptr, "--device PATH"},
                      ArgCase{"Version", {"--version"}, 0, nullptr, "r94panel "}),
    [](const auto& info) { return std::string(info.param.name); });

// A second run on the same pseudo-terminal (r94sim's, which outlives the
// terminal) finds the line as the first left it, and talks again.
TEST(Restart, SecondRunOnTheSamePtyTalksAgain) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    Child c;
    ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
    Bytes msg;
    ASSERT_TRUE(pty.ReadMessage(&msg, Seconds(20))) << c.err();
    EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
    c.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(c.WaitExit(Seconds(20), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << c.err();
    EXPECT_EQ(c.err().find("line settings"), std::string::npos) << c.err();
    pty.Pending();
  }
}

}  // namespace
