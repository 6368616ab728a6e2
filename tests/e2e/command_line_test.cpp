// Both built programs' command lines and the terminal's configuration
// files: the same forms read the same way in r94panel and r94sim, usage
// errors end with status 2 and say why on their first line, a refused port
// argument keeps its old message, and a bad configuration file stops the
// terminal with one line naming the file and the line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

using e2e::kWaitS;

// Splits at '\n' and drops it; a '\r' stays on its line and blank lines are kept. A closing
// newline adds no empty line at the end: "a\n\nb\n" gives "a", "", "b". Empty text gives no lines
// at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    // Text that stops without a newline still yields its last piece; at then becomes size + 1,
    // which ends the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

// One run of a program and what it must leave behind: the exit status and the opening lines of one
// stream. With starts empty, no line is compared and the status decides, together with the empty
// stdout that status 2 demands.
struct Usage {
  const char* name;
  const char* program;  // R94PANEL_BIN or R94SIM_BIN
  std::vector<std::string> args;
  // 0 for a run that did what was asked, 1 for a port argument the terminal refuses, 2 for a usage
  // or configuration error.
  int status;
  bool on_stderr;                   // the lines below are stderr's, else stdout's
  std::vector<std::string> starts;  // the first lines, each a prefix of its line
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside Usage;
// without it a failing case is printed as the raw bytes of the struct.
void PrintTo(const Usage& u, std::ostream* os) { *os << u.name; }

const char* const kPanel = R94PANEL_BIN;
const char* const kSim = R94SIM_BIN;
// The closing hint of a usage error. Cases that leave it out of starts still pass, as lines beyond
// the listed ones are not compared.
const std::string kPanelTry = "Try 'r94panel --help' for more information.";
const std::string kSimTry = "Try 'r94sim --help' for more information.";

class UsageLines : public ::testing::TestWithParam<Usage> {};

// Runs the case in a folder of its own, waits for the end, then compares the chosen stream line by
// line. Just the opening of a line is compared, so "r94panel " accepts whatever version follows
// it.
TEST_P(UsageLines, StatusAndFirstLines) {
  const Usage& u = GetParam();
  TempDir dir;
  Child c;
  ASSERT_TRUE(c.Start(u.program, u.args, dir.path()));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "still running";
  EXPECT_TRUE(e2e::ExitedWith(status, u.status)) << "status " << status << "\n" << c.err();
  const std::vector<std::string> lines = Lines(u.on_stderr ? c.err() : c.out());
  // Must stay fatal: the loop below indexes lines by the positions of starts and would read past
  // the end if the program wrote fewer lines.
  ASSERT_GE(lines.size(), u.starts.size()) << (u.on_stderr ? c.err() : c.out());
  for (size_t i = 0; i < u.starts.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, u.starts[i].size()), u.starts[i]) << "line " << i + 1;
  // Held to status 2 because the refused port arguments, which end with status 1, write their
  // message to stdout.
  if (u.status == 2) {
    EXPECT_EQ(c.out(), "") << "a usage error goes to stderr only";
  }
}

// The case names become part of the test names through the lambda at the end, so they must be
// unique and made of letters and digits. A first line of "\r" is what Lines makes of output that
// opens with "\r\n". Paths below /dev/null fail with "Not a directory" even for root, since
// /dev/null is a device; a folder merely lacking permission would not stop root.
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

// Compares the whole output, where the table above compares prefixes: an extra line, a changed
// line end or a missing final newline fails here.
TEST(UsageForms, PanelPositionalHintIsExactlyTwoLines) {
  TempDir dir;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"/dev/ttyUSB0"}, dir.path()));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status));
  EXPECT_EQ(c.out(), "\r\nBad parameter ...\nuse --device PATH\n");
}

// Every line of both programs' --help fits an 80-column console.
TEST(UsageForms, HelpFitsEightyColumns) {
  for (const char* program : {kPanel, kSim}) {
    SCOPED_TRACE(program);
    TempDir dir;
    Child c;
    ASSERT_TRUE(c.Start(program, {"--help"}, dir.path()));
    ASSERT_EQ(c.Finish(Seconds(kWaitS)), 0) << c.err();
    const std::vector<std::string> lines = Lines(c.out());
    // Keeps the width check from passing on nothing, as it would if --help printed an empty text.
    ASSERT_GT(lines.size(), 10u);
    for (const std::string& line : lines) {
      size_t columns = 0;
      // Counts the bytes that start a character: UTF-8 continuation bytes have the form 10xxxxxx,
      // so masking with 0xC0 leaves 0x80 for them. An "é" (0xC3 0xA9) adds 1, not 2. This takes
      // one column per code point, so double-width characters would be undercounted.
      for (const char ch : line) columns += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
    }
  }
}

// --shots names a folder, made when missing: one that cannot be used stops
// the start with one line, before anything is set up.
TEST(UsageForms, CapturesFolderIsCheckedAtStart) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(dir.WriteText("a-file", "x"));
  // Two ways to be unusable: a path that cannot be made, reported with the system's reason, and a
  // name already taken by a regular file, for which the program has its own words.
  const struct {
    std::string shots;
    std::string line;
  } cases[] = {
      {"/dev/null/x", "r94panel: cannot keep captures in /dev/null/x: Not a directory\n"},
      {dir.File("a-file"),
       "r94panel: cannot keep captures in " + dir.File("a-file") + ": not a folder\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shots);
    // The check must hold for a live start and for a replay. none.rec is never created, so the
    // replay run also shows that the captures folder is judged before the missing recording is
    // complained about.
    for (const bool replay : {false, true}) {
      std::vector<std::string> args = {"--headless", "--device", pty.slave(), "--shots", c.shots};
      if (replay) args = {"--replay", dir.File("none.rec"), "--shots", c.shots};
      Child p;
      ASSERT_TRUE(p.Start(R94PANEL_BIN, args, dir.path()));
      EXPECT_EQ(p.Finish(Seconds(kWaitS)), 2) << p.err();
      EXPECT_EQ(p.err(), c.line);
      // The tty was named on the command line in the live run; no bytes on it show that the start
      // stopped before the start-up message.
      EXPECT_EQ(pty.Pending(), Bytes{});
    }
  }
  // All four runs share this working folder, so one look at the end covers them.
  EXPECT_FALSE(dir.Exists("R94CLCD.CFG"));
}

// --device in each form reaches the same tty: the terminal's start-up
// message arrives on it.
TEST(UsageForms, EveryFormOfAValueNamesTheDevice) {
  // A trailing X marks where the tty's path is joined to the option: "-dX" becomes "-d" plus the
  // path, "--dev=X" becomes "--dev=" plus the path. Forms without X pass the path as the next
  // argument.
  for (const char* form : {"-d", "-dX", "--device", "--device=X", "--dev=X"}) {
    SCOPED_TRACE(form);
    TempDir dir;
    // A new tty for each form, so that a message left from the form before cannot be taken for
    // this one's.
    Pty pty;
    ASSERT_TRUE(pty.ok());
    std::string f = form;
    std::vector<std::string> args = {"--headless"};
    if (f.back() == 'X') {
      args.push_back(f.substr(0, f.size() - 1) + pty.slave());
    } else {
      args.push_back(f);
      args.push_back(pty.slave());
    }
    Child c;
    ASSERT_TRUE(c.Start(R94PANEL_BIN, args, dir.path()));
    Bytes msg;
    ASSERT_TRUE(pty.ReadMessage(&msg, Seconds(kWaitS))) << c.err();
    // The start-up message, byte for byte. Getting it from this tty proves that the option's value
    // was read as the whole path, with no "=" or letter left on it.
    EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
    // The terminal runs until told to stop; SIGTERM must end it in good order, with status 0
    // rather than death by the signal.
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
  // Makes the folders one level at a time, as mkdir does not create parents. A fatal failure here
  // makes GoogleTest skip the test body.
  void SetUp() override {
    ASSERT_TRUE(pty_.ok());
    ASSERT_EQ(mkdir(dir_.File(".config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir_.File(".config/r94panel").c_str(), 0755), 0);
  }
  // Writes the bytes as given, so line ends, a byte-order mark and control characters reach the
  // program unchanged. A failed ASSERT returns from this helper only; the calling test is marked
  // failed but goes on.
  void WriteUser(const std::string& text) {
    ASSERT_TRUE(dir_.Write(".config/r94panel/r94panel.conf", Bytes(text.begin(), text.end())));
  }
  std::string UserFile() const { return dir_.File(".config/r94panel/r94panel.conf"); }

  // Also the working folder of the programs started, which is why the tests look here for
  // R94CLCD.CFG.
  TempDir dir_;
  Pty pty_;
};

// A refused file: status 2, the one line, and nothing touched.
TEST_F(ConfigFile, RefusedFileStopsTheStartWithOneLine) {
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
    // The device goes last so that it does not shift the line numbers the cases expect. It also
    // gives a wrongly accepted file a real tty to write to, which the Pending check below would
    // show.
    WriteUser(std::string(c.text) + "device = " + pty_.slave() + "\n");
    Child p;
    // --headless is given here because just one of the texts sets it.
    ASSERT_TRUE(p.Start(R94PANEL_BIN, {"--headless"}, dir_.path()));
    int status = 0;
    ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 2)) << status;
    EXPECT_EQ(p.err(), "r94panel: " + UserFile() + c.line + "\n");
    EXPECT_FALSE(dir_.Exists("R94CLCD.CFG"));
    EXPECT_EQ(pty_.Pending(), Bytes{});
  }
}

// The device and the switches come from the file; the command line wins.
TEST_F(ConfigFile, DeviceFromTheFileAndTheCommandLineOverIt) {
  Pty other;
  ASSERT_TRUE(other.ok());
  WriteUser("# the panel PC\nheadless = yes\ndevice = " + pty_.slave() + "\n");
  for (const bool override : {false, true}) {
    SCOPED_TRACE(override ? "--device on the command line" : "the file's device");
    Child p;
    std::vector<std::string> args;
    // Without the override the command line is empty, so headless and the device both have to come
    // from the file. With it, headless still does.
    if (override) args = {"--device", other.slave()};
    ASSERT_TRUE(p.Start(R94PANEL_BIN, args, dir_.path()));
    // Reads from the tty that should win; a message sent to the other one leaves this read to time
    // out and fail.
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

// Notepad saves "UTF-8" with a byte-order mark in front: read as the file
// it is.
TEST_F(ConfigFile, FileWithAByteOrderMarkIsRead) {
  // The mark sits directly before the first key, so taking it as text would make "headless" an
  // unknown key. The lines end in "\r\n": a '\r' kept on the value would name a tty that does not
  // exist, and no message would arrive.
  WriteUser(
      "\xEF\xBB\xBF"
      "headless = yes\r\ndevice = " +
      pty_.slave() + "\r\n");
  Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {}, dir_.path()));
  Bytes msg;
  ASSERT_TRUE(pty_.ReadMessage(&msg, Seconds(kWaitS))) << p.err();
  EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(Seconds(kWaitS)), 0) << p.err();
}

// What the file says reaches the console escaped: an escape sequence in it
// can neither clear the screen nor retitle the window.
TEST_F(ConfigFile, EscapeSequencesFromTheFileAreShownEscaped) {
  // The literal is split after \x07 on purpose: a hex escape takes every hex digit that follows,
  // so the "de" of "device" would be drawn into it.
  WriteUser(
      "headless = yes\n\x1b[2J\x1b]0;owned\x07"
      "device = x\n");
  Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {}, dir_.path()));
  EXPECT_EQ(p.Finish(Seconds(kWaitS)), 2) << p.err();
  EXPECT_EQ(p.err(),
            "r94panel: " + UserFile() + ":2: unknown key '\\x1b[2J\\x1b]0;owned\\x07device'\n");
}

// Values checked after the files are read are reported by the file and the
// line they came from, or by the option when the command line gave them.
TEST_F(ConfigFile, ValuesCheckedLaterNameTheFileAndTheLine) {
  const struct {
    std::string text;
    std::vector<std::string> args;
    std::string line;  // "@" stands for the file's path
  } cases[] = {
      {"headless = yes\nworkdir = /dev/null/x\n",
       {},
       "@:2: cannot keep files in /dev/null/x: Not a directory"},
      {"headless = yes\nworkdir = /dev/null/x\n",
       {"--workdir", "/dev/null/y"},
       "cannot keep files in /dev/null/y: Not a directory"},
      {"# shop\nshots = /dev/null/x\nheadless = yes\n",
       {},
       "@:2: cannot keep captures in /dev/null/x: Not a directory"},
      {"headless = yes\nhttp = shop-pc:8094\n", {}, "@:2: http: not a numeric address: shop-pc"},
      {"headless = yes\nmqtt = mqtt://b\nmqtt-user = op\nmqtt-password-file = hunter2\n",
       {},
       "@:4: mqtt-password-file: cannot read the file it names: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteUser(c.text + "device = " + pty_.slave() + "\n");
    Child p;
    ASSERT_TRUE(p.Start(R94PANEL_BIN, c.args, dir_.path()));
    EXPECT_EQ(p.Finish(Seconds(kWaitS)), 2) << p.err();
    std::string want = c.line;
    // The mark is looked for at the front alone; the case decided by the command line has none and
    // is compared as it stands.
    if (want[0] == '@') want.replace(0, 1, UserFile());
    EXPECT_EQ(p.err(), "r94panel: " + want + "\n");
    // The exact match already implies this. It stands apart so that the rule survives an edit of
    // the expected text: the value may be a password typed in place of a file name, so it must not
    // be echoed.
    EXPECT_EQ(p.err().find("hunter2"), std::string::npos);
    EXPECT_EQ(pty_.Pending(), Bytes{});
  }
}

// A password file that others may read is used, with one warning line that
// names the option.
TEST_F(ConfigFile, PasswordFileOthersMayReadIsTakenWithAWarning) {
  ASSERT_TRUE(dir_.WriteText("pass", "s3cret\n"));
  // Sets the mode outright, since the mode a new file gets depends on the umask of whoever runs
  // the tests.
  ASSERT_EQ(chmod(dir_.File("pass").c_str(), 0644), 0);
  WriteUser("headless = yes\ndevice = " + pty_.slave() +
            "\nmqtt = mqtt://127.0.0.1:1\nmqtt-user = op\nmqtt-password-file = " +
            dir_.File("pass") + "\n");
  Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {}, dir_.path()));
  Bytes msg;
  ASSERT_TRUE(pty_.ReadMessage(&msg, Seconds(kWaitS))) << p.err();
  p.Signal(SIGTERM);
  EXPECT_EQ(p.Finish(Seconds(kWaitS)), 0) << p.err();
  const std::string warning = "r94panel: warning: " + UserFile() +
                              ":5: mqtt-password-file: others may read the file it names; make "
                              "it the owner's alone (chmod 600)\n";
  // Counted and placed rather than compared whole, because other lines may follow the warning on
  // stderr.
  EXPECT_EQ(Child::Count(p.err(), warning), 1) << p.err();
  EXPECT_EQ(p.err().rfind(warning, 0), 0u) << "the first line\n" << p.err();
}

// The usual file holds an unknown key, which would end the start with status 2. That the start-up
// message arrives therefore shows it was not read.
TEST_F(ConfigFile, NamedFileInsteadOfTheUsualOne) {
  WriteUser("bogus = 1\n");  // not read when --config names another
  const std::string named = dir_.File("hall2.conf");
  const std::string text = "headless = yes\ndevice = " + pty_.slave() + "\n";
  ASSERT_TRUE(dir_.Write("hall2.conf", Bytes(text.begin(), text.end())));
  Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {"--config=" + named}, dir_.path()));
  Bytes msg;
  ASSERT_TRUE(pty_.ReadMessage(&msg, Seconds(kWaitS))) << p.err();
  p.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << p.err();
}

// ---------------------------------------------------------------------------
// A file option that names something other than a regular file: a device
// that never ends (/dev/zero, /dev/urandom) or a FIFO nobody writes. Each is
// refused at once with one line and status 2; nothing waits, nothing is
// read without end.

struct NotAFile {
  // More than a label: the test compares it with "UsersFile" to pick the case that is set up in
  // the user's folder instead of through an option, so the two must be renamed together.
  const char* name;
  std::vector<std::string> args;  // "@" stands for the file
  // May go without "@", as the lines of the secret options do, but must hold one "#": the test
  // replaces it without checking that it was found, and std::string throws when it was not.
  std::string line;               // the one line, "@" for the file, "#" for why
};

// Needed for the same reason as the overload for Usage: readable names in failure reports.
void PrintTo(const NotAFile& n, std::ostream* os) { *os << n.name; }

class FileOptions : public ::testing::TestWithParam<NotAFile> {};

// Runs one option against three kinds of file. Whatever the option, the outcome must be the same:
// status 2, a single line on stderr, and neither the tty nor the working folder touched.
TEST_P(FileOptions, NameNoRegularFile) {
  const NotAFile& n = GetParam();
  const struct {
    std::string path;  // empty: a FIFO in the test's folder
    const char* why;
  } files[] = {
      {"/dev/zero", "not a regular file (a character device)"},
      {"/dev/urandom", "not a regular file (a character device)"},
      {"", "not a regular file (a FIFO)"},
  };
  // A fresh folder and tty per file, so the FIFO and the user's file of one round are not met by
  // the next.
  for (const auto& f : files) {
    TempDir dir;
    Pty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(mkdir(dir.File(".config").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.File(".config/r94panel").c_str(), 0755), 0);
    std::string path = f.path;
    if (path.empty()) {
      path = dir.File("fifo");
      // Opening a FIFO for reading normally blocks until a writer opens it, and no writer ever
      // comes here. A program that opened it in the plain way would hang and be caught by the wait
      // below.
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    }
    SCOPED_TRACE(path);
    std::vector<std::string> args = {"--headless", "--device", pty.slave()};
    // Copied, not referenced, because "@" is replaced in place and the parameter is const. Only an
    // argument that is exactly "@" is replaced.
    for (std::string a : n.args) {
      if (a == "@") a = path;
      args.push_back(a);
    }
    // This case passes no option, so the file itself has to stand where the terminal looks by
    // default. The FIFO is moved there; the devices stay in /dev and are linked, and the reason
    // expected is that of the link's target.
    if (std::string(n.name) == "UsersFile") {
      // Asks f.path, as path has been filled in for the FIFO by now.
      if (f.path.empty()) {
        ASSERT_EQ(rename(path.c_str(), dir.File(".config/r94panel/r94panel.conf").c_str()), 0);
      } else {
        ASSERT_EQ(symlink(path.c_str(), dir.File(".config/r94panel/r94panel.conf").c_str()), 0);
      }
      // The message names the file as the terminal found it, not the target of the link.
      path = dir.File(".config/r94panel/r94panel.conf");
    }
    Child p;
    ASSERT_TRUE(p.Start(R94PANEL_BIN, args, dir.path()));
    int status = 0;
    // The time limit is the real check for /dev/zero and /dev/urandom: reading either to its end
    // would never finish.
    ASSERT_TRUE(p.WaitExit(Seconds(kWaitS), &status)) << "still running: " << p.CollectedErr();
    EXPECT_TRUE(e2e::ExitedWith(status, 2)) << "status " << status << "\n" << p.err();
    std::string want = n.line;
    // Every "@" is replaced before the "#". For --mqtt-ca and /dev/zero the result is "--mqtt-ca:
    // cannot read /dev/zero: not a regular file (a character device)". The path must contain
    // neither mark: an "@" in it would keep this loop going, and a "#" could be replaced in place
    // of the real one.
    for (size_t at; (at = want.find('@')) != std::string::npos;) want.replace(at, 1, path);
    want.replace(want.find('#'), 1, f.why);
    EXPECT_EQ(p.err(), "r94panel: " + want + "\n");
    EXPECT_EQ(p.out(), "");
    EXPECT_EQ(pty.Pending(), Bytes{});
    EXPECT_FALSE(dir.Exists("R94CLCD.CFG"));
  }
}

// Five cases by three files make fifteen starts. The options that go with a file option, such as
// --mqtt and --mqtt-user, are given valid values so that the file is the one thing left to refuse.
INSTANTIATE_TEST_SUITE_P(
    Refused, FileOptions,
    ::testing::Values(NotAFile{"Config", {"--config", "@"}, "@: cannot read it: #"},
                      NotAFile{"UsersFile", {}, "@: cannot read it: #"},
                      // The secret options' values are never shown: one may be the secret.
                      NotAFile{"PasswordFile",
                               {"--mqtt", "mqtt://127.0.0.1:1", "--mqtt-user", "op",
                                "--mqtt-password-file", "@"},
                               "--mqtt-password-file: cannot read the file it names: #"},
                      NotAFile{"TokenFile",
                               {"--http", "127.0.0.1:0", "--http-token-file", "@"},
                               "--http-token-file: cannot read the file it names: #"},
                      NotAFile{"CertificateAuthority",
                               {"--mqtt", "mqtts://127.0.0.1:1", "--mqtt-ca", "@"},
                               "--mqtt-ca: cannot read @: #"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
