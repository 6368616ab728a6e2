// The settings of network publishing as the command line (or a
// configuration key of the same name) gives them, and their checked form.
// Secrets only ever come from files: the password and the token are read
// from the files the options name, never taken from an argument.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/options.h"

// As given; empty = not set.
struct FleetOptions {
  std::string mqtt;                // --mqtt mqtt://host[:port] or mqtts://host[:port]
  std::string mqtt_user;           // --mqtt-user NAME
  std::string mqtt_password_file;  // --mqtt-password-file FILE
  std::string mqtt_ca;             // --mqtt-ca FILE (mqtts; else the system's CAs)
  std::string mqtt_cert;           // --mqtt-cert FILE (client certificate, with --mqtt-key)
  std::string mqtt_key;            // --mqtt-key FILE
  std::string mqtt_prefix;         // --mqtt-prefix TOPIC (default r94/<hostname>)
  std::string mqtt_client_id;      // --mqtt-client-id ID (default r94panel-<hostname>)
  std::string http;                // --http [ADDR:]PORT
  std::string http_token_file;     // --http-token-file FILE
};

struct MqttTarget {
  std::string host;
  uint16_t port = 0;
  bool tls = false;
};

struct HttpTarget {
  std::string addr;   // numeric IPv4 or IPv6, no brackets
  uint16_t port = 0;  // 0: any free port (the one taken is printed)
  bool ipv6 = false;
  bool loopback = false;  // exactly 127.0.0.1 or ::1: the only binds without a token
};

// Everything checked and read: what the publishers run with.
struct FleetConfig {
  bool mqtt_on = false;
  MqttTarget broker;
  std::string user, password;
  std::string ca_file, cert_file, key_file;
  std::string prefix, client_id;
  bool http_on = false;
  HttpTarget http;
  std::string token;  // empty: no token asked for (loopback only)
  // Given by the terminal, not by an option: its device's name (/link) and
  // its alarm journal's file (/journal; empty when none is kept).
  std::string device, journal;
};

// mqtt://host[:port] (1883) or mqtts://host[:port] (8883); host may be
// [IPv6]. No user, password or path in the address.
bool ParseMqttUrl(std::string_view url, MqttTarget* out, std::string* error);
// PORT or ADDR:PORT with a numeric IPv4 address, [IPv6] or "localhost";
// PORT alone binds 127.0.0.1.
bool ParseHttpAddr(std::string_view text, HttpTarget* out, std::string* error);
// A topic prefix may not be empty, hold the wildcards + and #, start or end
// with '/' or hold a NUL.
bool ValidPrefix(std::string_view prefix);
// The host name as a topic level and client id part: anything but letters,
// digits, '-', '_' and '.' becomes '_'; empty becomes "terminal".
std::string HostLevel(std::string_view hostname);

// The most a password or token file may hold.
constexpr size_t kSecretFileLimit = 4096;

// Checks the options together and reads the secret files; false with the
// reason in `error`. `hostname` gives the default prefix and client id. A
// value that came from a configuration file (`where`) is reported by its
// file and line. The messages never hold the value of a secret file option
// (a password typed where its file's name belongs stays unshown), and a
// secret file others may read is taken, with a line in `warnings`.
bool ResolveFleet(const FleetOptions& o, std::string_view hostname, FleetConfig* out,
                  std::string* error, const SettingOrigins& where = {},
                  std::vector<std::string>* warnings = nullptr);
