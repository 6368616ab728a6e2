/*
 * Turns the command line and the configuration files into one CliOptions, with a single table of
 * rows supplying the parser, the setters and the help text. ParseCli first applies the arguments
 * to a scratch copy, then fills the real options from the system file, the user file and the
 * arguments again, so that a later source overrides an earlier one. The origins noted on the way
 * record the order of the settings. DevicePath needs that order to choose between the device and
 * the port, so it must be given the options ParseCli filled.
 */
#include "app/cli.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/options.h"
#include "platform/printable.h"
#include "platform/serial.h"

namespace {

// "fit" is stored as 0, a value outside the 1..16 given to Number, so automatic scaling has a
// single spelling. For other text Number writes the reason, and the alternative is appended to it.
bool SetScale(CliOptions& o, const char* v, std::string* why) {
  if (v && std::strcmp(v, "fit") == 0) {
    o.scale = 0;
    return true;
  }
  if (Number<&CliOptions::scale, 1, 16>(o, v, why)) return true;
  *why += ", or fit";
  return false;
}

bool SetFit(CliOptions& o, const char* v, std::string* why) {
  if (v && std::strcmp(v, "whole") == 0) {
    o.fit = FitMode::Whole;
  } else if (v && std::strcmp(v, "fill") == 0) {
    o.fit = FitMode::Fill;
  } else {
    *why = "takes whole or fill";
    return false;
  }
  return true;
}

// The null test comes first because ParseRenderer takes a std::string, which must not be made from
// a null pointer. A refused name leaves o.renderer as it was.
bool SetRenderer(CliOptions& o, const char* v, std::string* why) {
  if (v && ParseRenderer(v, &o.renderer)) return true;
  *why = "takes surface or accelerated";
  return false;
}

// Shares o.workdir with --workdir, so whichever is applied last decides the folder. Switching it
// off clears the field, which also undoes a folder set by a configuration file. An empty
// StateFolder result counts as failure, since an empty workdir would mean the current folder.
bool SetState(CliOptions& o, const char* v, std::string* why) {
  bool on = false;
  if (!ReadSwitch(v, &on, why)) return false;
  if (!on) {
    o.workdir.clear();
    return true;
  }
  const std::string state = StateFolder(why);
  if (state.empty()) return false;
  o.workdir = state;
  return true;
}

// A row of network publishing: the value kept as given, checked by
// FleetConfigure.
bool Fleet(CliOptions& o, std::string_view name, const char* v, std::string* why) {
  return StoreFleetOption(o.fleet, name, v, why);
}

// Marks rows that make sense only for a single run. A "config" entry inside a file, for instance,
// would come too late: ParseCli chooses the files from the arguments before it reads one.
constexpr OptionUse kCommandLine = OptionUse::CommandLine;
using O = CliOptions;

// The order is that of --help and of the manual page: these, then the
// rows of network publishing, then kLast.
const Option<CliOptions> kFirst[] = {
    {{"device", 'd', "PATH", kSerialDeviceHelp}, Text<&O::device>},
    {{"port", 'p', "N", kSerialPortOptionHelp}, Number<&O::port, 1, 2>},
    {{"list-ports", 'l', nullptr, kListPortsHelp, kCommandLine}, Switch<&O::list_ports>},
    {{"fullscreen", 'f', nullptr, "start in full screen (Alt+Enter toggles it)"},
     Switch<&O::fullscreen>},
    {{"scale", 's', "N", "the screen N times enlarged (1..16), or fit"}, SetScale},
    {{"fit", 0, "F", "whole (the default) or fill (the panel band)"}, SetFit},
    {{"headless", 0, nullptr, "run without a window"}, Switch<&O::headless>},
    {{"renderer", 0, "R", "surface (the default, no GPU) or accelerated"}, SetRenderer},
    {{"workdir", 'w', "DIR", "keep R94CLCD.CFG and SCR_xx.BMP captures in DIR"}, Text<&O::workdir>},
    {{"state", 0, nullptr, kStateFolderHelp}, SetState},
    {{"demo", 0, nullptr, "run against the built-in simulated controller"}, Switch<&O::demo>},
    {{"tour", 0, nullptr, "the demo, stepping through every screen"}, Switch<&O::tour>},
    {{"record", 0, "FILE", "record every byte, tick and key, timed, to FILE"}, Text<&O::record>},
    {{"replay", 0, "FILE", "play a recording, with no device or window", kCommandLine},
     Text<&O::replay>},
    {{"shots", 0, "DIR", "save the display to DIR at each change of mode or message line"},
     Text<&O::shots>},
    {{"monitor", 0, nullptr, "the link's state and counters below the panel (F12, F11: pages)"},
     Switch<&O::monitor>},
};
const Option<CliOptions> kLast[] = {
    {{"config", 'c', "FILE", "read FILE, not the usual configuration files", kCommandLine},
     Text<&O::config>},
    {{"help", 'h', nullptr, "this text", kCommandLine}, Switch<&O::help>},
    {{"version", 'V', nullptr, "the program's version", kCommandLine}, Switch<&O::version>},
};

// A configuration file; a missing one counts only when named.
bool ReadLevel(const std::string& path, bool must_exist, CliOptions* o, std::string* error) {
  // An empty name counts as success, so a caller that passes no ConfigFiles to ParseCli gets the
  // built-in defaults and the arguments alone.
  if (path.empty()) return true;
  std::vector<ConfigEntry> entries;
  switch (ReadConfigFile(path, &entries, error)) {
    case ConfigRead::Missing:
      if (!must_exist) return true;
      *error = Printable(path) + ": cannot read it: " + std::strerror(ENOENT);
      return false;
    case ConfigRead::Error: return false;
    case ConfigRead::Ok: break;
  }
  return ApplyConfig(path, entries, CliTable(), *o, error, &o->origins);
}

// Whether the command line sets the device or the port after its place `at`.
bool DeviceOrPortAfter(const ParsedArgs& args, int at, const char* name) {
  // h.spec is an index into CliTable(), which holds because ParseCli hands ParseArgs the specs of
  // that same table in the same order. The places are compared strictly, so only options to the
  // right of the argument count.
  for (const OptionHit& h : args.options)
    if (h.at > at && std::strcmp(CliTable()[h.spec].spec.name, name) == 0) return true;
  return false;
}

}  // namespace

// Built on the first call and never changed afterwards, so the returned span stays valid and the
// row indices stay stable.
std::span<const Option<CliOptions>> CliTable() {
  static const std::vector<Option<CliOptions>> table = [] {
    std::vector<Option<CliOptions>> t(std::begin(kFirst), std::end(kFirst));
    // One setter serves all these rows and needs the row's name, so it goes in the third slot and
    // the second stays null. A Refused row gets no setter at all.
    for (const OptionSpec& row : FleetOptionRows())
      t.push_back({row, nullptr, row.use == OptionUse::Refused ? nullptr : Fleet});
    t.insert(t.end(), std::begin(kLast), std::end(kLast));
    return t;
  }();
  return table;
}

ConfigFiles DefaultConfigFiles() {
  ConfigFiles f;
  f.system = SystemConfigFile();
  f.user = UserConfigFile();
  return f;
}

// On BadOption or BadConfig *o may already hold values from the sources applied before the
// failure, so it is fit for use only after Run or Exit0.
CliResult ParseCli(int argc, const char* const* argv, CliOptions* o, std::string* error,
                   const ConfigFiles& files) {
  const std::vector<OptionSpec> specs = SpecsOf(CliTable());
  ParsedArgs args;
  if (!ParseArgs(argc, argv, specs, &args, error)) return CliResult::BadOption;

  // The command line alone first: the actions need no configuration, and
  // --config says which files to read.
  CliOptions given;
  if (!ApplyArgs(args, CliTable(), given, error)) return CliResult::BadOption;
  // Returning before a file is opened lets --help work even when a configuration file is broken.
  if (given.help || given.version || given.list_ports) {
    *o = given;
    return CliResult::Exit0;
  }

  // The user file is read second and so overrides the system file; if the system file fails, the
  // user file is not read. A file named by --config replaces both and must exist.
  const bool ok = given.config.empty() ? ReadLevel(files.system, false, o, error) &&
                                             ReadLevel(files.user, false, o, error)
                                       : ReadLevel(given.config, true, o, error);
  if (!ok) return CliResult::BadConfig;
  // The second pass puts the arguments over the files' values: scale 2 in a file and --scale 3
  // give 3. This time the origins are noted, after those of the files.
  if (!ApplyArgs(args, CliTable(), *o, error, &o->origins)) return CliResult::BadOption;
  // Tested on the merged options, so a demo or record setting from a configuration file also
  // conflicts with --replay.
  if (!o->replay.empty() && (!o->record.empty() || o->demo || o->tour)) {
    *error = "--replay plays a recording alone: no --record, --demo or --tour";
    return CliResult::BadOption;
  }

  // The original rule: exactly one argument is read with "%d" and must be 1
  // or 2; none, or more than one, leaves the port alone. The demo has no
  // port, so it does not look at the argument at all.
  // strtol reads what "%d" reads (blanks, a sign, digits, the rest ignored)
  // but gives a defined answer for numbers too large for an int.
  if (args.positional.size() == 1 && !o->demo && !o->tour) {
    const char* a = args.positional[0].c_str();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise refuse a good argument.
    errno = 0;
    const long n = std::strtol(a, &end, 10);
    // end == a means no number was found. "2x" passes as 2, while "0", "3" and "x" are refused.
    if (end == a || errno == ERANGE || n < 1 || n > 2) {
      *error = LooksLikeDevicePath(a) ? "use --device PATH" : "";
      return CliResult::BadParameter;
    }
    // In its place among the options: a --port after it gives the port, a
    // --device after it the device.
    const int at = args.positional_at[0];
    // "--port 1 2" gives port 2, while "2 --port 1" keeps 1. In "2 --device P" the port becomes 2
    // but its origin is not noted here, so DevicePath still takes P; "--device P 2" notes the port
    // last, and port 2 wins.
    if (!DeviceOrPortAfter(args, at, "port")) {
      o->port = static_cast<int>(n);
      if (!DeviceOrPortAfter(args, at, "device")) o->origins.Note("port", "", 0);
    }
  }
  return CliResult::Run;
}

std::string DevicePath(const CliOptions& o) {
  const auto device = o.origins.by_name.find("device"), port = o.origins.by_name.find("port");
  const bool port_later =
      port != o.origins.by_name.end() &&
      (device == o.origins.by_name.end() || port->second.order > device->second.order);
  if (!o.device.empty() && !port_later) return o.device;
  return SerialPortName(o.port == 2 ? 2 : 1);
}

bool ParseRenderer(const std::string& name, Renderer* out) {
  if (name == "surface") {
    *out = Renderer::Surface;
  } else if (name == "accelerated") {
    *out = Renderer::Accelerated;
  } else {
    return false;
  }
  return true;
}

// The option list comes from the same table the parser uses, so a new row appears here by itself;
// the prose around it has to be kept in step by hand.
std::string CliUsage() {
  const std::vector<OptionSpec> specs = SpecsOf(CliTable());
  const ArgumentHelp port[] = {{"1, 2", kSerialPortArgumentHelp}};
  return "usage: r94panel [options] [1|2]\n"
         "Operator terminal of the R94 grinding machine controller.\n"
         "\n" +
         OptionHelp(specs, port) + "\n" + kConfigFilesHelp +
         "R94PANEL_RENDERER=R chooses the renderer when no option does.\n"
         "--fit whole shows the whole screen enlarged a whole number of times;\n"
         "--fit fill the panel band as large as the window allows, enlarged a whole\n"
         "number of times and then smoothly reduced: even pixels; the link's band below.\n"
         "Of --device and --port (or the argument 1 or 2), the later one wins.\n" +
         std::string(FleetOptionRows().empty() ? "" : kFleetDocsHelp) +
         "With --demo or --tour the port argument and --device are not used.\n"
         "Exit status: 0 done, 1 a bad port argument or a failed start,\n"
         "2 a bad option, configuration, file or folder, or a device that is no terminal.\n";
}
