// Both built programs' command lines and the terminal's configuration
// files: the same forms read the same way in r94panel and r94sim, usage
// errors end with status 2 and say why on their first line, a refused port
// argument keeps its old message, and a bad configuration file stops the
// terminal with one line naming the file and the line.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

// Upper bound in seconds for each wait on a child's exit or on a tty message; a wait that runs out
// fails its test.
constexpr int kWaitS = 20;

// Splits at each '\n' and drops it, but keeps a '\r' and empty lines: "\r\nBad parameter ...\n"
// gives "\r" and "Bad parameter ...". A final newline adds no empty last entry, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // An unterminated last line runs to the end of the text; the step past it then puts `at`
    // beyond the size and ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// One command line and what it must produce. An empty `starts` leaves only the status to be
// checked on success.
struct Usage {
  const char* name;
  const char* program;  // R94PANEL_BIN or R94SIM_BIN
  std::vector<std::string> args;
  int status;
  bool on_stderr;                   // the lines below are stderr's, else stdout's
  std::vector<std::string> starts;  // the first lines, each a prefix of its line
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Usage;
// without it a failing row would be printed as raw bytes.
void PrintTo(const Usage& u, std::ostream* os) { *os << u.name; }

const char* const kPanel = R94PANEL_BIN;
const char* const kSim = R94SIM_BIN;
const std::string kPanelTry = "Try 'r94panel --help' for more information.";
const std::string kSimTry = "Try 'r94sim --help' for more information.";

// The fixture holds nothing: folder and child are made in the test body, so no row sees files left
// by another.
class UsageLines : public ::testing::TestWithParam<Usage> {};

// Runs the row's program to its end in a fresh folder, then compares the status and the start of
// each expected line. Lines after the expected ones are not looked at, so a row may list just the
// part of the output it cares about.
TEST_P(UsageLines, StatusAndFirstLines) {
  const Usage& u = GetParam();
  TempDir dir;
  Child c;
  ASSERT_TRUE(c.Start(u.program, u.args, dir.path()));
  int status = 0;
  // Fatal, because the status and the collected output are only worth comparing once the child has
  // ended.
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "still running";
  EXPECT_TRUE(e2e::ExitedWith(status, u.status)) << "status " << status << "\n" << c.err();
  const std::vector<std::string> lines = Lines(u.on_stderr ? c.err() : c.out());
  // Has to be fatal: the loop below indexes `lines` by the positions of `starts` and would read
  // past its end if the output were shorter.
  ASSERT_GE(lines.size(), u.starts.size()) << (u.on_stderr ? c.err() : c.out());
  for (size_t i = 0; i < u.starts.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, u.starts[i].size()), u.starts[i]) << "line " << i + 1;
  // Only status 2 requires an empty stdout. The refused port argument ends with status 1 and puts
  // its message on stdout.
  if (u.status == 2) {
    EXPECT_EQ(c.out(), "") << "a usage error goes to stderr only";
  }
}

// Rows mostly come in pairs, one per program, so that a form read differently by one of them shows
// up. "--vers" is accepted because it fits one option, while "--he" fits both --headless and
// --help and is refused. /dev/null/x lies below something that is not a folder, so creating it
// fails whatever the user's rights. The lambda makes each row's name part of the test name, so
// names must be unique and hold only letters, digits and, at most, underscores.
INSTANTIATE_TEST_SUITE_P(
    Both, UsageLines,
    ::testing::Values(
        Usage{"PanelShortVersion", kPanel, {"-V"}, 0, false, {"r94panel "}},
        Usage{"PanelListPorts", kPanel, {"--list-ports", "3"}, 0, false, {}},
        Usage{"SimShortVersion", kSim, {"-V"}, 0, false, {"r94sim "}},
        Usage{"PanelShortHelp", kPanel, {"-h"}, 0, false, {"usage: r94panel [options] [1|2]"}},
        Usage{"SimShortHelp", kSim, {"-h"}, 0, false, {"usage: r94sim "}},
        Usage{"PanelAbbreviated", kPanel, {"--vers"}, 0, false, {"r94panel "}},
        Usage{"SimAbbreviated", kSim, {"--vers"}, 0, false, {"r94sim "}},
        Usage{"PanelAmbiguous",
              kPanel,
              {"--he"},
              2,
              true,
              {"r94panel: ambiguous option '--he' (--headless, --help)", kPanelTry}},
        Usage{"PanelUnknownLong",
              kPanel,
              {"--bogus"},
              2,
              true,
              {"r94panel: unknown option '--bogus'", kPanelTry}},
        Usage{"SimUnknownLong",
              kSim,
              {"--bogus"},
              2,
              true,
              {"r94sim: unknown option '--bogus'", kSimTry}},
        Usage{"PanelUnknownShort", kPanel, {"-q"}, 2, true, {"r94panel: unknown option '-q'"}},
        Usage{"SimUnknownShort", kSim, {"-q"}, 2, true, {"r94sim: unknown option '-q'"}},
        Usage{"PanelMissingValue",
              kPanel,
              {"--device"},
              2,
              true,
              {"r94panel: option '--device' needs a value", kPanelTry}},
        Usage{"SimMissingValue",
              kSim,
              {"--device"},
              2,
              true,
              {"r94sim: option '--device' needs a value", kSimTry}},
        Usage{"PanelShortMissingValue",
              kPanel,
              {"-d"},
              2,
              true,
              {"r94panel: option '-d' needs a value"}},
        Usage{"SimShortMissingValue", kSim, {"-d"}, 2, true, {"r94sim: option '-d' needs a value"}},
        Usage{"PanelBadValueWithEquals",
              kPanel,
              {"--scale=0"},
              2,
              true,
              {"r94panel: option '--scale' takes a whole number from 1 to 16, or fit, not '0'"}},
        Usage{"SimBadValueWithEquals",
              kSim,
              {"--password=abc"},
              2,
              true,
              {"r94sim: option '--password' takes a whole number from 0 to 9999, not 'abc'"}},
        Usage{"PanelSwitchWithValue",
              kPanel,
              {"--headless=yes"},
              2,
              true,
              {"r94panel: option '--headless' takes no value"}},
        Usage{"SimSwitchWithValue",
              kSim,
              {"--tour=yes"},
              2,
              true,
              {"r94sim: option '--tour' takes no value"}},
        // After "--" nothing is an option: the terminal reads it as the port.
        Usage{"PanelDashDashEndsOptions",
              kPanel,
              {"--", "-h"},
              1,
              false,
              {"\r", "Bad parameter ..."}},
        Usage{"SimDashDashEndsOptions",
              kSim,
              {"--", "-h"},
              2,
              true,
              {"r94sim: unexpected argument '-h'", kSimTry}},
        Usage{"PanelPositionalPath",
              kPanel,
              {"/dev/ttyUSB0"},
              1,
              false,
              {"\r", "Bad parameter ...", "use --device PATH"}},
        Usage{"SimPositionalPath",
              kSim,
              {"/dev/ttyUSB0"},
              2,
              true,
              {"r94sim: unexpected argument '/dev/ttyUSB0'", "use --device PATH", kSimTry}},
        Usage{"PanelPositionalNumberHasNoHint", kPanel, {"3"}, 1, false, {"\r", "Bad parameter"}},
        Usage{"PanelMissingConfig",
              kPanel,
              {"--config", "/nonexistent/r94panel.conf"},
              2,
              true,
              {"r94panel: /nonexistent/r94panel.conf: cannot read it: No such file or directory"}},
        Usage{"PanelBadWorkdir",
              kPanel,
              {"--headless", "--workdir", "/dev/null/x"},
              2,
              true,
              {"r94panel: cannot keep files in /dev/null/x: Not a directory"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Compares the whole of stdout, since the prefix rows above would not notice a further line after
// the hint or extra text on one.
TEST(UsageForms, PanelPositionalHintIsExactlyTwoLines) {
  TempDir dir;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"/dev/ttyUSB0"}, dir.path()));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status));
  EXPECT_EQ(c.out(), "\r\nBad parameter ...\nuse --device PATH\n");
}

// --device in each form reaches the same tty: the terminal's start-up
// message arrives on it.
TEST(UsageForms, EveryFormOfAValueNamesTheDevice) {
  // A trailing X marks where the tty's path is joined on; forms without it pass the path as the
  // next argument. With a path of /dev/pts/4, "-dX" becomes "-d/dev/pts/4" and "-d" becomes two
  // arguments.
  for (const char* form : {"-d", "-dX", "--device", "--device=X", "--dev=X"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    // A new tty for each form, so a message from an earlier run cannot pass for this one's.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::string f = form;
    std::vector<std::string> args = {"--headless"};
    if (f.back() == 'X') {
      // Cuts off only the X, so an equals sign before it stays in the argument.
      args.push_back(f.substr(0, f.size() - 1) + pty.slave());
    } else {
      args.push_back(f);
      args.push_back(pty.slave());
    }
    Child c;
    ASSERT_TRUE(c.Start(R94PANEL_BIN, args, dir.path()));
    Bytes msg;
    ASSERT_TRUE(pty.ReadMessage(&msg, Seconds(kWaitS))) << c.err();
    EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
    // Sent only after the message has arrived, when the terminal is known to be running with the
    // tty open. Status 0 is then expected as its answer to SIGTERM.
    c.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << c.err();
  }
}

// ---------------------------------------------------------------------------
// The configuration files as the terminal finds them: the user's file in
// $XDG_CONFIG_HOME (the test's folder), or one named by --config.

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    // mkdir makes one level at a time, so the parent folder comes first.
    ASSERT_EQ(mkdir(dir_.File(".config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.File(".config/r94panel").c_str(), 0755), 0);
  }
  // A failed assertion in here leaves only this helper; the failure is recorded, but the calling
  // test runs on.
  void WriteUser(const std::string& text) {
    ASSERT_TRUE(dir_.Write(".config/r94panel/r94panel.conf", Bytes(text.begin(), text.end())));
  }
  // Full path of the user's file, as the terminal is expected to print it in its error line.
  std::string UserFile() const { return dir_.File(".config/r94panel/r94panel.conf"); }

  // GoogleTest builds a new fixture object for each test, so folder and tty are shared by the runs
  // within one test but not between tests.
  TempDir dir_;
  Pty pty_;
};

// A refused file: status 2, the one line, and nothing touched.
TEST_F(ConfigFile, RefusedFileStopsTheStartWithOneLine) {
  // The number in `line` counts from 1 within the file: the misspelt key follows "headless = yes"
  // and is therefore reported at 2.
  const struct {
    const char* text;
    const char* line;  // after "r94panel: FILE"
  } cases[] = {
      {"headless = yes\ndevcie = /dev/ttyUSB0\n", ":2: unknown key 'devcie'"},
      {"scale = 99\n", ":1: 'scale' takes a whole number from 1 to 16, or fit, not '99'"},
      {"fullscreen\n", ":1: expected key = value"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The valid device line goes last, so it does not shift the expected line numbers. It also
    // names a real tty, which gives the check for pending bytes something to catch if the terminal
    // started regardless.
    WriteUser(std::string(c.text) + "device = " + pty_.slave() + "\n");
    Child p;
    ASSERT_TRUE(p.Start(R94PANEL_BIN, {"--headless"}, dir_.path()));
    int status = 0;
    ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 2)) << status;
    // Equality rather than a prefix: a second line, such as the --help hint of the option errors,
    // would fail here.
    EXPECT_EQ(p.err(), "r94panel: " + UserFile() + c.line + "\n");
    // The refusal has to come before the terminal creates this file in its folder or sends its
    // start-up message to the tty.
    EXPECT_FALSE(dir_.Exists("R94CLCD.CFG"));
    EXPECT_EQ(pty_.Pending(), Bytes{});
  }
}

// The device and the switches come from the file; the command line wins.
TEST_F(ConfigFile, DeviceFromTheFileAndTheCommandLineOverIt) {
  Pty other;
  ASSERT_TRUE(other.ok());
  // The file opens with a comment line, which must be skipped, and is the only place where
  // headless is set in either run.
  WriteUser("# the panel PC\nheadless = yes\ndevice = " + pty_.slave() + "\n");
  for (const bool override : {false, true}) {
    SCOPED_TRACE(override ? "--device on the command line" : "the file's device");
    Child p;
    std::vector<std::string> args;
    // The first run has no arguments at all, so its device can only come from the file. The second
    // leaves the file as it is and adds a competing device.
    if (override) args = {"--device", other.slave()};
    ASSERT_TRUE(p.Start(R94PANEL_BIN, args, dir_.path()));
    // The message is awaited on the tty that should have won; if the other one were opened, the
    // read would time out.
    Pty& used = override ? other : pty_;
    Bytes msg;
    ASSERT_TRUE(used.ReadMessage(&msg, Seconds(kWaitS))) << p.err();
    EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
    p.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << p.err();
  }
}

// The user's file holds an unknown key, which alone would end the start with status 2. A start-up
// message and status 0 therefore show that the named file was used in its place.
TEST_F(ConfigFile, NamedFileInsteadOfTheUsualOne) {
  WriteUser("bogus = 1\n");  // not read when --config names another
  // Lies directly in the test's folder, outside .config/r94panel, so the terminal gets to it
  // through --config.
  const std::string named = dir_.File("hall2.conf");
  const std::string text = "headless = yes\ndevice = " + pty_.slave() + "\n";
  ASSERT_TRUE(dir_.Write("hall2.conf", Bytes(text.begin(), text.end())));
  Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {"--config=" + named}, dir_.path()));
  Bytes msg;
  // Arrival is enough here, as the tests above already compare the message's bytes.
  ASSERT_TRUE(pty_.ReadMessage(&msg, Seconds(kWaitS))) << p.err();
  p.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << p.err();
}

}  // namespace
