// r94sim: the controller simulator on a pseudo-terminal or a real tty, as an
// interactive controller, the built-in tour, or a scenario that checks the
// terminal on the other end.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "link/rec_format.h"
#include "platform/options.h"
#include "platform/printable.h"
#include "platform/program.h"
#include "platform/recording_file.h"
#include "platform/sim_port.h"
#include "platform/stream_file.h"
#include "sim/port_io.h"
#include "sim/replay.h"
#include "sim/scenario.h"
#include "sim/serve.h"
#include "sim/session.h"
#include "sim/tour.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

namespace {

// What the command line asked for. An empty string means the option was not given, and an empty
// device makes main open a pty. Speed 1 plays a recording at its own pace.
struct SimOptions {
  std::string device, scenario, link, replay;
  double speed = 1;
  bool tour = false;
  bool help = false;
  bool version = false;
};

// Works by clearing the device, so it undoes a device set before it. Switched off, it leaves the
// device as it is.
bool UsePty(SimOptions& o, const char* v, std::string* why) {
  bool on = false;
  if (!ReadSwitch(v, &on, why)) return false;
  if (on) o.device.clear();
  return true;
}

// Unlike the other options this one is not kept in SimOptions but goes straight to the
// controller's setting. ControllerInit copies that setting at power-on, so the options must be
// applied before the session is initialised.
bool SetPassword(SimOptions&, const char* v, std::string* why) {
  long n = 0;
  if (!ReadNumber(v, 0, 9999, &n, why)) return false;
  SetSimPassword(static_cast<int32_t>(n));
  return true;
}

bool SetSpeed(SimOptions& o, const char* v, std::string* why) {
  char* end = nullptr;
  const double x = v ? std::strtod(v, &end) : 0;
  // The range test is negated so that NaN, which fails both comparisons, is refused too. The check
  // of *end refuses trailing text: "2x" stops at the x, while "1e3" is read whole as 1000 and
  // passes.
  if (!v || !*v || *end != 0 || !(x >= 0.01 && x <= 1000)) {
    *why = "takes a number from 0.01 to 1000";
    return false;
  }
  o.speed = x;
  return true;
}

constexpr OptionUse kCommandLine = OptionUse::CommandLine;
using O = SimOptions;

// The order is that of --help and of the manual page.
const Option<SimOptions> kTable[] = {
    {{"pty", 0, nullptr, "make a pseudo-terminal and print its path (the default)"}, UsePty},
    {{"link", 0, "PATH", "also make PATH a symbolic link that follows the pty"}, Text<&O::link>},
    {{"device", 'd', "PATH", "serve a real serial port at 115200 8E1"}, Text<&O::device>},
    {{"tour", 0, nullptr, "show every screen in turn, again and again"}, Switch<&O::tour>},
    {{"scenario", 0, "FILE", "play FILE; exit 0 when all its expectations held"},
     Text<&O::scenario>},
    {{"replay", 0, "FILE", "play the controller's bytes of an r94panel recording, timed"},
     Text<&O::replay>},
    {{"speed", 0, "X", "with --replay: X times as fast (0.01 to 1000)"}, SetSpeed},
    {{"password", 0, "N", "the machine parameters' password (94)"}, SetPassword},
    {{"help", 'h', nullptr, "this text", kCommandLine}, Switch<&O::help>},
    {{"version", 'V', nullptr, "the program's version", kCommandLine}, Switch<&O::version>},
};

// The option lines come from kTable, so a new entry shows up here by itself. The synopsis and the
// exit codes are written by hand and must be kept in step with main.
std::string Usage() {
  return "usage: r94sim [--pty [--link PATH] | --device PATH]\n"
         "              [--tour | --scenario FILE | --replay FILE [--speed X]]\n"
         "\n"
         "The R94 controller's side of the link, for r94panel.\n" +
         OptionHelp(SpecsOf<SimOptions>(kTable)) +
         "Without --tour or --scenario the simulated controller answers the panel.\n"
         "Exit codes: 0 done, 1 an expectation failed, 2 bad usage or scenario,\n"
         "3 no link.\n";
}

// 2 after a usage error, with the reason and where to look.
int BadUsage(const std::string& why) {
  std::fprintf(stderr, "r94sim: %s\nTry 'r94sim --help' for more information.\n", why.c_str());
  return 2;
}

// A scenario's unplug and plug; a new pty's path goes to stdout like the first.
void Plug(void* ctx, bool on) {
  // The cast is unchecked, so this callback belongs only on an io whose context is a SimPort.
  auto* port = static_cast<SimPort*>(ctx);
  if (!on) return SimPortUnplug(port);
  std::string slave, error;
  // A failed plug is reported but does not end the run.
  if (!SimPortPlug(port, &slave, &error)) std::fprintf(stderr, "r94sim: %s\n", error.c_str());
  if (!slave.empty()) {
    std::printf("%s\n", slave.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

// Everything that can be refused is refused before the port exists, so bad usage, an unreadable
// recording or a faulty scenario ends with 2 and no pty is made. Only then is the port opened (3
// on failure) and either the replay or the session run on it.
int main(int argc, char** argv) {
  std::vector<std::string> given = StartProgram(argc, argv, "r94sim");
  std::vector<char*> utf8;
  // The pointers refer to the strings in given, which must stay unchanged and alive as long as
  // argv is used. The extra place is for the closing null, which argc does not count.
  utf8.reserve(given.size() + 1);
  for (std::string& a : given) utf8.push_back(a.data());
  utf8.push_back(nullptr);
  argc = static_cast<int>(given.size());
  argv = utf8.data();
  const std::vector<OptionSpec> specs = SpecsOf<SimOptions>(kTable);
  ParsedArgs args;
  SimOptions opt;
  std::string why;
  if (!ParseArgs(argc, argv, specs, &args, &why) || !ApplyArgs<SimOptions>(args, kTable, opt, &why))
    return BadUsage(why);
  if (opt.help) std::fputs(Usage().c_str(), stdout);
  if (opt.version) std::printf("r94sim %s\n", R94_VERSION);
  // Leaves before the positional arguments and the option combinations are looked at, so --help
  // works beside a faulty rest. Given together, both texts are printed.
  if (opt.help || opt.version) return 0;
  if (!args.positional.empty()) {
    const std::string& a = args.positional[0];
    return BadUsage("unexpected argument '" + Printable(a) + "'" +
                    (LooksLikeDevicePath(a) ? "\nuse --device PATH" : ""));
  }
  const std::string device = opt.device, scenarioFile = opt.scenario, link = opt.link;
  const bool tour = opt.tour;
  // Each mode given adds 1, so --tour with --replay makes 2 and is refused, while none at all is
  // the interactive controller.
  if ((tour ? 1 : 0) + !scenarioFile.empty() + !opt.replay.empty() > 1) {
    std::fprintf(stderr, "r94sim: --tour, --scenario and --replay exclude each other\n");
    return 2;
  }
  // The whole recording is checked before the line is made.
  const OpenRecording open = [&opt] {
    // Each call opens the recording anew, from its start. The reason for a failure can be dropped
    // because the same file is opened and read through below first. The lambda refers to opt,
    // which must outlive the replay.
    auto f = std::make_unique<RecordingFile>();
    std::string ignored;
    f->Open(opt.replay, &ignored);
    return f;
  };
  if (!opt.replay.empty()) {
    RecordingFile check;
    if (!check.Open(opt.replay, &why)) {
      std::fprintf(stderr, "r94sim: cannot read %s: %s\n", opt.replay.c_str(), why.c_str());
      return 2;
    }
    RecEvent e;
    const uint8_t* bytes = nullptr;
    // The empty loop reads to the end, since error() and cut() can speak for the whole recording
    // only after that.
    while (check.Next(&e, &bytes)) {
    }
    if (!check.error().empty()) {
      std::fprintf(stderr, "r94sim: %s: %s\n", opt.replay.c_str(), check.error().c_str());
      return 2;
    }
    // A cut recording is only a warning; the whole events before the cut are still played.
    if (check.cut())
      std::fprintf(stderr,
                   "r94sim: %s: recording ends early at byte %llu (cut off); playing what is "
                   "whole\n",
                   opt.replay.c_str(), static_cast<unsigned long long>(check.whole()));
  }
  if (!link.empty() && !device.empty()) {
    std::fprintf(stderr, "r94sim: --link goes with --pty, not with --device\n");
    return 2;
  }

  Scenario scenario;
  std::string name = "tour", text = kTourScenario, error;
  if (!scenarioFile.empty()) {
    name = Printable(scenarioFile);  // for the messages
    // A FIFO or a device (/dev/zero) is refused, not waited for or read
    // without end.
    if (!ReadWholeFile(scenarioFile.c_str(), &text, &error)) {
      std::fprintf(stderr, "r94sim: cannot read %s: %s\n", name.c_str(), error.c_str());
      return 2;
    }
  }
  if ((tour || !scenarioFile.empty()) && !ParseScenario(text, &scenario, &error)) {
    std::fprintf(stderr, "r94sim: %s: %s\n", name.c_str(), Printable(error).c_str());
    return 2;
  }

  SimPortCatchStopSignals();
  SimPort* port = nullptr;
  if (device.empty()) {
    std::string slave;
    port = SimPortOpenPty(&slave, &error);
    // Without the link asked for, the pty is given up as well, and the null port leads to exit
    // code 3 below.
    if (port && !link.empty() && !SimPortSetLink(port, link, &error)) {
      SimPortClose(port);
      port = nullptr;
    }
    if (port) {
      std::printf("%s\n", slave.c_str());
      // A reader on a pipe would otherwise wait for the path, as stdout is buffered there. The
      // link is already in place when the path appears.
      std::fflush(stdout);
    }
  } else {
    port = SimPortOpenDevice(device, &error);
  }
  if (!port) {
    std::fprintf(stderr, "r94sim: %s\n", Printable(error).c_str());
    return 3;
  }

  if (!opt.replay.empty()) {
    const ServeResult played = SimReplay(PortIo(port), open, opt.speed);
    SimPortClose(port);
    // A replay has no session or controller behind it, and any result but Passed, a stop included,
    // gives 1.
    return played == ServeResult::Passed ? 0 : 1;
  }

  static SimSession session;  // large: off the stack
  SessionInit(&session, tour || !scenarioFile.empty() ? SimMode::Hold : SimMode::Auto);
  SimIo io = PortIo(port);
  io.plug = Plug;
  std::string failure;
  const bool scripted = tour || !scenarioFile.empty();
  // A null scenario means the interactive controller.
  const ServeResult result = SimServe(io, &session, scripted ? &scenario : nullptr, tour, &failure);
  SimPortClose(port);
  if (result == ServeResult::Failed) {
    std::fprintf(stderr, "r94sim: %s: %s\n", name.c_str(), Printable(failure).c_str());
    return 1;
  }
  // Being stopped counts as a failure only for a scenario file, whose remaining expectations were
  // not checked. The tour and the interactive controller exit with 0 then.
  if (result == ServeResult::Stopped && !scenarioFile.empty()) {
    std::fprintf(stderr, "r94sim: %s: stopped before its end\n", name.c_str());
    return 1;
  }
  return 0;
}
