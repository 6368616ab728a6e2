// The command line and the configuration files of both programs, each from
// one table of options: getopt_long reads the command line (short and long
// forms, --opt=value and --opt value alike, "--" ending the options), and a
// configuration file is "key = value" lines whose keys are the long names.
// A new option is one table entry: its name, letter, value, help line and
// the setter that stores it; --help, the file keys and the man page's list
// all follow from the table.
//
//   const Option<MyOptions> kTable[] = {
//       {{"device", 'd', "PATH", "the tty to use"}, Text<&MyOptions::device>},
//       {{"headless", 0, nullptr, "no window"}, Switch<&MyOptions::headless>},
//   };
//
// Plain header: no system types.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class OptionUse : uint8_t {
  Anywhere,     // on the command line and as a configuration key
  CommandLine,  // an action or a choice of files (--help, --config)
  Refused,      // never taken, in either place: `help` says why, and the
                // message never shows the value (a password); not in --help
};

struct OptionSpec {
  const char* name = nullptr;   // --name, and the configuration key
  char letter = 0;              // -x, or 0 for none
  const char* value = nullptr;  // the value's name in the help ("PATH"); nullptr: a switch
  const char* help = nullptr;   // one line for --help
  OptionUse use = OptionUse::Anywhere;
};

// ---- The command line ----------------------------------------------------

struct OptionHit {
  size_t spec = 0;    // index into the table
  std::string value;  // empty for a switch
  bool has_value = false;
  int at = 0;  // its place among the options and arguments, from 0
};

struct ParsedArgs {
  std::vector<OptionHit> options;       // in command-line order
  std::vector<std::string> positional;  // the arguments that are not options
  std::vector<int> positional_at;       // the place of each, as OptionHit::at
};

// Reads argv (argv[0] is the program). False with `error` ("unknown option
// '--x'", "option '--device' needs a value", ...) on a usage error. An
// argument that reads as a negative number ("-1") is an argument, not an
// option, so a port number keeps its own rule.
bool ParseArgs(int argc, const char* const* argv, std::span<const OptionSpec> specs,
               ParsedArgs* out, std::string* error);

// Whether an argument that is no option looks like the name of a serial
// device ("/dev/ttyUSB0", "ttyS1", "COM1"): the user then meant --device.
bool LooksLikeDevicePath(const std::string& a);

// The option lines of --help: "  -d, --device PATH  help", aligned, after
// the lines of the arguments that are no options ({"1, 2", "the port"}); a
// help text too long for kHelpWidth columns goes on under itself.
constexpr size_t kHelpWidth = 80;
struct ArgumentHelp {
  const char* name = nullptr;
  const char* help = nullptr;
};
std::string OptionHelp(std::span<const OptionSpec> specs,
                       std::span<const ArgumentHelp> arguments = {});

// ---- Configuration files -------------------------------------------------

struct ConfigEntry {
  std::string key, value;
  int line = 0;
};

enum class ConfigRead : uint8_t { Ok, Missing, Error };

// One "key = value" a line; blank lines and lines whose first non-blank
// character is '#' or ';' are skipped; blanks around key and value go. A
// UTF-8 byte-order mark at the start (as Notepad saves) is skipped; a
// UTF-16 file is refused with a line saying so, and so is a line holding a
// NUL byte. Only a regular file of at most kConfigFileLimit bytes is read.
// Missing: the file does not exist. Error: `error` is one line naming the
// file (and the line, for a line that is not key = value).
constexpr size_t kConfigFileLimit = 256 * 1024;
ConfigRead ReadConfigFile(const std::string& path, std::vector<ConfigEntry>* out,
                          std::string* error);

// Where each setting came from, so that a value checked later (a folder, an
// address) is reported where it was written: a file's line, or the command
// line. By option name; the latest setting of a name replaces the earlier.
struct SettingOrigin {
  std::string file;  // empty: the command line
  int line = 0;
  int order = 0;  // later settings, of any name, have larger numbers
};
struct SettingOrigins {
  std::map<std::string, SettingOrigin, std::less<>> by_name;
  int count = 0;
  void Note(const std::string& name, const std::string& file, int line);
  // "FILE:LINE: " when the latest setting of any of `names` came from a
  // file, "" when it came from the command line or none was made.
  std::string Where(std::initializer_list<std::string_view> names) const;
  bool FromFile(std::initializer_list<std::string_view> names) const {
    return !Where(names).empty();
  }
};

// ---- Folders --------------------------------------------------------------

// $XDG_CONFIG_HOME and $XDG_STATE_HOME as the XDG base directories define
// them (an unset or relative value means ~/.config, ~/.local/state); empty
// when there is no home folder either. On Windows: %APPDATA% and
// %LOCALAPPDATA%.
std::string XdgConfigHome();
std::string XdgStateHome();
// The machine's configuration file: /etc/r94panel.conf, on Windows
// %ProgramData%\r94panel\r94panel.conf.
std::string SystemConfigFile();
// The user's: r94panel/r94panel.conf in XdgConfigHome(), in this system's
// spelling; empty when there is no such folder.
std::string UserConfigFile();
// The help's lines on where the configuration files are.
extern const char kConfigFilesHelp[];

// --state's folder: r94panel in XdgStateHome(). Empty, with the reason in
// `why`, when the user has no such folder.
std::string StateFolder(std::string* why);
// --state's help line.
extern const char kStateFolderHelp[];
// The help's line on where network publishing is described.
extern const char kFleetDocsHelp[];

// ---- Tables of typed options ----------------------------------------------

// A setter stores `value` (nullptr: a switch on the command line) into the
// options, or says what the value should have been ("takes a whole number
// from 1 to 16") in `why`.
template <class T>
struct Option {
  OptionSpec spec;
  bool (*set)(T& o, const char* value, std::string* why) = nullptr;
  // Instead of `set`, for rows another module contributes (one setter for
  // all of them): told the option's name too.
  bool (*set_named)(T& o, std::string_view name, const char* value, std::string* why) = nullptr;

  bool Store(T& o, const char* value, std::string* why) const {
    return set ? set(o, value, why) : set_named(o, spec.name, value, why);
  }
};

// yes/no, true/false, on/off, 1/0; nullptr (a switch given) is yes.
bool ReadSwitch(const char* value, bool* on, std::string* why);
// A whole decimal number from lo to hi, nothing else.
bool ReadNumber(const char* value, long lo, long hi, long* n, std::string* why);

template <auto Member>
bool Switch(auto& o, const char* value, std::string* why) {
  bool on = false;
  if (!ReadSwitch(value, &on, why)) return false;
  o.*Member = on;
  return true;
}

template <auto Member>
bool Text(auto& o, const char* value, std::string* why) {
  if (!value || !*value) {
    *why = "needs a value";
    return false;
  }
  o.*Member = value;
  return true;
}

template <auto Member, long Lo, long Hi>
bool Number(auto& o, const char* value, std::string* why) {
  long n = 0;
  if (!ReadNumber(value, Lo, Hi, &n, why)) return false;
  o.*Member = static_cast<int>(n);
  return true;
}

template <class T>
std::vector<OptionSpec> SpecsOf(std::span<const Option<T>> table) {
  std::vector<OptionSpec> specs;
  for (const Option<T>& o : table) specs.push_back(o.spec);
  return specs;
}

// "option '--scale' takes ..., not '20'" and the like, the value printable.
std::string OptionValueError(const OptionSpec& spec, const std::string& value,
                             const std::string& why);

// Stores the command line's options in order; false with `error` at the
// first bad value. `origins`, when given, learns each option set.
template <class T>
bool ApplyArgs(const ParsedArgs& args, std::span<const Option<T>> table, T& o, std::string* error,
               SettingOrigins* origins = nullptr) {
  for (const OptionHit& h : args.options) {
    std::string why;
    if (table[h.spec].spec.use == OptionUse::Refused) {
      *error = std::string("option '--") + table[h.spec].spec.name + "' " + table[h.spec].spec.help;
      return false;
    }
    if (!table[h.spec].Store(o, h.has_value ? h.value.c_str() : nullptr, &why)) {
      *error = OptionValueError(table[h.spec].spec, h.value, why);
      return false;
    }
    if (origins) origins->Note(table[h.spec].spec.name, "", 0);
  }
  return true;
}

// "FILE:LINE: unknown key 'x'" and the like, its outside text printable.
std::string ConfigError(const std::string& path, const ConfigEntry& e, const std::string& what);

// Stores a file's entries; false with a one-line `error` naming the file and
// the line at the first unknown key or bad value. `origins`, when given,
// learns the line of each key set.
template <class T>
bool ApplyConfig(const std::string& path, const std::vector<ConfigEntry>& entries,
                 std::span<const Option<T>> table, T& o, std::string* error,
                 SettingOrigins* origins = nullptr) {
  for (const ConfigEntry& e : entries) {
    const Option<T>* found = nullptr;
    for (const Option<T>& opt : table)
      if (opt.spec.use != OptionUse::CommandLine && e.key == opt.spec.name) found = &opt;
    if (!found) {
      *error = ConfigError(path, e, "unknown key '" + e.key + "'");
      return false;
    }
    if (found->spec.use == OptionUse::Refused) {
      *error = ConfigError(path, e, "'" + e.key + "' " + found->spec.help);
      return false;
    }
    std::string why;
    if (!found->Store(o, e.value.c_str(), &why)) {
      *error = ConfigError(
          path, e, "'" + e.key + "' " + why + (e.value.empty() ? "" : ", not '" + e.value + "'"));
      return false;
    }
    if (origins) origins->Note(e.key, path, e.line);
  }
  return true;
}
