/*
 * Splits and checks the ports and addresses given as options, reads secrets from files and words
 * the messages about them. ParseListenAddr goes through SplitHostPort, ParsePort and a numeric
 * address check in that order, and fills its target only when all have passed. ReadSecret and its
 * callers send their errors through About, which puts the place of the setting in front.
 */
#include "fleet/options.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include "platform/small_file.h"

namespace {

bool IsIpv4(const std::string& s) {
  in_addr a{};
  return ::inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// The secret of a file: its text without the line end(s) an editor adds.
std::string Secret(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

}  // namespace

bool ParsePort(std::string_view s, bool zero_ok, uint16_t* port) {
  // Five digits keep `v` at 99999 or less, so it cannot overflow before the range test. "00080" is
  // taken as 80; a sixth digit is refused.
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 65535 || (v == 0 && !zero_ok)) return false;
  *port = static_cast<uint16_t>(v);
  return true;
}

// The parts are views into `s` and live only as long as its text.
bool SplitHostPort(std::string_view s, std::string_view* host, std::string_view* port,
                   bool* bracketed) {
  *port = {};
  *bracketed = false;
  if (!s.empty() && s.front() == '[') {
    const size_t close = s.find(']');
    if (close == std::string_view::npos) return false;
    *host = s.substr(1, close - 1);
    *bracketed = true;
    const std::string_view rest = s.substr(close + 1);
    // No port at all is fine and leaves `port` empty, but a colon with nothing after it, as in
    // "[::1]:", is refused.
    if (rest.empty()) return true;
    if (rest.front() != ':') return false;
    *port = rest.substr(1);
    return !port->empty();
  }
  const size_t colon = s.rfind(':');
  if (colon == std::string_view::npos) {
    *host = s;
    return true;
  }
  if (s.find(':') != colon) return false;  // a bare IPv6 address needs brackets
  *host = s.substr(0, colon);
  *port = s.substr(colon + 1);
  return !port->empty();
}

bool IsIpv6(const std::string& s) {
  in6_addr a{};
  return ::inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

std::string About(const SettingOrigins& where, const char* name, const std::string& message) {
  const std::string from = where.Where({name});
  if (from.empty()) return message;
  const std::string dashed = std::string("--") + name;
  // After a place in a file the name stands without its dashes, as it is written there.
  if (message.compare(0, dashed.size(), dashed) == 0)
    return from + name + message.substr(dashed.size());
  return from + message;
}

bool ReadSecret(const SettingOrigins& where, const char* name, const std::string& path,
                std::string* secret, std::string* error, std::vector<std::string>* warnings) {
  SmallFile f;
  std::string why;
  if (ReadSmallFile(path, kSecretFileLimit, &f, &why) != SmallRead::Ok) {
    *error =
        About(where, name, std::string("--") + name + ": cannot read the file it names: " + why);
    return false;
  }
  *secret = Secret(f.text);
  // A file that holds only line ends counts as empty too, since Secret strips them first.
  if (secret->empty()) {
    *error = About(where, name, std::string("--") + name + ": the file it names is empty");
    return false;
  }
  if (f.open_to_others && warnings)
    warnings->push_back(About(where, name,
                              std::string("--") + name +
                                  ": others may read the file it names; make it the owner's "
                                  "alone (chmod 600)"));
  return true;
}

bool ParseListenAddr(std::string_view text, const char* option, const char* example_port,
                     ListenTarget* out, std::string* error) {
  ListenTarget t;
  std::string_view host, port;
  bool bracketed = false;
  const std::string dashed = std::string("--") + option;
  // Without this case SplitHostPort would take "8080" for a host that has no port.
  const bool port_only = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  if (port_only) {
    host = "127.0.0.1";
    port = text;
  } else if (!SplitHostPort(text, &host, &port, &bracketed) || port.empty()) {
    *error = dashed + " takes PORT or ADDR:PORT (e.g. 127.0.0.1:" + example_port +
             ", [::1]:" + example_port + ")";
    return false;
  }
  if (!ParsePort(port, true, &t.port)) {
    *error = dashed + ": the port is a number from 0 to 65535";
    return false;
  }
  t.addr = host == "localhost" ? "127.0.0.1" : std::string(host);
  if (bracketed ? !IsIpv6(t.addr) : !IsIpv4(t.addr)) {
    *error = dashed + ": not a numeric address: " + t.addr;
    return false;
  }
  t.ipv6 = bracketed;
  if (t.ipv6) {
    in6_addr a{};
    ::inet_pton(AF_INET6, t.addr.c_str(), &a);
    // Tested in binary form, because ::1 can also be written 0:0:0:0:0:0:0:1.
    t.loopback = IN6_IS_ADDR_LOOPBACK(&a);
  } else {
    t.loopback = t.addr == "127.0.0.1";
  }
  *out = t;
  return true;
}
