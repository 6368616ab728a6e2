// The settings of publishing to an MQTT broker (--mqtt*), as given and in
// their checked form, and the broker's address.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "fleet/options.h"

struct MqttTarget {
  std::string host;
  uint16_t port = 0;
  bool tls = false;
};

// Everything checked and read: what the MQTT thread runs with.
struct MqttConfig {
  MqttTarget broker;
  std::string user, password;
  std::string ca_file, cert_file, key_file;
  std::string prefix, client_id;
};

// mqtt://host[:port] (1883) or mqtts://host[:port] (8883); host may be
// [IPv6]. No user, password or path in the address.
bool ParseMqttUrl(std::string_view url, MqttTarget* out, std::string* error);
// A topic prefix may not be empty, hold the wildcards + and #, start or end
// with '/' or hold a NUL.
bool ValidPrefix(std::string_view prefix);
// Text that an MQTT packet can carry and the broker takes: UTF-8 without
// control characters or non-characters, at most 65535 bytes.
bool ValidMqttText(std::string_view text);
// The host name as a topic level and client id part: anything but letters,
// digits, '-', '_' and '.' becomes '_'; empty becomes "terminal".
std::string HostLevel(std::string_view hostname);

// Checks the --mqtt* settings together and reads the password file; `on`
// says whether --mqtt is set. False with the reason in `error`.
bool ResolveMqtt(const FleetOptions& o, const FleetContext& ctx, MqttConfig* out, bool* on,
                 std::string* error);
