// The command line: long options first, then the positional port rule of
// the original program ("\r\nBad parameter ..." for anything but 1 or 2).
#pragma once
#include <string>

#include "fleet/options.h"
#include "platform/display.h"

struct CliOptions {
  int port = 1;                        // 1 or 2; the system's port 1 or 2 (platform/serial.h)
  std::string device;                  // --device PATH overrides the port
  bool headless = false;               // --headless: no window
  bool fullscreen = false;             // --fullscreen
  int scale = 0;                       // --scale N; 0 = fit the screen
  Renderer renderer = Renderer::Auto;  // --renderer surface|accelerated
  bool demo = false;                   // --demo: built-in simulated controller
  bool tour = false;                   // --tour (with --demo)
  bool help = false;                   // --help
  bool version = false;                // --version
  FleetOptions fleet;                  // --mqtt*, --http*: network publishing (fleet/options.h)
};

enum class CliResult { Run, Exit0, BadParameter, BadOption };

// Parses argv; on BadOption `error` says why.
CliResult ParseCli(int argc, const char* const* argv, CliOptions* out, std::string* error);

// The serial device the options select.
std::string DevicePath(const CliOptions& o);

const char* CliUsage();

// The environment variable that chooses the renderer when --renderer does not.
constexpr const char* kRendererVariable = "R94PANEL_RENDERER";
// "surface" or "accelerated"; false for anything else.
bool ParseRenderer(const std::string& name, Renderer* out);
