// The settings of network publishing as the command line (or a
// configuration key of the same name) gives them, kept by option name until
// each publisher checks its own, and the checks the publishers share.
// Secrets only ever come from files: a password or a token is read from the
// file an option names, never taken from an argument.
#pragma once
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.h"

// As given, by option name; a name not there is not set.
struct FleetOptions {
  std::map<std::string, std::string, std::less<>> values;

  // The value of `name`, empty when not set.
  const std::string& Get(std::string_view name) const {
    static const std::string none;
    const auto it = values.find(name);
    return it == values.end() ? none : it->second;
  }
  void Set(std::string_view name, std::string value) {
    values.insert_or_assign(std::string(name), std::move(value));
  }
};

// The option rows of every publisher built in, in the publishers' order
// (--help, the command line and the configuration keys); none in a build
// without network publishing.
std::span<const OptionSpec> FleetOptionRows();

// Stores the value of one of those rows as given: any text but none (the
// publisher checks it when it is configured).
inline bool StoreFleetOption(FleetOptions& o, std::string_view name, const char* value,
                             std::string* why) {
  if (!value || !*value) {
    *why = "needs a value";
    return false;
  }
  o.Set(name, value);
  return true;
}

// What a publisher's checks are told besides the values: the host name
// (default names), where each value was set (messages name the file and
// line), and where warnings go (may be null).
struct FleetContext {
  std::string_view hostname;
  const SettingOrigins& where;
  std::vector<std::string>* warnings = nullptr;
};

// An address to listen on.
struct ListenTarget {
  std::string addr;   // numeric IPv4 or IPv6, no brackets
  uint16_t port = 0;  // 0: any free port (the one taken is printed)
  bool ipv6 = false;
  bool loopback = false;  // exactly 127.0.0.1 or ::1
};

// PORT or ADDR:PORT with a numeric IPv4 address, [IPv6] or "localhost";
// PORT alone is on 127.0.0.1. `option` names the option in the messages
// ("http": "--http takes ..."), `example_port` is the port of their example.
bool ParseListenAddr(std::string_view text, const char* option, const char* example_port,
                     ListenTarget* out, std::string* error);

// A port number of 1..65535 (0 too when `zero_ok`).
bool ParsePort(std::string_view s, bool zero_ok, uint16_t* port);
// Splits "host:port", "[v6]:port", "host" or "[v6]" into its parts.
bool SplitHostPort(std::string_view s, std::string_view* host, std::string_view* port,
                   bool* bracketed);
bool IsIpv6(const std::string& s);

// A message about option `name`, where it was set: "--name: ..." for the
// command line, "FILE:LINE: name: ..." for a configuration file. `message`
// starts with "--name" or names the options itself.
std::string About(const SettingOrigins& where, const char* name, const std::string& message);

// The most a password or token file may hold.
constexpr size_t kSecretFileLimit = 4096;

// The secret in the file that option `name` names (its text without the
// line ends an editor adds), or false with `error`. The messages never hold
// the option's value (a password typed where its file's name belongs stays
// unshown); a file others may read is taken, with a line in `warnings`.
bool ReadSecret(const SettingOrigins& where, const char* name, const std::string& path,
                std::string* secret, std::string* error, std::vector<std::string>* warnings);
