// The configuration files: real files in a temporary folder, read as the
// system's and the user's file (or named by --config), with the command
// line over both. Each case gives the files and the arguments, then either
// the options that result or the one line of the error.
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/cli.h"

namespace fs = std::filesystem;

namespace {

// Gives each test a temporary folder of its own and two paths in it that stand in for the system's
// and the user's file. The tests put content there with Write and read it back through Parse, so
// the result doesn't depend on configuration files installed on the machine.
class Config : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94conf.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // These are only names: neither file exists until a test writes it. A test that writes nothing
    // therefore runs with both files missing.
    files_ = {dir_ + "/system.conf", dir_ + "/user.conf"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Replaces the content of a file that is already there, so a loop can write the same path again
  // for each case.
  void Write(const std::string& path, const std::string& text) {
    // Binary mode keeps "\r\n", NUL and byte-order marks exactly as the case spells them. The
    // stream is a temporary, closed at the end of the statement, so the text is on disk before
    // Parse reads it.
    std::ofstream(path, std::ios::binary) << text;
  }

  // Builds argv from pointers into `args`, which is a copy that lives until the return, so they
  // stay valid for the whole of ParseCli. `o` and `error` are not reset here: a caller that passes
  // the same ones twice hands over what the first call left.
  CliResult Parse(std::vector<std::string> args, CliOptions* o, std::string* error) {
    std::vector<const char*> argv = {"r94panel"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCli(static_cast<int>(argv.size()), argv.data(), o, error, files_);
  }

  std::string dir_;
  ConfigFiles files_;
};

// One case of ResultingOptions: the two files, the arguments and the options expected from them
// together. A null file is absent, while "" is a file that exists and is empty.
struct Resulting {
  const char* name;
  const char* system;  // nullptr: no such file
  const char* user;
  std::vector<std::string> args;
  // Compared with DevicePath(o), not with o.device, so a case that only picks a port shows up here
  // too: /dev/ttyS0 for port 1, /dev/ttyS1 for port 2.
  const char* device;  // DevicePath
  // 0 is both the default and the value of "fit". ScaleFit tells them apart by setting 3 in the
  // system file first: only a "fit" that was really applied brings it back to 0.
  int scale;
  bool fullscreen, headless;
  const char* workdir;
};

// The sources rank system file, user file, command line, the later one winning. Device and port
// compete as one setting: in UserPortOverSystemDevice the system file names /dev/ttyUSB0, the user
// file then says port = 2, and the result is /dev/ttyS1. Within a single file the later line wins
// in the same way.
const Resulting kResults[] = {
    {"NoFiles", nullptr, nullptr, {}, "/dev/ttyS0", 0, false, false, ""},
    {"EveryForm",
     "# the panel PC in hall 2\n"
     "\n"
     "  device = /dev/serial/by-id/usb-FTDI-if00-port0   # the adapter\n"
     "; an old note\n"
     "scale=2\n"
     "fullscreen = yes\r\n"
     "headless = no\n"
     "workdir = /srv/r94 #captures\n",
     nullptr,
     {},
     "/dev/serial/by-id/usb-FTDI-if00-port0",
     2,
     true,
     false,
     "/srv/r94"},
    {"SwitchWords",
     "fullscreen = On\nheadless = TRUE\n",
     "headless = 0\n",
     {},
     "/dev/ttyS0",
     0,
     true,
     false,
     ""},
    {"ScaleFit", "scale = 3\n", "scale = fit\n", {}, "/dev/ttyS0", 0, false, false, ""},
    {"UserOverSystem",
     "device = /dev/ttyUSB0\nscale = 2\n",
     "scale = 3\n",
     {"--fullscreen"},
     "/dev/ttyUSB0",
     3,
     true,
     false,
     ""},
    {"CommandLineOverBoth",
     "scale = 2\n",
     "scale = 3\n",
     {"-s", "4"},
     "/dev/ttyS0",
     4,
     false,
     false,
     ""},
    {"UserPortOverSystemDevice",
     "device = /dev/ttyUSB0\n",
     "port = 2\n",
     {},
     "/dev/ttyS1",
     0,
     false,
     false,
     ""},
    {"PortArgumentOverFileDevice",
     nullptr,
     "device = /dev/ttyUSB0\n",
     {"2"},
     "/dev/ttyS1",
     0,
     false,
     false,
     ""},
    {"DeviceOptionOverFilePort",
     "port = 2\n",
     nullptr,
     {"--device", "/dev/pts/7"},
     "/dev/pts/7",
     0,
     false,
     false,
     ""},
    {"SameFileLaterPortWins",
     "device = /dev/ttyUSB0\nport = 2\n",
     nullptr,
     {},
     "/dev/ttyS1",
     0,
     false,
     false,
     ""},
    {"SameFileLaterDeviceWins",
     "port = 2\ndevice = /dev/ttyUSB0\n",
     nullptr,
     {},
     "/dev/ttyUSB0",
     0,
     false,
     false,
     ""},
    {"CommandLinePortAfterDevice",
     nullptr,
     nullptr,
     {"--device", "/dev/ttyUSB0", "--port", "2"},
     "/dev/ttyS1",
     0,
     false,
     false,
     ""},
    // Notepad's "UTF-8" starts the file with a byte-order mark.
    {"ByteOrderMarkSkipped",
     "\xEF\xBB\xBF"
     "device = /dev/ttyUSB0\r\nscale = 2\r\n",
     nullptr,
     {},
     "/dev/ttyUSB0",
     2,
     false,
     false,
     ""},
    {"LaterKeyWins", "scale = 2\nscale = 5\n", nullptr, {}, "/dev/ttyS0", 5, false, false, ""},
    {"WorkdirThenNoState",
     "workdir = /srv/r94\n",
     "state = no\n",
     {},
     "/dev/ttyS0",
     0,
     false,
     false,
     ""},
    {"CommandLineWorkdir",
     "workdir = /srv/r94\n",
     nullptr,
     {"-w", "here"},
     "/dev/ttyS0",
     0,
     false,
     false,
     "here"},
    {"EmptyFiles", "", "\n\n# nothing\n", {}, "/dev/ttyS0", 0, false, false, ""},
};

TEST_F(Config, ResultingOptions) {
  for (const Resulting& c : kResults) {
    SCOPED_TRACE(c.name);
    // The folder lasts for the whole test, not for one case, so the files of the previous case
    // must go or a null entry would still find one. Removing a file that doesn't exist is no
    // error.
    fs::remove(files_.system);
    fs::remove(files_.user);
    if (c.system) Write(files_.system, c.system);
    if (c.user) Write(files_.user, c.user);
    // Fresh for each case, so that no option carries over from the one before.
    CliOptions o;
    std::string error;
    ASSERT_EQ(Parse(c.args, &o, &error), CliResult::Run) << error;
    EXPECT_EQ(DevicePath(o), c.device);
    EXPECT_EQ(o.scale, c.scale);
    EXPECT_EQ(o.fullscreen, c.fullscreen);
    EXPECT_EQ(o.headless, c.headless);
    EXPECT_EQ(o.workdir, c.workdir);
  }
}

// One line, naming the file and the line; "@" stands for the file's path.
struct Refused {
  const char* name;
  // A std::string, not a const char*, because some cases contain NUL bytes. Those need the `s`
  // suffix on their literal; without it the text would end at the first NUL.
  std::string user;
  const char* error;
};

using namespace std::string_literals;

const Refused kRefused[] = {
    {"UnknownKey", "scale = 2\n\ndevcie = /dev/ttyUSB0\n", "@:3: unknown key 'devcie'"},
    {"CommandLineOnlyKey", "help = yes\n", "@:1: unknown key 'help'"},
    {"NotKeyValue", "# fine\ndevice /dev/ttyUSB0\n", "@:2: expected key = value"},
    {"NoKey", " = 2\n", "@:1: expected key = value"},
    {"BadNumber", "scale = huge\n",
     "@:1: 'scale' takes a whole number from 1 to 16, or fit, not 'huge'"},
    {"NumberOutOfRange", "port = 3\n", "@:1: 'port' takes a whole number from 1 to 2, not '3'"},
    {"BadSwitch", "fullscreen = maybe\n", "@:1: 'fullscreen' takes yes or no, not 'maybe'"},
    {"EmptyValue", "device =\n", "@:1: 'device' needs a value"},
    {"KeysAreExact", "Device = /dev/ttyUSB0\n", "@:1: unknown key 'Device'"},
    {"RefusedKeyHidesItsValue", "mqtt-password = 94\n",
     "@:1: 'mqtt-password' is not taken: every user can read a command line; use "
     "--mqtt-password-file"},
    // A NUL would cut the value short where it is used.
    {"NulInAValue", "scale = 2\ndevice = /dev/tty\0USB0\n"s, "@:2: a NUL byte in the line"},
    {"NulInAKey", "# x\n\ndev\0ice = /dev/ttyUSB0\n"s, "@:3: a NUL byte in the line"},
    // Windows' "Unicode" is UTF-16, with or without its mark.
    {"Utf16LittleEndian",
     "\xFF\xFE"
     "d\0e\0v\0i\0c\0e\0 \0=\0 \0x\0\r\0\n\0"s,
     "@: the file is UTF-16; save it as UTF-8"},
    {"Utf16BigEndian",
     "\xFE\xFF"
     "\0d\0e\0v\0i\0c\0e\0 \0=\0 \0x\0\r\0\n"s,
     "@: the file is UTF-16; save it as UTF-8"},
    {"Utf16WithoutMark", "s\0c\0a\0l\0e\0=\0\x32\0\n\0"s,
     "@: the file is UTF-16; save it as UTF-8"},
    // Escape sequences never reach the console as they are.
    {"ControlCharactersInAKeyAreShownEscaped",
     "\x1b[2J\x1b]0;owned\x07"
     "device = x\n",
     "@:1: unknown key '\\x1b[2J\\x1b]0;owned\\x07device'"},
    {"ControlCharactersInAValueAreShownEscaped", "scale = 2\x1b[8m\n",
     "@:1: 'scale' takes a whole number from 1 to 16, or fit, not '2\\x1b[8m'"},
    {"ByteOrderMarkInsideIsShown",
     "scale = 2\n\xEF\xBB\xBF"
     "device = x\n",
     "@:2: unknown key '\\xef\\xbb\\xbfdevice'"},
    {"OtherLettersStay", "zařízení = x\n", "@:1: unknown key 'zařízení'"},
};

TEST_F(Config, RefusedFiles) {
  for (const Refused& c : kRefused) {
    SCOPED_TRACE(c.name);
    // A build without network publishing has not got its options.
    if (FleetOptionRows().empty() && std::string(c.error).find("mqtt") != std::string::npos)
      continue;
    // Only the user's file is ever written in this test, so the error can come from no other file.
    Write(files_.user, c.user);
    CliOptions o;
    std::string error;
    EXPECT_EQ(Parse({}, &o, &error), CliResult::BadConfig);
    std::string want = c.error;
    // Swaps just the first character for the path, so every `error` in the table has to begin with
    // "@".
    want.replace(0, 1, files_.user);
    EXPECT_EQ(error, want);
  }
}

// Only a regular file of a sensible size is read: a device or a folder is
// refused at once, with why, and so is a file far too large to be a
// configuration (a FIFO and /dev/zero are the end-to-end tests' part).
TEST_F(Config, OnlyARegularFileOfASensibleSizeIsRead) {
  const std::string large = dir_ + "/large.conf";
  // About 300 KiB, yet valid in content: a comment line and a good setting. Only its size can get
  // it refused.
  Write(large, "# " + std::string(300 * 1024, 'x') + "\nscale = 2\n");
  const std::string just = dir_ + "/just.conf";
  // Exactly at the limit: 11 bytes up to and including the "#", 262132 of filler and 1 line end
  // make 262144, which is 256 KiB. This size must still be accepted.
  Write(just, "scale = 2\n#" + std::string(256 * 1024 - 12, 'x') + "\n");
  // Guards the sum above: if the text is edited without adjusting the 12, the case would no longer
  // test the boundary.
  ASSERT_EQ(fs::file_size(just), 256u * 1024);
  const struct {
    std::string path;
    CliResult result;
    std::string error;
  } cases[] = {
      {"/dev/null", CliResult::BadConfig,
       "/dev/null: cannot read it: not a regular file (a character device)"},
      {dir_, CliResult::BadConfig, dir_ + ": cannot read it: Is a directory"},
      {large, CliResult::BadConfig, large + ": cannot read it: larger than 256 KiB"},
      {just, CliResult::Run, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    CliOptions o;
    std::string error;
    EXPECT_EQ(Parse({"--config", c.path}, &o, &error), c.result);
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(Config, TheSystemFileIsCheckedToo) {
  Write(files_.system, "scale = 2\nbogus = 1\n");
  // A valid user file that overrides the same key must not hide the mistake in the system file.
  Write(files_.user, "scale = 3\n");
  CliOptions o;
  std::string error;
  EXPECT_EQ(Parse({}, &o, &error), CliResult::BadConfig);
  EXPECT_EQ(error, files_.system + ":2: unknown key 'bogus'");
}

TEST_F(Config, NamedFileReplacesTheUsualOnes) {
  Write(files_.system, "scale = 2\n");
  // An unknown key, so merely reading this file would turn the result into BadConfig. The system
  // file is valid and would give itself away by a scale of 2.
  Write(files_.user, "bogus = 1\n");
  const std::string named = dir_ + "/hall2.conf";
  Write(named, "fullscreen = yes\n");
  // The three spellings of the option. The first entry names its type because the bare braces of
  // the others give the compiler nothing to deduce it from.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--config", named}, {"-c", named}, {"--config=" + named}}) {
    CliOptions o;
    std::string error;
    ASSERT_EQ(Parse(args, &o, &error), CliResult::Run) << error;
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.scale, 0) << "the system file was read";
  }
}

// With neither usual file present the start succeeds; the same absence is an error once the user
// has asked for the file by name.
TEST_F(Config, MissingFileCountsOnlyWhenNamed) {
  CliOptions o;
  std::string error;
  EXPECT_EQ(Parse({}, &o, &error), CliResult::Run) << error;
  const std::string named = dir_ + "/none.conf";
  EXPECT_EQ(Parse({"--config", named}, &o, &error), CliResult::BadConfig);
  EXPECT_EQ(error, named + ": cannot read it: No such file or directory");
}

TEST_F(Config, UnreadableFileStopsTheStart) {
  // A folder where the file should be cannot be read, even by root.
  fs::create_directory(files_.user);
  CliOptions o;
  std::string error;
  EXPECT_EQ(Parse({}, &o, &error), CliResult::BadConfig);
  EXPECT_EQ(error, files_.user + ": cannot read it: Is a directory");
  // Takes the folder away again, so that the system file is the only one left that can fail.
  fs::remove(files_.user);

  // A file without read permission, checked as an ordinary user (the
  // file-system uid is per thread, so only this thread is affected).
  Write(files_.system, "scale = 2\n");
  ASSERT_EQ(chmod(files_.system.c_str(), 0), 0);
  const bool root = geteuid() == 0;
  // Permission bits don't stop root. On Linux, moving the file-system uid from 0 to another user
  // also drops the capabilities that override them.
  if (root) setfsuid(65534);
  const CliResult r = Parse({}, &o, &error);
  // Switched back before the checks, which is why the result is kept in `r`: TearDown needs root's
  // rights again to delete the folder root created.
  if (root) setfsuid(0);
  EXPECT_EQ(r, CliResult::BadConfig);
  EXPECT_EQ(error, files_.system + ": cannot read it: Permission denied");
}

// The user's file and the state folder follow the XDG base directories.
TEST(XdgFolders, FromTheEnvironmentOrTheHomeFolder) {
  const struct {
    const char* config_home;  // nullptr: unset
    const char* state_home;
    const char* user_file;
    const char* state;
  } cases[] = {
      {nullptr, nullptr, "/home/op/.config/r94panel/r94panel.conf",
       "/home/op/.local/state/r94panel"},
      {"/cfg", "/st", "/cfg/r94panel/r94panel.conf", "/st/r94panel"},
      // Relative values are not valid there and count as unset.
      {"cfg", "st", "/home/op/.config/r94panel/r94panel.conf", "/home/op/.local/state/r94panel"},
      {"", "", "/home/op/.config/r94panel/r94panel.conf", "/home/op/.local/state/r94panel"},
  };
  const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"};
  std::string was[3];
  // Kept apart from the value because an unset variable and an empty one both leave "" in `was`,
  // but must be restored differently.
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = getenv(names[i]);
    had[i] = v != nullptr;
    // Copied, since the pointer from getenv may not survive the setenv and unsetenv calls below.
    if (v) was[i] = v;
  }
  // A fixed home makes the fallback paths in the table predictable on any machine.
  setenv("HOME", "/home/op", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.config_home ? c.config_home : "(unset)"));
    // Sets or unsets on every pass, so the value of the previous case never leaks into this one.
    if (c.config_home)
      setenv("XDG_CONFIG_HOME", c.config_home, 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (c.state_home)
      setenv("XDG_STATE_HOME", c.state_home, 1);
    else
      unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(DefaultConfigFiles().system, "/etc/r94panel.conf");
    EXPECT_EQ(DefaultConfigFiles().user, c.user_file);
    // --state takes no folder here; the one it chooses is read back from `workdir`.
    const char* argv[] = {"r94panel", "--state"};
    CliOptions o;
    std::string error;
    ASSERT_EQ(ParseCli(2, argv, &o, &error), CliResult::Run) << error;
    EXPECT_EQ(o.workdir, c.state);
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i])
      setenv(names[i], was[i].c_str(), 1);
    else
      unsetenv(names[i]);
  }
}

}  // namespace
