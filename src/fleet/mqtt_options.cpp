// The --mqtt* rows and their checks, and the MQTT publisher's entry in the
// table (the publishing itself is mqtt.cpp).
#include "fleet/mqtt_options.h"

#include "fleet/mqtt.h"
#include "fleet/publisher.h"
#include "platform/printable.h"
#include "platform/small_file.h"

namespace {

constexpr OptionSpec kRows[] = {
    {"mqtt", 0, "URL", "publish to mqtt[s]://HOST[:PORT]"},
    {"mqtt-user", 0, "NAME", "user name at the broker"},
    {"mqtt-password-file", 0, "FILE", "the password, read from FILE"},
    {"mqtt-password", 0, "PASSWORD",
     "is not taken: every user can read a command line; use --mqtt-password-file",
     OptionUse::Refused},
    {"mqtt-ca", 0, "FILE", "CA certificates for mqtts (default: system's)"},
    {"mqtt-cert", 0, "FILE", "client certificate, with --mqtt-key FILE"},
    {"mqtt-key", 0, "FILE", "the client certificate's key"},
    {"mqtt-prefix", 0, "TOPIC", "topic prefix (default r94/<hostname>)"},
    {"mqtt-client-id", 0, "ID", "client id (default r94panel-<hostname>)"},
};

MqttConfig resolved;

bool Configure(const FleetOptions& o, const FleetContext& ctx, bool* on, std::string* error) {
  return ResolveMqtt(o, ctx, &resolved, on, error);
}

bool Start(Board* board) { return MqttStart(resolved, board); }

}  // namespace

extern const Publisher kMqttPublisher = {"mqtt", kRows, Configure, Start, MqttWake, MqttStop};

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

bool ValidPrefix(std::string_view p) {
  return !p.empty() && p.find_first_of(std::string_view("+#\0", 3)) == p.npos && p.front() != '/' &&
         p.back() != '/';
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

bool ResolveMqtt(const FleetOptions& o, const FleetContext& ctx, MqttConfig* out, bool* on,
                 std::string* error) {
  const SettingOrigins& where = ctx.where;
  MqttConfig c;
  *on = false;
  const std::string& url = o.Get("mqtt");
  bool any_mqtt = false;
  for (const OptionSpec& row : kRows)
    any_mqtt |= std::string_view(row.name) != "mqtt" && !o.Get(row.name).empty();
  if (any_mqtt && url.empty()) {
    *error = where.Where({"mqtt-user", "mqtt-password-file", "mqtt-ca", "mqtt-cert", "mqtt-key",
                          "mqtt-prefix", "mqtt-client-id"}) +
             "the --mqtt-* settings need --mqtt URL";
    return false;
  }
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
  if (!password_file.empty() && user.empty()) {
    *error = About(where, "mqtt-password-file", "--mqtt-password-file needs --mqtt-user");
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
  if (cert.empty() != key.empty()) {
    *error = where.Where({"mqtt-cert", "mqtt-key"}) + "--mqtt-cert and --mqtt-key go together";
    return false;
  }
  // Checked as files here (the TLS library reads them later), so that a
  // FIFO or a device never holds up the start.
  const struct {
    const char* name;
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
  const std::string host = HostLevel(ctx.hostname);
  const std::string& prefix = o.Get("mqtt-prefix");
  c.prefix = prefix.empty() ? "r94/" + host : prefix;
  if (!ValidPrefix(c.prefix)) {
    *error = About(where, "mqtt-prefix",
                   "--mqtt-prefix: a topic without + or # that neither starts nor ends with /");
    return false;
  }
  const std::string& client_id = o.Get("mqtt-client-id");
  c.client_id = client_id.empty() ? "r94panel-" + host : client_id;
  *out = c;
  *on = true;
  return true;
}
