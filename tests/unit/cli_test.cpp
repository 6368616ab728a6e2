// The command line: the options are taken out, then one positional argument
// may choose port 1 or 2.
#include "app/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// One command line and what must come of it. The arguments leave out the program name, which the
// test puts in front. A row whose result is not Run has 0 and "" as fillers for port and device,
// and they are not compared.
struct CliCase {
  std::vector<const char*> args;
  CliResult result;
  int port;            // when Run
  const char* device;  // when Run
};

// A port argument is judged only when exactly one is left after the options. So {"--headless",
// "3"} leaves just "3" and is refused, while {"--headless", "2", "3"} leaves two and runs on port
// 1, and {"0", "x"} runs although each of the two would be refused alone.
const CliCase kCases[] = {
    {{}, CliResult::Run, 1, ""},
    {{"1"}, CliResult::Run, 1, ""},
    {{"2"}, CliResult::Run, 2, ""},
    {{"0"}, CliResult::BadParameter, 0, ""},
    {{"3"}, CliResult::BadParameter, 0, ""},
    {{"-1"}, CliResult::BadParameter, 0, ""},
    {{"x"}, CliResult::BadParameter, 0, ""},
    {{""}, CliResult::BadParameter, 0, ""},
    {{"4294967298"}, CliResult::BadParameter, 0, ""},  // would wrap to 2 in an int
    {{"2x"}, CliResult::Run, 2, ""},                   // "%d" stops after the number
    {{" +2"}, CliResult::Run, 2, ""},
    {{"2", "1"}, CliResult::Run, 1, ""},  // more than one: port 1, no complaint
    {{"0", "x"}, CliResult::Run, 1, ""},
    {{"--device", "/dev/pts/3", "2"}, CliResult::Run, 2, "/dev/pts/3"},
    {{"--device=/dev/pts/3"}, CliResult::Run, 1, "/dev/pts/3"},
    {{"2", "--headless"}, CliResult::Run, 2, ""},
    {{"--headless", "3"}, CliResult::BadParameter, 0, ""},
    {{"--headless", "2", "3"}, CliResult::Run, 1, ""},
    {{"--device"}, CliResult::BadOption, 0, ""},
    {{"--device="}, CliResult::BadOption, 0, ""},
    {{"--scale", "0"}, CliResult::BadOption, 0, ""},
    {{"--bogus", "2"}, CliResult::BadOption, 0, ""},
    {{"--help", "3"}, CliResult::Exit0, 0, ""},
};

// Gives the trace text of a row. The quotes around each argument keep an empty one or a leading
// blank visible: {" +2"} prints as r94panel ' +2'.
std::string Show(const std::vector<const char*>& args) {
  std::string s = "r94panel";
  for (const char* a : args) s += std::string(" '") + a + "'";
  return s;
}

// `r94panel args...` parsed: the result, the options and the error. The
// error starts as `error`, so that a test can see whether it was written.
struct Parsed {
  CliResult result;
  CliOptions o;
  std::string error;
};
Parsed Parse(const std::vector<const char*>& args, std::string error = "") {
  std::vector<const char*> argv = {"r94panel"};
  argv.insert(argv.end(), args.begin(), args.end());
  Parsed p{CliResult::Run, {}, std::move(error)};
  p.result = ParseCli(static_cast<int>(argv.size()), argv.data(), &p.o, &p.error);
  return p;
}

TEST(Cli, PortArgumentAndOptions) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, c.result);
    if (p.result == CliResult::BadOption) {
      EXPECT_FALSE(p.error.empty());
    }
    if (p.result != CliResult::Run) continue;
    EXPECT_EQ(p.o.port, c.port);
    EXPECT_EQ(p.o.device, c.device);
  }
}

// The forms of the command line, the same for every option: short and
// long, "=value" and a separate value, clustered letters, abbreviations,
// "--" ending the options. `device`, `scale` and `workdir` show what was
// read; `error` is the whole message of a usage error.
struct FormCase {
  std::vector<const char*> args;
  CliResult result;
  const char* device;
  // 0 is both the value of "fit" and the default, so {"-s", "fit"} shows that the word is accepted
  // but cannot show that it was stored.
  int scale;
  const char* error;  // BadOption only
};

// An exact name goes before an abbreviation: "--mqtt-password" also begins "--mqtt-password-file",
// yet it gets its own refusal, while "--mqtt-pass" fits both and is ambiguous. An option that
// needs a value takes the next argument whatever it looks like, so in {"--device", "--", "2"} the
// "--" is the device and does not end the options. Numbers are read more strictly than in the port
// argument: "2x" is refused as a scale but accepted as port 2.
const FormCase kForms[] = {
    {{"-d", "/dev/ttyUSB0"}, CliResult::Run, "/dev/ttyUSB0", 0, ""},
    {{"-d/dev/ttyUSB0"}, CliResult::Run, "/dev/ttyUSB0", 0, ""},
    {{"--device", "/dev/ttyUSB0"}, CliResult::Run, "/dev/ttyUSB0", 0, ""},
    {{"--device=/dev/ttyUSB0"}, CliResult::Run, "/dev/ttyUSB0", 0, ""},
    {{"--dev=/dev/ttyUSB0"}, CliResult::Run, "/dev/ttyUSB0", 0, ""},  // a unique abbreviation
    {{"-fs3"}, CliResult::Run, "", 3, ""},                            // -f -s 3
    {{"-s", "fit"}, CliResult::Run, "", 0, ""},
    {{"--scale=16", "--scale", "2"}, CliResult::Run, "", 2, ""},  // the last one counts
    {{"-d", "-1"}, CliResult::Run, "-1", 0, ""},                  // a value, not the port
    {{"--", "--device"}, CliResult::BadParameter, "", 0, ""},     // after "--" an argument
    {{"--device", "--", "2"}, CliResult::Run, "--", 0, ""},
    {{"--bogus"}, CliResult::BadOption, "", 0, "unknown option '--bogus'"},
    {{"--bogus=1"}, CliResult::BadOption, "", 0, "unknown option '--bogus'"},
    {{"-q"}, CliResult::BadOption, "", 0, "unknown option '-q'"},
    {{"--de"}, CliResult::BadOption, "", 0, "ambiguous option '--de' (--device, --demo)"},
    {{"--device"}, CliResult::BadOption, "", 0, "option '--device' needs a value"},
    {{"-d"}, CliResult::BadOption, "", 0, "option '-d' needs a value"},
    {{"--device="}, CliResult::BadOption, "", 0, "option '--device' needs a value"},
    {{"--headless=yes"}, CliResult::BadOption, "", 0, "option '--headless' takes no value"},
    {{"--scale", "17"},
     CliResult::BadOption,
     "",
     0,
     "option '--scale' takes a whole number from 1 to 16, or fit, not '17'"},
    {{"-s", "2x"},
     CliResult::BadOption,
     "",
     0,
     "option '--scale' takes a whole number from 1 to 16, or fit, not '2x'"},
    // A password is refused in either form, and the message never shows it.
    {{"--mqtt-password", "94"},
     CliResult::BadOption,
     "",
     0,
     "option '--mqtt-password' is not taken: every user can read a command line; use "
     "--mqtt-password-file"},
    {{"--mqtt-password=94"},
     CliResult::BadOption,
     "",
     0,
     "option '--mqtt-password' is not taken: every user can read a command line; use "
     "--mqtt-password-file"},
    {{"--mqtt-pass=94"},
     CliResult::BadOption,
     "",
     0,
     "ambiguous option '--mqtt-pass' (--mqtt-password-file, --mqtt-password)"},
    {{"--port", "3"},
     CliResult::BadOption,
     "",
     0,
     "option '--port' takes a whole number from 1 to 2, not '3'"},
};

TEST(Cli, OptionFormsAndUsageErrors) {
  for (const auto& c : kForms) {
    SCOPED_TRACE(Show(c.args));
    // A build without network publishing has not got its options.
    if (FleetOptionRows().empty() && std::string(c.error).find("mqtt") != std::string::npos)
      continue;
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, c.result);
    if (p.result == CliResult::BadOption) {
      EXPECT_EQ(p.error, c.error);
    }
    if (p.result != CliResult::Run) continue;
    EXPECT_EQ(p.o.device, c.device);
    EXPECT_EQ(p.o.scale, c.scale);
  }
}

// The port argument of a user who meant a device gets a second line.
TEST(Cli, RefusedPortArgumentThatNamesADeviceGetsAHint) {
  const struct {
    const char* arg;
    const char* hint;
  } cases[] = {
      {"/dev/ttyUSB0", "use --device PATH"},
      {"ttyS1", "use --device PATH"},
      {"COM1", "use --device PATH"},
      {"./pty", "use --device PATH"},
      {"x", ""},
      {"3", ""},
      {"-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const Parsed p = Parse({c.arg}, "unset");
    EXPECT_EQ(p.result, CliResult::BadParameter);
    EXPECT_EQ(p.error, c.hint);
  }
}

// The demo has no port: its argument is not looked at.
TEST(Cli, DemoIgnoresThePortArgument) {
  for (const char* arg : {"3", "x", "/dev/ttyUSB0", "2"}) {
    for (const char* demo : {"--demo", "--tour"}) {
      SCOPED_TRACE(std::string(demo) + " " + arg);
      EXPECT_EQ(Parse({demo, arg}).result, CliResult::Run);
    }
  }
}

TEST(Cli, ActionsEndBeforeAnythingElse) {
  const struct {
    std::vector<const char*> args;
    bool help, version, list_ports;
  } cases[] = {
      {{"-h"}, true, false, false},
      {{"-V"}, false, true, false},
      {{"--list-ports", "3"}, false, false, true},
      {{"-l", "--config", "/nonexistent"}, false, false, true},  // no file is read
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, CliResult::Exit0);
    EXPECT_EQ(p.o.help, c.help);
    EXPECT_EQ(p.o.version, c.version);
    EXPECT_EQ(p.o.list_ports, c.list_ports);
  }
}

TEST(Cli, RendererIsChosenByName) {
  struct Case {
    std::vector<const char*> args;
    CliResult result;
    Renderer renderer;  // when Run
  } cases[] = {
      {{}, CliResult::Run, Renderer::Auto},
      {{"--renderer", "surface"}, CliResult::Run, Renderer::Surface},
      {{"--renderer=accelerated"}, CliResult::Run, Renderer::Accelerated},
      {{"--renderer", "surface", "--renderer", "accelerated"},
       CliResult::Run,
       Renderer::Accelerated},
      {{"--renderer", "opengl"}, CliResult::BadOption, Renderer::Auto},
      {{"--renderer", "Surface"}, CliResult::BadOption, Renderer::Auto},
      {{"--renderer="}, CliResult::BadOption, Renderer::Auto},
      {{"--renderer"}, CliResult::BadOption, Renderer::Auto},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, c.result);
    if (c.result == CliResult::Run) {
      EXPECT_EQ(p.o.renderer, c.renderer);
    }
  }
}

TEST(Cli, FitIsWholeOrFill) {
  struct Case {
    std::vector<const char*> args;
    CliResult result;
    FitMode fit;  // when Run
  } cases[] = {
      {{}, CliResult::Run, FitMode::Whole},
      {{"--fit", "fill"}, CliResult::Run, FitMode::Fill},
      {{"--fit=fill", "--fit=whole"}, CliResult::Run, FitMode::Whole},
      {{"--fit", "Fill"}, CliResult::BadOption, FitMode::Whole},
      {{"--fit", "2"}, CliResult::BadOption, FitMode::Whole},
      {{"--fit"}, CliResult::BadOption, FitMode::Whole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.args));
    const Parsed p = Parse(c.args);
    EXPECT_EQ(p.result, c.result);
    if (c.result == CliResult::Run) {
      EXPECT_EQ(p.o.fit, c.fit);
    }
  }
}

// Of the device and the port (the option or the argument), the one given
// later wins, wherever the argument stands among the options.
TEST(Cli, LaterOfDeviceAndPortWins) {
#ifdef _WIN32
  const char *port1 = "COM1", *port2 = "COM2", *named = "COM7";
#else
  const char *port1 = "/dev/ttyS0", *port2 = "/dev/ttyS1", *named = "/dev/ttyUSB0";
#endif
  const struct {
    std::vector<const char*> args;
    const char* device;
  } cases[] = {
      {{"--device", named, "--port", "2"}, port2},
      {{"--port", "2", "--device", named}, named},
      {{"-d", named, "-p", "1"}, port1},
      {{"--device", named, "2"}, port2},
      {{"2", "--device", named}, named},
      {{"2", "--port", "1"}, port1},
      {{"--port", "1", "2"}, port2},
      {{"--device", named, "2", "--port", "1"}, port1},
      {{"--port", "2", "--device", named, "--port", "1"}, port1},
      {{"--headless", "--device", named}, named},
      {{"--port", "2"}, port2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.args));
    const Parsed p = Parse(c.args);
    ASSERT_EQ(p.result, CliResult::Run) << p.error;
    EXPECT_EQ(DevicePath(p.o), c.device);
  }
}

// The columns of a line as a console shows them (UTF-8 letters count one).
size_t Columns(const std::string& line) {
  size_t n = 0;
  for (const char ch : line) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// --help fits an 80-column console, and no line is cut in an unreadable
// place: none ends in an option whose value or text follows on the next.
TEST(Cli, HelpFitsEightyColumnsInWholeLines) {
  const std::string help = CliUsage();
  size_t at = 0;
  int lines = 0;
  while (at < help.size()) {
    const size_t end = help.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "the text ends without a line end";
    const std::string line = help.substr(at, end - at);
    at = end + 1;
    ++lines;
    SCOPED_TRACE(line);
    EXPECT_LE(Columns(line), 80u);
    const size_t last = line.find_last_of(' ');
    const std::string word = line.substr(last == std::string::npos ? 0 : last + 1);
    EXPECT_FALSE(!word.empty() && word[0] == '-') << "ends in an option";
  }
  EXPECT_GT(lines, 30);
}

// A help text too long for its line goes on under itself, in the help's
// column, never starting a line with an option (the manual page's test
// reads the option lines by their leading dash).
TEST(Cli, LongHelpGoesOnUnderItself) {
  const OptionSpec specs[] = {
      {"device", 'd', "PATH", "short"},
      {"record", 0, "FILE",
       "a help text long enough to need a second line and a third one, naming --other-option "
       "VALUE and --more where a break would fall"},
  };
  const std::string help = OptionHelp(specs);
  EXPECT_EQ(help,
            "  -d, --device PATH  short\n"
            "      --record FILE  a help text long enough to need a second line and a third\n"
            "                     one, naming --other-option VALUE and --more where a break\n"
            "                     would fall\n");
}

// The encodings an editor may save a configuration in, on either system:
// UTF-8 with or without the byte-order mark is read, UTF-16 is refused with
// a line that says so.
TEST(Cli, ConfigFileEncodings) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("r94cli-" + std::to_string(std::random_device{}()));
  ASSERT_TRUE(fs::create_directory(dir));
  const std::string path = (dir / "r94panel.conf").string();
  using namespace std::string_literals;
  const struct {
    const char* name;
    std::string text;
    CliResult result;
    std::string error;  // after the path
  } cases[] = {
      {"utf-8", "scale = 3\r\n", CliResult::Run, ""},
      {"utf-8 with its mark",
       "\xEF\xBB\xBF"
       "scale = 3\r\n",
       CliResult::Run, ""},
      {"utf-16le", "\xFF\xFEs\0c\0a\0l\0e\0=\0\x33\0\r\0\n\0"s, CliResult::BadConfig,
       ": the file is UTF-16; save it as UTF-8"},
      {"utf-16be", "\xFE\xFF\0s\0c\0a\0l\0e\0=\0\x33\0\r\0\n"s, CliResult::BadConfig,
       ": the file is UTF-16; save it as UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
    const Parsed p = Parse({"--config", path.c_str()});
    EXPECT_EQ(p.result, c.result);
    if (c.result == CliResult::Run) {
      EXPECT_EQ(p.o.scale, 3);
    } else {
      EXPECT_EQ(p.error, path + c.error);
    }
  }
  fs::remove_all(dir);
}

// Fills the options by hand, without ParseCli, so it checks only how the port and the device
// combine into a path.
TEST(Cli, DevicePathFollowsPortUnlessNamed) {
#ifdef _WIN32
  const char *port1 = "COM1", *port2 = "COM2", *named = "COM7";
#else
  // These names count from 0 while the ports count from 1, so port 2 is /dev/ttyS1.
  const char *port1 = "/dev/ttyS0", *port2 = "/dev/ttyS1", *named = "/dev/ttyUSB0";
#endif
  CliOptions o;
  EXPECT_EQ(DevicePath(o), port1);
  o.port = 2;
  EXPECT_EQ(DevicePath(o), port2);
  // The port is still 2 from the step above, so this shows that a named device wins over a port
  // that was set as well.
  o.device = named;
  EXPECT_EQ(DevicePath(o), named);
}

}  // namespace
