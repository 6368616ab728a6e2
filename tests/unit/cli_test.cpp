// The command line: long options are taken out, then one positional argument
// may choose port 1 or 2.
#include "app/cli.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CliCase {
  std::vector<const char*> args;
  CliResult result;
  int port;            // when Run
  const char* device;  // when Run
};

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

std::string Show(const std::vector<const char*>& args) {
  std::string s = "r94panel";
  for (const char* a : args) s += std::string(" '") + a + "'";
  return s;
}

TEST(Cli, PortArgumentAndOptions) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(Show(c.args));
    std::vector<const char*> argv = {"r94panel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliOptions o;
    std::string error;
    const CliResult r = ParseCli(static_cast<int>(argv.size()), argv.data(), &o, &error);
    EXPECT_EQ(r, c.result);
    if (r == CliResult::BadOption) {
      EXPECT_FALSE(error.empty());
    }
    if (r != CliResult::Run) continue;
    EXPECT_EQ(o.port, c.port);
    EXPECT_EQ(o.device, c.device);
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
    std::vector<const char*> argv = {"r94panel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    CliOptions o;
    std::string error;
    EXPECT_EQ(ParseCli(static_cast<int>(argv.size()), argv.data(), &o, &error), c.result);
    if (c.result == CliResult::Run) {
      EXPECT_EQ(o.renderer, c.renderer);
    }
  }
}

TEST(Cli, DevicePathFollowsPortUnlessNamed) {
#ifdef _WIN32
  const char *port1 = "COM1", *port2 = "COM2", *named = "COM7";
#else
  const char *port1 = "/dev/ttyS0", *port2 = "/dev/ttyS1", *named = "/dev/ttyUSB0";
#endif
  CliOptions o;
  EXPECT_EQ(DevicePath(o), port1);
  o.port = 2;
  EXPECT_EQ(DevicePath(o), port2);
  o.device = named;
  EXPECT_EQ(DevicePath(o), named);
}

}  // namespace
