// The terminal's options: the command line over the user's configuration
// file over the system's, from one table (app/cli.cpp), then the positional
// port rule of the original program ("\r\nBad parameter ..." for anything
// but 1 or 2).
#pragma once
#include <span>
#include <string>

#include "fleet/options.h"
#include "platform/display.h"
#include "platform/options.h"

struct CliOptions {
  int port = 1;                        // 1 or 2; the system's port 1 or 2 (platform/serial.h)
  std::string device;                  // --device PATH overrides the port
  bool headless = false;               // --headless: no window
  bool fullscreen = false;             // --fullscreen
  int scale = 0;                       // --scale N; 0 = fit the screen
  Renderer renderer = Renderer::Auto;  // --renderer surface|accelerated
  FitMode fit = FitMode::Whole;        // --fit whole|fill
  bool demo = false;                   // --demo: built-in simulated controller
  bool tour = false;                   // --tour (with --demo)
  std::string workdir;                 // --workdir DIR, --state; empty: the current folder
  std::string config;                  // --config FILE, read instead of the usual files
  bool list_ports = false;             // --list-ports
  std::string record;                  // --record FILE: every byte and key, with times
  std::string replay;                  // --replay FILE: render a recording, no device
  std::string shots;                   // --shots DIR: the display at each mode/message change
  bool monitor = false;                // --monitor: the link monitor below the panel
  bool help = false;                   // --help
  bool version = false;                // --version
  FleetOptions fleet;                  // network publishing's rows, by name (fleet/options.h)

  // Where each setting came from (a file's line or the command line), for
  // the checks made after reading and for the rule that of the device and
  // the port the one set later wins.
  SettingOrigins origins;
};

// Run: start the terminal. Exit0: --help, --version or --list-ports.
// BadParameter: the positional rule refused the argument (`error` then
// holds a hint, or nothing). BadOption: a command-line error, BadConfig: a
// configuration file's, both one line in `error`.
enum class CliResult { Run, Exit0, BadParameter, BadOption, BadConfig };

// The configuration files read when --config names none; an empty name is
// not read. A missing file is no error.
struct ConfigFiles {
  std::string system;
  std::string user;
};
// /etc/r94panel.conf and $XDG_CONFIG_HOME/r94panel/r94panel.conf.
ConfigFiles DefaultConfigFiles();

CliResult ParseCli(int argc, const char* const* argv, CliOptions* out, std::string* error,
                   const ConfigFiles& files = {});

// The serial device the options select.
std::string DevicePath(const CliOptions& o);

// The table itself, for --help and for the tests that hold the manual
// page to it.
std::span<const Option<CliOptions>> CliTable();
std::string CliUsage();

// The environment variable that chooses the renderer when no option does.
constexpr const char* kRendererVariable = "R94PANEL_RENDERER";
// "surface" or "accelerated"; false for anything else.
bool ParseRenderer(const std::string& name, Renderer* out);
