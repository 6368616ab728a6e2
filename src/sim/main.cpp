// r94sim: the controller simulator on a pseudo-terminal or a real tty, as an
// interactive controller, the built-in tour, or a scenario that checks the
// terminal on the other end.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/sim_port.h"
#include "sim/port_io.h"
#include "sim/scenario.h"
#include "sim/serve.h"
#include "sim/session.h"
#include "sim/tour.h"

namespace {

const char kUsage[] =
    "usage: r94sim [--pty [--link PATH] | --device PATH] [--tour | --scenario FILE]\n"
    "\n"
    "The R94 controller's side of the link, for r94panel.\n"
    "  --pty            make a pseudo-terminal and print its path (the default)\n"
    "  --link PATH      also make PATH a symbolic link to it, which follows\n"
    "                   the new pseudo-terminal after a scenario's plug\n"
    "  --device PATH    serve a real serial port at 115200 8E1\n"
    "  --tour           show every screen in turn, again and again\n"
    "  --scenario FILE  play FILE; exit 0 when all its expectations held,\n"
    "                   1 with the failing line otherwise\n"
    "  --password N     the machine parameters' password (94)\n"
    "  --help           this text\n"
    "Without --tour or --scenario the simulated controller answers the panel.\n"
    "Exit codes: 0 done, 1 an expectation failed, 2 bad usage or scenario,\n"
    "3 no link.\n";

// A scenario's unplug and plug; a new pty's path goes to stdout like the first.
void Plug(void* ctx, bool on) {
  auto* port = static_cast<SimPort*>(ctx);
  if (!on) return SimPortUnplug(port);
  std::string slave, error;
  if (!SimPortPlug(port, &slave, &error)) std::fprintf(stderr, "r94sim: %s\n", error.c_str());
  if (!slave.empty()) {
    std::printf("%s\n", slave.c_str());
    std::fflush(stdout);
  }
}

bool ReadFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *text = s.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string device, scenarioFile, link;
  bool tour = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--pty") {
      device.clear();
    } else if (a == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (a == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else if (a == "--tour") {
      tour = true;
    } else if (a == "--scenario" && i + 1 < argc) {
      scenarioFile = argv[++i];
    } else if (a == "--password" && i + 1 < argc) {
      char* end = nullptr;
      const long n = std::strtol(argv[++i], &end, 10);
      if (*argv[i] == 0 || *end != 0 || n < 0 || n > 9999) {
        std::fprintf(stderr, "r94sim: --password takes a number from 0 to 9999\n");
        return 2;
      }
      SetSimPassword(static_cast<int32_t>(n));
    } else {
      std::fprintf(stderr, "r94sim: bad argument '%s'\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (tour && !scenarioFile.empty()) {
    std::fprintf(stderr, "r94sim: --tour and --scenario exclude each other\n");
    return 2;
  }
  if (!link.empty() && !device.empty()) {
    std::fprintf(stderr, "r94sim: --link goes with --pty, not with --device\n");
    return 2;
  }

  Scenario scenario;
  std::string name = "tour", text = kTourScenario, error;
  if (!scenarioFile.empty()) {
    name = scenarioFile;
    if (!ReadFile(scenarioFile, &text)) {
      std::fprintf(stderr, "r94sim: cannot read %s: %s\n", name.c_str(), std::strerror(errno));
      return 2;
    }
  }
  if ((tour || !scenarioFile.empty()) && !ParseScenario(text, &scenario, &error)) {
    std::fprintf(stderr, "r94sim: %s: %s\n", name.c_str(), error.c_str());
    return 2;
  }

  SimPortCatchStopSignals();
  SimPort* port = nullptr;
  if (device.empty()) {
    std::string slave;
    port = SimPortOpenPty(&slave, &error);
    if (port && !link.empty() && !SimPortSetLink(port, link, &error)) {
      SimPortClose(port);
      port = nullptr;
    }
    if (port) {
      std::printf("%s\n", slave.c_str());
      std::fflush(stdout);
    }
  } else {
    port = SimPortOpenDevice(device, &error);
  }
  if (!port) {
    std::fprintf(stderr, "r94sim: %s\n", error.c_str());
    return 3;
  }

  static SimSession session;  // large: off the stack
  SessionInit(&session, tour || !scenarioFile.empty() ? SimMode::Hold : SimMode::Auto);
  SimIo io = PortIo(port);
  io.plug = Plug;
  std::string failure;
  const bool scripted = tour || !scenarioFile.empty();
  const ServeResult result = SimServe(io, &session, scripted ? &scenario : nullptr, tour, &failure);
  SimPortClose(port);
  if (result == ServeResult::Failed) {
    std::fprintf(stderr, "r94sim: %s: %s\n", name.c_str(), failure.c_str());
    return 1;
  }
  if (result == ServeResult::Stopped && !scenarioFile.empty()) {
    std::fprintf(stderr, "r94sim: %s: stopped before its end\n", name.c_str());
    return 1;
  }
  return 0;
}
