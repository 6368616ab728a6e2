#include "fleet/options.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstdio>

#include "fleet/auth.h"
#include "platform/printable.h"
#include "platform/small_file.h"

namespace {

// A port number of 1..65535 (0 too when `zero_ok`).
bool ParsePort(std::string_view s, bool zero_ok, uint16_t* port) {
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

// Splits "host:port", "[v6]:port", "host" or "[v6]" into its parts.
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
bool IsIpv4(const std::string& s) {
  in_addr a{};
  return ::inet_pton(AF_INET, s.c_str(), &a) == 1;
}

// The secret of a file: its text without the line end(s) an editor adds.
std::string Secret(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// A message about option `name`, where it was set: "--name: ..." for the
// command line, "FILE:LINE: name: ..." for a configuration file. `message`
// starts with "--name" or names the options itself.
std::string About(const SettingOrigins& where, const char* name, const std::string& message) {
  const std::string from = where.Where({name});
  if (from.empty()) return message;
  const std::string dashed = std::string("--") + name;
  if (message.compare(0, dashed.size(), dashed) == 0)
    return from + name + message.substr(dashed.size());
  return from + message;
}

// The secret in the file that option `name` names, or false with `error`.
// The option's value is never shown: it may be the secret itself.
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

}  // namespace

bool ParseMqttUrl(std::string_view url, MqttTarget* out, std::string* error) {
  MqttTarget t;
  std::string_view rest;
  if (url.starts_with("mqtt://")) {
    rest = url.substr(7);
    t.port = 1883;
  } else if (url.starts_with("mqtts://")) {
    rest = url.substr(8);
    t.port = 8883;
    t.tls = true;
  } else {
    *error = "--mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
    return false;
  }
  if (rest.find('@') != std::string_view::npos) {
    *error = "--mqtt: no user or password in the address; use --mqtt-user and --mqtt-password-file";
    return false;
  }
  if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (rest.find_first_of("/?#") != std::string_view::npos) {
    *error = "--mqtt: the address has no path";
    return false;
  }
  std::string_view host, port;
  bool bracketed = false;
  if (!SplitHostPort(rest, &host, &port, &bracketed) || host.empty()) {
    *error = "--mqtt: no broker host in " + std::string(url);
    return false;
  }
  t.host = std::string(host);
  if (bracketed && !IsIpv6(t.host)) {
    *error = "--mqtt: not an IPv6 address: " + t.host;
    return false;
  }
  if (!port.empty() && !ParsePort(port, false, &t.port)) {
    *error = "--mqtt: the port is a number from 1 to 65535";
    return false;
  }
  *out = t;
  return true;
}

bool ParseHttpAddr(std::string_view text, HttpTarget* out, std::string* error) {
  HttpTarget t;
  std::string_view host, port;
  bool bracketed = false;
  const bool port_only = !text.empty() && text.find_first_not_of("0123456789") == text.npos;
  if (port_only) {
    host = "127.0.0.1";
    port = text;
  } else if (!SplitHostPort(text, &host, &port, &bracketed) || port.empty()) {
    *error = "--http takes PORT or ADDR:PORT (e.g. 127.0.0.1:8094, [::1]:8094)";
    return false;
  }
  if (!ParsePort(port, true, &t.port)) {
    *error = "--http: the port is a number from 0 to 65535";
    return false;
  }
  t.addr = host == "localhost" ? "127.0.0.1" : std::string(host);
  if (bracketed ? !IsIpv6(t.addr) : !IsIpv4(t.addr)) {
    *error = "--http: not a numeric address: " + t.addr;
    return false;
  }
  t.ipv6 = bracketed;
  if (t.ipv6) {
    in6_addr a{};
    ::inet_pton(AF_INET6, t.addr.c_str(), &a);
    t.loopback = IN6_IS_ADDR_LOOPBACK(&a);
  } else {
    t.loopback = t.addr == "127.0.0.1";
  }
  *out = t;
  return true;
}

bool ValidMqttText(std::string_view s) {
  if (s.size() > 65535) return false;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80             ? 1
                  : (b & 0xE0) == 0xC0 ? 2
                  : (b & 0xF0) == 0xE0 ? 3
                  : (b & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (n == 0 || i + n > s.size()) return false;
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // The controls and the non-characters, which the MQTT library refuses.
    if (cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F) || (cp & 0xFFFE) == 0xFFFE ||
        (cp >= 0xFDD0 && cp <= 0xFDEF))
      return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

bool ValidPrefix(std::string_view p) {
  return !p.empty() && p.find_first_of("+#") == p.npos && p.front() != '/' && p.back() != '/' &&
         p.size() + sizeof "/events" <= 65535 && ValidMqttText(p);
}

std::string HostLevel(std::string_view hostname) {
  std::string s;
  for (char c : hostname) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    s += ok ? c : '_';
  }
  return s.empty() ? "terminal" : s;
}

bool ResolveFleet(const FleetOptions& o, std::string_view hostname, FleetConfig* out,
                  std::string* error, const SettingOrigins& where,
                  std::vector<std::string>* warnings) {
  FleetConfig c;
  const bool any_mqtt = !o.mqtt_user.empty() || !o.mqtt_password_file.empty() ||
                        !o.mqtt_ca.empty() || !o.mqtt_cert.empty() || !o.mqtt_key.empty() ||
                        !o.mqtt_prefix.empty() || !o.mqtt_client_id.empty();
  if (any_mqtt && o.mqtt.empty()) {
    *error = where.Where({"mqtt-user", "mqtt-password-file", "mqtt-ca", "mqtt-cert", "mqtt-key",
                          "mqtt-prefix", "mqtt-client-id"}) +
             "the --mqtt-* settings need --mqtt URL";
    return false;
  }
  if (!o.http_token_file.empty() && o.http.empty()) {
    *error = About(where, "http-token-file", "--http-token-file needs --http ADDR:PORT");
    return false;
  }
  const std::string host = HostLevel(hostname);
  if (!o.mqtt.empty()) {
    c.mqtt_on = true;
    if (!ParseMqttUrl(o.mqtt, &c.broker, error)) {
      *error = About(where, "mqtt", Printable(*error));
      return false;
    }
#ifdef _WIN32
    // OpenSSL reads CAs from files and folders; Windows keeps its own in a
    // store OpenSSL does not read, so the broker's CA is named.
    if (c.broker.tls && o.mqtt_ca.empty()) {
      *error = About(where, "mqtt",
                     "--mqtt: mqtts:// on Windows needs --mqtt-ca FILE, the CA that signed the "
                     "broker");
      return false;
    }
#endif
    if (!o.mqtt_password_file.empty() && o.mqtt_user.empty()) {
      *error = About(where, "mqtt-password-file", "--mqtt-password-file needs --mqtt-user");
      return false;
    }
    if (!ValidMqttText(o.mqtt_user)) {
      *error = About(where, "mqtt-user",
                     "--mqtt-user: not a user name MQTT can carry (no control characters, UTF-8)");
      return false;
    }
    c.user = o.mqtt_user;
    if (!o.mqtt_password_file.empty() &&
        !ReadSecret(where, "mqtt-password-file", o.mqtt_password_file, &c.password, error,
                    warnings))
      return false;
    if (!c.broker.tls && (!o.mqtt_ca.empty() || !o.mqtt_cert.empty() || !o.mqtt_key.empty())) {
      *error = where.Where({"mqtt-ca", "mqtt-cert", "mqtt-key"}) +
               "--mqtt-ca, --mqtt-cert and --mqtt-key need an mqtts:// broker";
      return false;
    }
    if (o.mqtt_cert.empty() != o.mqtt_key.empty()) {
      *error = where.Where({"mqtt-cert", "mqtt-key"}) + "--mqtt-cert and --mqtt-key go together";
      return false;
    }
    // Checked as files here (the TLS library reads them later), so that a
    // FIFO or a device never holds up the start.
    const struct {
      const char* name;
      const std::string& path;
    } tls_files[] = {{"mqtt-ca", o.mqtt_ca}, {"mqtt-cert", o.mqtt_cert}, {"mqtt-key", o.mqtt_key}};
    for (const auto& f : tls_files) {
      std::string why;
      if (!f.path.empty() && !CheckRegularFile(f.path, &why)) {
        *error =
            About(where, f.name,
                  std::string("--") + f.name + ": cannot read " + Printable(f.path) + ": " + why);
        return false;
      }
    }
    c.ca_file = o.mqtt_ca;
    c.cert_file = o.mqtt_cert;
    c.key_file = o.mqtt_key;
    c.prefix = o.mqtt_prefix.empty() ? "r94/" + host : o.mqtt_prefix;
    if (!ValidPrefix(c.prefix)) {
      *error = About(where, "mqtt-prefix",
                     "--mqtt-prefix: a topic in UTF-8 without + or #, control characters or a / "
                     "at either end");
      return false;
    }
    c.client_id = o.mqtt_client_id.empty() ? "r94panel-" + host : o.mqtt_client_id;
    if (!ValidMqttText(c.client_id)) {
      *error = About(where, "mqtt-client-id",
                     "--mqtt-client-id: an id in UTF-8 without control characters");
      return false;
    }
  }
  if (!o.http.empty()) {
    c.http_on = true;
    if (!ParseHttpAddr(o.http, &c.http, error)) {
      *error = About(where, "http", Printable(*error));
      return false;
    }
    if (!o.http_token_file.empty()) {
      if (!ReadSecret(where, "http-token-file", o.http_token_file, &c.token, error, warnings))
        return false;
      if (!ValidToken(c.token)) {
        *error = About(where, "http-token-file",
                       "--http-token-file: the token is 16 to 256 of A-Z a-z 0-9 - . _ ~");
        return false;
      }
    }
    if (!c.http.loopback && c.token.empty()) {
      *error =
          About(where, "http",
                "--http on " + c.http.addr + " (not 127.0.0.1 or ::1) needs --http-token-file");
      return false;
    }
  }
  *out = c;
  return true;
}

bool FleetBuilt() { return true; }
