// The --mqtt* rows and their checks, and the MQTT publisher's entry in the
// table (the publishing itself is mqtt.cpp).
#include "fleet/mqtt_options.h"

#include "fleet/mqtt.h"
#include "fleet/publisher.h"
#include "platform/printable.h"
#include "platform/small_file.h"

namespace {

#ifdef _WIN32
constexpr char kMqttCaHelp[] = "CA certificates for mqtts (needed on Windows)";
#else
constexpr char kMqttCaHelp[] = "CA certificates for mqtts (default: system's)";
#endif

constexpr OptionSpec kRows[] = {
    {"mqtt", 0, "URL", "publish to mqtt[s]://HOST[:PORT]"},
    {"mqtt-user", 0, "NAME", "user name at the broker"},
    {"mqtt-password-file", 0, "FILE", "the password, read from FILE"},
    {"mqtt-password", 0, "PASSWORD",
     "is not taken: every user can read a command line; use --mqtt-password-file",
     OptionUse::Refused},
    {"mqtt-ca", 0, "FILE", kMqttCaHelp},
    {"mqtt-cert", 0, "FILE", "client certificate, with --mqtt-key FILE"},
    {"mqtt-key", 0, "FILE", "the client certificate's key"},
    {"mqtt-prefix", 0, "TOPIC", "topic prefix (default r94/<hostname>)"},
    {"mqtt-client-id", 0, "ID", "client id (default r94panel-<hostname>)"},
};

// Configure fills this and Start reads it, so Start may only follow a Configure that set `on`. A
// failed check leaves it as it was.
MqttConfig resolved;

bool Configure(const FleetOptions& o, const FleetContext& ctx, bool* on, std::string* error) {
  return ResolveMqtt(o, ctx, &resolved, on, error);
}

bool Start(Board* board) { return MqttStart(resolved, board); }

}  // namespace

// A const at namespace scope is private to its file by default; `extern` lets other files refer to
// it.
extern const Publisher kMqttPublisher = {"mqtt", kRows, Configure, Start, MqttWake, MqttStop};

bool ParseMqttUrl(std::string_view url, MqttTarget* out, std::string* error) {
  // Built in a local and copied to `*out` at the end, so a refused address leaves the caller's
  // target untouched.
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
  // The split itself fails on "host:" and on an IPv6 address without brackets; ":1883" splits well
  // but leaves the host empty.
  if (!SplitHostPort(rest, &host, &port, &bracketed) || host.empty()) {
    *error = "--mqtt: no broker host in " + std::string(url);
    return false;
  }
  t.host = std::string(host);
  // Only a bracketed host is checked as an address; any other is passed on as the name it was
  // given as.
  if (bracketed && !IsIpv6(t.host)) {
    *error = "--mqtt: not an IPv6 address: " + t.host;
    return false;
  }
  // Without a port the scheme's own, set above, stays.
  if (!port.empty() && !ParsePort(port, false, &t.port)) {
    *error = "--mqtt: the port is a number from 1 to 65535";
    return false;
  }
  *out = t;
  return true;
}

bool ValidMqttText(std::string_view s) {
  if (s.size() > 65535) return false;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length of the sequence: 0xC3 means 2, 0xE2 means 3. A stray
    // continuation byte (0x80 to 0xBF) or 0xF8 and above gives 0.
    const int n = b < 0x80             ? 1
                  : (b & 0xE0) == 0xC0 ? 2
                  : (b & 0xF0) == 0xE0 ? 3
                  : (b & 0xF8) == 0xF0 ? 4
                                       : 0;
    if (n == 0 || i + n > s.size()) return false;
    // The shift leaves the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. C3 A9 starts with 3 and becomes 3 << 6 | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? b : b & (0x7F >> n);
    for (int k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = cp << 6 | (c & 0x3F);
    }
    // The least code point that needs n bytes. C0 AF decodes to 0x2F, which is below 0x80 and so
    // an overlong form of '/'; it is refused.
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
  // The empty test comes first because front() and back() need a character. The sizeof counts the
  // closing NUL too, so 8 bytes stay free for a suffix and a prefix may have 65527.
  return !p.empty() && p.find_first_of("+#") == p.npos && p.front() != '/' && p.back() != '/' &&
         p.size() + sizeof "/events" <= 65535 && ValidMqttText(p);
}

std::string HostLevel(std::string_view hostname) {
  std::string s;
  for (char c : hostname) {
    // Works on bytes, so a two-byte UTF-8 letter becomes two underscores. The result is plain
    // ASCII whatever the locale.
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.';
    s += ok ? c : '_';
  }
  return s.empty() ? "terminal" : s;
}

bool ResolveMqtt(const FleetOptions& o, const FleetContext& ctx, MqttConfig* out, bool* on,
                 std::string* error) {
  const SettingOrigins& where = ctx.where;
  MqttConfig c;
  *on = false;
  const std::string& url = o.Get("mqtt");
  bool any_mqtt = false;
  // A row added to kRows is covered by this loop at once, but the list of names for the message
  // below is kept by hand.
  for (const OptionSpec& row : kRows)
    any_mqtt |= std::string_view(row.name) != "mqtt" && !o.Get(row.name).empty();
  if (any_mqtt && url.empty()) {
    *error = where.Where({"mqtt-user", "mqtt-password-file", "mqtt-ca", "mqtt-cert", "mqtt-key",
                          "mqtt-prefix", "mqtt-client-id"}) +
             "the --mqtt-* settings need --mqtt URL";
    return false;
  }
  // Not being set is no error: the result is true with `on` still false.
  if (url.empty()) return true;
  const std::string& user = o.Get("mqtt-user");
  const std::string& password_file = o.Get("mqtt-password-file");
  const std::string& ca = o.Get("mqtt-ca");
  const std::string& cert = o.Get("mqtt-cert");
  const std::string& key = o.Get("mqtt-key");
  if (!ParseMqttUrl(url, &c.broker, error)) {
    *error = About(where, "mqtt", Printable(*error));
    return false;
  }
#ifdef _WIN32
  // OpenSSL reads CAs from files and folders; Windows keeps its own in a
  // store OpenSSL does not read, so the broker's CA is named.
  if (c.broker.tls && ca.empty()) {
    *error = About(where, "mqtt",
                   "--mqtt: mqtts:// on Windows needs --mqtt-ca FILE, the CA that signed the "
                   "broker");
    return false;
  }
#endif
  if (!password_file.empty() && user.empty()) {
    *error = About(where, "mqtt-password-file", "--mqtt-password-file needs --mqtt-user");
    return false;
  }
  // An empty name passes, so this also lets through a broker used without a login.
  if (!ValidMqttText(user)) {
    *error = About(where, "mqtt-user",
                   "--mqtt-user: not a user name MQTT can carry (no control characters, UTF-8)");
    return false;
  }
  c.user = user;
  if (!password_file.empty() &&
      !ReadSecret(where, "mqtt-password-file", password_file, &c.password, error, ctx.warnings))
    return false;
  if (!c.broker.tls && (!ca.empty() || !cert.empty() || !key.empty())) {
    *error = where.Where({"mqtt-ca", "mqtt-cert", "mqtt-key"}) +
             "--mqtt-ca, --mqtt-cert and --mqtt-key need an mqtts:// broker";
    return false;
  }
  // The two tests differ when exactly one of the files is given; both or neither is fine.
  if (cert.empty() != key.empty()) {
    *error = where.Where({"mqtt-cert", "mqtt-key"}) + "--mqtt-cert and --mqtt-key go together";
    return false;
  }
  // Checked as files here (the TLS library reads them later), so that a
  // FIFO or a device never holds up the start.
  const struct {
    const char* name;
    // Refers to the strings inside `o`, which outlive this table.
    const std::string& path;
  } tls_files[] = {{"mqtt-ca", ca}, {"mqtt-cert", cert}, {"mqtt-key", key}};
  for (const auto& f : tls_files) {
    std::string why;
    if (!f.path.empty() && !CheckRegularFile(f.path, &why)) {
      *error =
          About(where, f.name,
                std::string("--") + f.name + ": cannot read " + Printable(f.path) + ": " + why);
      return false;
    }
  }
  c.ca_file = ca;
  c.cert_file = cert;
  c.key_file = key;
  // Serves both defaults: host name "shop 5" gives the prefix r94/shop_5 and the client id
  // r94panel-shop_5.
  const std::string host = HostLevel(ctx.hostname);
  const std::string& prefix = o.Get("mqtt-prefix");
  c.prefix = prefix.empty() ? "r94/" + host : prefix;
  // The default is checked as well, though only its length could fail: HostLevel leaves no slash,
  // wildcard or control character.
  if (!ValidPrefix(c.prefix)) {
    *error = About(where, "mqtt-prefix",
                   "--mqtt-prefix: a topic in UTF-8 without + or #, control characters or a / "
                   "at either end");
    return false;
  }
  const std::string& client_id = o.Get("mqtt-client-id");
  c.client_id = client_id.empty() ? "r94panel-" + host : client_id;
  if (!ValidMqttText(c.client_id)) {
    *error = About(where, "mqtt-client-id",
                   "--mqtt-client-id: an id in UTF-8 without control characters");
    return false;
  }
  *out = c;
  *on = true;
  return true;
}
