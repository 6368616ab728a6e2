// The settings of network publishing: broker and bind addresses, the checks
// that hold the options together, the secret files, the command line, the
// view's token check and host check, and the pacing of the state.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "fleet/auth.h"
#include "fleet/http.h"
#include "fleet/http_options.h"
#include "fleet/mqtt.h"
#include "fleet/mqtt_options.h"
#include "fleet/mtconnect.h"
#include "fleet/options.h"

namespace {

// Both publishers' checks, in the order the terminal makes them.
struct FleetConfig {
  MqttConfig mqtt;
  HttpConfig http;
  bool mqtt_on = false, http_on = false;
};
bool ResolveFleet(const FleetOptions& o, std::string_view hostname, FleetConfig* c,
                  std::string* error, const SettingOrigins& where = {},
                  std::vector<std::string>* warnings = nullptr) {
  const FleetContext ctx{hostname, where, warnings};
  return ResolveMqtt(o, ctx, &c->mqtt, &c->mqtt_on, error) &&
         ResolveHttp(o, ctx, &c->http, &c->http_on, error);
}

struct MqttCase {
  const char* url;
  bool ok;
  const char* host;
  uint16_t port;
  bool tls;
};

TEST(FleetOptions, BrokerAddress) {
  const MqttCase cases[] = {
      {"mqtt://broker.shop", true, "broker.shop", 1883, false},
      {"mqtt://10.0.0.5:1884", true, "10.0.0.5", 1884, false},
      {"mqtts://broker.shop", true, "broker.shop", 8883, true},
      {"mqtts://broker.shop:443/", true, "broker.shop", 443, true},
      {"mqtt://[fd00::1]:1883", true, "fd00::1", 1883, false},
      {"mqtt://[fd00::1]", true, "fd00::1", 1883, false},
      {"mqtt://fd00::1", false, "", 0, false},  // IPv6 only in brackets
      {"mqtt://[nonsense]", false, "", 0, false},
      {"mqtt://user:secret@broker", false, "", 0, false},
      {"mqtt://broker/topic", false, "", 0, false},
      {"mqtt://broker:0", false, "", 0, false},
      {"mqtt://broker:65536", false, "", 0, false},
      {"mqtt://broker:12x", false, "", 0, false},
      {"mqtt://broker:", false, "", 0, false},
      {"mqtt://", false, "", 0, false},
      {"tcp://broker", false, "", 0, false},
      {"broker:1883", false, "", 0, false},
  };
  for (const MqttCase& c : cases) {
    SCOPED_TRACE(c.url);
    MqttTarget t;
    std::string error;
    ASSERT_EQ(ParseMqttUrl(c.url, &t, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(t.host, c.host);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.tls, c.tls);
  }
}

TEST(FleetOptions, CredentialsInTheAddressPointToTheFileOption) {
  MqttTarget t;
  std::string error;
  ASSERT_FALSE(ParseMqttUrl("mqtt://operator:94@broker", &t, &error));
  EXPECT_NE(error.find("--mqtt-password-file"), std::string::npos) << error;
}

struct HttpCase {
  const char* text;
  bool ok;
  const char* addr;
  uint16_t port;
  bool ipv6, loopback;
};

TEST(FleetOptions, ViewAddress) {
  const HttpCase cases[] = {
      {"8094", true, "127.0.0.1", 8094, false, true},
      {"127.0.0.1:8094", true, "127.0.0.1", 8094, false, true},
      {"localhost:8094", true, "127.0.0.1", 8094, false, true},
      {"127.0.0.1:0", true, "127.0.0.1", 0, false, true},  // any free port
      {"[::1]:8094", true, "::1", 8094, true, true},
      {"0.0.0.0:8094", true, "0.0.0.0", 8094, false, false},
      {"127.0.0.2:8094", true, "127.0.0.2", 8094, false, false},  // only .1 goes without a token
      {"192.168.1.20:80", true, "192.168.1.20", 80, false, false},
      {"[::]:8094", true, "::", 8094, true, false},
      {"shop-pc:8094", false, "", 0, false, false},  // numeric only: no lookup at start
      {"127.0.0.1", false, "", 0, false, false},
      {"127.0.0.1:", false, "", 0, false, false},
      {"127.0.0.1:70000", false, "", 0, false, false},
      {"::1:8094", false, "", 0, false, false},
      {"[127.0.0.1]:8094", false, "", 0, false, false},
      {"", false, "", 0, false, false},
  };
  for (const HttpCase& c : cases) {
    SCOPED_TRACE(c.text);
    HttpTarget t;
    std::string error;
    ASSERT_EQ(ParseHttpAddr(c.text, &t, &error), c.ok) << error;
    if (!c.ok) continue;
    EXPECT_EQ(t.addr, c.addr);
    EXPECT_EQ(t.port, c.port);
    EXPECT_EQ(t.ipv6, c.ipv6);
    EXPECT_EQ(t.loopback, c.loopback);
  }
}

TEST(FleetOptions, TopicPrefixAndHostLevel) {
  EXPECT_TRUE(ValidPrefix("r94/grinder-3"));
  EXPECT_TRUE(ValidPrefix("plant/hall 2/r94"));
  EXPECT_TRUE(ValidPrefix("werk/schleifmaschine-\xc3\xa4"));
  // Besides the wildcards and the slashes at the ends, what the MQTT library
  // refuses to send: a control character, bytes that are not UTF-8, a
  // surrogate or overlong form, a non-character.
  for (const char* bad : {"", "/r94", "r94/", "r94/+", "r94/#", "a/#/b", "r94/\x1b[2J", "r94/a\tb",
                          "r94/\x7f", "r94/\xc2\x85", "r94/\xff", "r94/\xc3", "r94/\xed\xa0\x80",
                          "r94/\xc0\xaf", "r94/\xef\xbf\xbf"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ValidPrefix(bad));
  }
  EXPECT_FALSE(ValidPrefix(std::string_view("r94\0x", 5)));
  EXPECT_FALSE(ValidPrefix(std::string(65530, 'a')));
  EXPECT_EQ(HostLevel("grinder-3.shop"), "grinder-3.shop");
  EXPECT_EQ(HostLevel("a/b+c#d e"), "a_b_c_d_e");
  EXPECT_EQ(HostLevel(""), "terminal");
}

// Real files in a fresh folder, for the secrets.
class FleetFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/r94fleetXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string dir_;
};

struct ResolveCase {
  const char* name;
  std::function<void(FleetOptions&)> set;
  bool ok;
  const char* error_part;  // when not ok
};

TEST_F(FleetFiles, OptionsThatDoNotGoTogetherAreRefused) {
  const std::string pass = Write("pass", "s3cret\n");
  const std::string empty = Write("empty", "\n");
  const std::string token = Write("token", "0123456789abcdef0123\n");
  const std::string short_token = Write("short", "abc\n");
  const std::string spaced_token = Write("spaced", "0123456789 abcdef0123\n");
  const std::string ca = Write("ca.pem", "-----BEGIN CERTIFICATE-----\n");
  const std::string missing = dir_ + "/missing";
  const ResolveCase cases[] = {
      {"nothing set", [](FleetOptions&) {}, true, ""},
      {"broker alone", [](FleetOptions& o) { o.Set("mqtt", "mqtt://b"); }, true, ""},
      {"user without a broker", [](FleetOptions& o) { o.Set("mqtt-user", "op"); }, false,
       "--mqtt URL"},
      {"prefix without a broker", [](FleetOptions& o) { o.Set("mqtt-prefix", "x"); }, false,
       "--mqtt URL"},
      {"password without a user",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-password-file", pass);
       },
       false, "--mqtt-user"},
      {"password file missing",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-user", "op");
         o.Set("mqtt-password-file", missing);
       },
       false, "cannot read"},
      {"password file empty",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-user", "op");
         o.Set("mqtt-password-file", empty);
       },
       false, "empty"},
      {"CA on a plain broker",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-ca", ca);
       },
       false, "mqtts://"},
      {"CA missing",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtts://b");
         o.Set("mqtt-ca", missing);
       },
       false, "cannot read"},
      {"certificate without its key",
       [&](FleetOptions& o) {
         o.Set("mqtt", "mqtts://b");
         o.Set("mqtt-cert", ca);
       },
       false, "go together"},
      {"bad prefix",
       [](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-prefix", "r94/#");
       },
       false, "--mqtt-prefix"},
      {"prefix with a control character",
       [](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-prefix", "r94/\x01");
       },
       false, "--mqtt-prefix"},
      {"client id not UTF-8",
       [](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-client-id", "grinder-\xff");
       },
       false, "--mqtt-client-id"},
      {"user with a line end",
       [](FleetOptions& o) {
         o.Set("mqtt", "mqtt://b");
         o.Set("mqtt-user", "op\n");
       },
       false, "--mqtt-user"},
      {"token file without the view", [&](FleetOptions& o) { o.Set("http-token-file", token); },
       false, "--http"},
      {"open bind without a token", [](FleetOptions& o) { o.Set("http", "0.0.0.0:8094"); }, false,
       "--http-token-file"},
      {"127.0.0.2 without a token", [](FleetOptions& o) { o.Set("http", "127.0.0.2:8094"); }, false,
       "--http-token-file"},
      {"open bind with a token",
       [&](FleetOptions& o) {
         o.Set("http", "0.0.0.0:8094");
         o.Set("http-token-file", token);
       },
       true, ""},
      {"token too short",
       [&](FleetOptions& o) {
         o.Set("http", "8094");
         o.Set("http-token-file", short_token);
       },
       false, "16 to 256"},
      {"token with a blank",
       [&](FleetOptions& o) {
         o.Set("http", "8094");
         o.Set("http-token-file", spaced_token);
       },
       false, "16 to 256"},
  };
  for (const ResolveCase& c : cases) {
    SCOPED_TRACE(c.name);
    FleetOptions o;
    c.set(o);
    FleetConfig cfg;
    std::string error;
    ASSERT_EQ(ResolveFleet(o, "grinder-3", &cfg, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

TEST_F(FleetFiles, SecretsAreReadFromTheirFilesWithoutTheLineEnd) {
  FleetOptions o;
  o.Set("mqtt", "mqtts://broker.shop");
  o.Set("mqtt-user", "grinder");
  o.Set("mqtt-password-file", Write("pass", "pa ss\r\n"));
  o.Set("http", "[::]:8094");
  o.Set("http-token-file", Write("token", "AbCdEf0123456789-._~\n"));
  FleetConfig c;
  std::string error;
  ASSERT_TRUE(ResolveFleet(o, "grinder 3", &c, &error)) << error;
  EXPECT_EQ(c.mqtt.password, "pa ss");
  EXPECT_EQ(c.http.token, "AbCdEf0123456789-._~");
  EXPECT_EQ(c.mqtt.prefix, "r94/grinder_3");
  EXPECT_EQ(c.mqtt.client_id, "r94panel-grinder_3");
  EXPECT_TRUE(c.mqtt_on);
  EXPECT_TRUE(c.http_on);
}

// A secret file option's value is never shown: it may be the secret itself,
// typed where its file's name belongs. The message names the option and
// says why the file cannot be used.
TEST_F(FleetFiles, SecretFileOptionsNeverShowTheirValue) {
  const std::string large = Write("large", std::string(5000, 'x'));
  const std::string empty = Write("empty", "\r\n");
  const struct {
    const char* option;
    std::string value;
    const char* reason;
  } cases[] = {
      {"--mqtt-password-file", "hunter2-is-my-password", "No such file or directory"},
      {"--mqtt-password-file", "/dev/null", "not a regular file (a character device)"},
      {"--mqtt-password-file", dir_, "Is a directory"},
      {"--mqtt-password-file", large, "larger than 4 KiB"},
      {"--mqtt-password-file", empty, "the file it names is empty"},
      {"--http-token-file", "0123456789abcdef0123", "No such file or directory"},
      {"--http-token-file", "/dev/null", "not a regular file (a character device)"},
      {"--http-token-file", large, "larger than 4 KiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.option) + " " + c.value);
    FleetOptions o;
    if (std::string(c.option) == "--mqtt-password-file") {
      o.Set("mqtt", "mqtt://b");
      o.Set("mqtt-user", "op");
      o.Set("mqtt-password-file", c.value);
    } else {
      o.Set("http", "8094");
      o.Set("http-token-file", c.value);
    }
    FleetConfig cfg;
    std::string error;
    ASSERT_FALSE(ResolveFleet(o, "grinder-3", &cfg, &error));
    EXPECT_EQ(error.rfind(std::string(c.option) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(error.find(c.value), std::string::npos) << error;
  }
}

// A secret file others may read is taken, with one warning that names the
// option (not the file); the owner's alone is taken without a word.
TEST_F(FleetFiles, SecretFileOthersMayReadIsTakenWithAWarning) {
  const std::string pass = Write("pass", "s3cret\n");
  const std::string token = Write("token", "0123456789abcdef0123\n");
  const struct {
    mode_t mode;
    size_t warnings;
  } cases[] = {{0600, 0}, {0400, 0}, {0644, 2}, {0640, 2}, {0660, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(pass.c_str(), c.mode), 0);
    ASSERT_EQ(chmod(token.c_str(), c.mode), 0);
    FleetOptions o;
    o.Set("mqtt", "mqtt://b");
    o.Set("mqtt-user", "op");
    o.Set("mqtt-password-file", pass);
    o.Set("http", "8094");
    o.Set("http-token-file", token);
    FleetConfig cfg;
    std::string error;
    std::vector<std::string> warnings;
    ASSERT_TRUE(ResolveFleet(o, "grinder-3", &cfg, &error, {}, &warnings)) << error;
    EXPECT_EQ(cfg.mqtt.password, "s3cret");
    ASSERT_EQ(warnings.size(), c.warnings);
    if (c.warnings == 0) continue;
    EXPECT_EQ(warnings[0],
              "--mqtt-password-file: others may read the file it names; make it the owner's alone "
              "(chmod 600)");
    EXPECT_EQ(warnings[1].rfind("--http-token-file: others may read", 0), 0u) << warnings[1];
  }
}

// The certificate files are read by the TLS library later; a FIFO or a
// device there is refused at start like the secrets.
TEST_F(FleetFiles, CertificateFilesMustBeRegularFiles) {
  for (const char* bad : {"/dev/null", "/dev/zero"}) {
    SCOPED_TRACE(bad);
    FleetOptions o;
    o.Set("mqtt", "mqtts://b");
    o.Set("mqtt-ca", bad);
    FleetConfig cfg;
    std::string error;
    ASSERT_FALSE(ResolveFleet(o, "grinder-3", &cfg, &error));
    EXPECT_EQ(error, "--mqtt-ca: cannot read " + std::string(bad) +
                         ": not a regular file (a character device)");
  }
}

// Values checked after reading are reported where they were written: by
// the configuration file's name and line, or by the option.
TEST_F(FleetFiles, ValuesFromAFileAreReportedByFileAndLine) {
  const std::string pass = Write("pass", "s3cret\n");
  const std::string conf = dir_ + "/r94panel.conf";
  const struct {
    std::string file;  // the configuration
    std::vector<std::string> args;
    std::string error;  // "@" stands for the configuration's path
  } cases[] = {
      {"# hall 2\nhttp = shop-pc:8094\n", {}, "@:2: http: not a numeric address: shop-pc"},
      {"http = 8094x\n", {}, "@:1: http takes PORT or ADDR:PORT (e.g. 127.0.0.1:8094, [::1]:8094)"},
      {"http = 0.0.0.0:8094\n",
       {},
       "@:1: http on 0.0.0.0 (not 127.0.0.1 or ::1) needs --http-token-file"},
      {"http = 0.0.0.0:8094\n",
       {"--http", "1.2.3.4:80"},
       "--http on 1.2.3.4 (not 127.0.0.1 or ::1) needs --http-token-file"},
      {"mqtt = mqtt://b\nmqtt-prefix = r94/#\n",
       {},
       "@:2: mqtt-prefix: a topic in UTF-8 without + or #, control characters or a / at either "
       "end"},
      {"mqtt = tcp://b\n", {}, "@:1: mqtt takes mqtt://HOST[:PORT] or mqtts://HOST[:PORT]"},
      {"mqtt-user = op\n", {}, "@:1: the --mqtt-* settings need --mqtt URL"},
      {"mqtt = mqtt://b\nmqtt-user = op\nmqtt-password-file = hunter2\n",
       {},
       "@:3: mqtt-password-file: cannot read the file it names: No such file or directory"},
      {"mqtt = mqtt://b\nmqtt-user = op\n",
       {"--mqtt-password-file", "hunter2"},
       "--mqtt-password-file: cannot read the file it names: No such file or directory"},
      {"http = 8094\nhttp-token-file = /dev/null\n",
       {},
       "@:2: http-token-file: cannot read the file it names: not a regular file (a character "
       "device)"},
      {"mqtt = mqtt://b:99999\n", {}, "@:1: mqtt: the port is a number from 1 to 65535"},
      {"mqtt = mqtt://b\x1b[2J:\n", {}, "@:1: mqtt: no broker host in mqtt://b\\x1b[2J:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::ofstream(conf, std::ios::binary | std::ios::trunc) << c.file;
    std::vector<const char*> argv = {"r94panel", "--config", conf.c_str()};
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    CliOptions o;
    std::string error;
    ASSERT_EQ(ParseCli(static_cast<int>(argv.size()), argv.data(), &o, &error), CliResult::Run)
        << error;
    FleetConfig cfg;
    ASSERT_FALSE(ResolveFleet(o.fleet, "grinder-3", &cfg, &error, o.origins));
    std::string want = c.error;
    if (want[0] == '@') want.replace(0, 1, conf);
    EXPECT_EQ(error, want);
  }
}

TEST(FleetOptions, CommandLineTakesEachOptionAndNoPassword) {
  const char* argv[] = {"r94panel",
                        "--mqtt",
                        "mqtts://broker:8884",
                        "--mqtt-user=grinder",
                        "--mqtt-password-file",
                        "/etc/r94/pass",
                        "--mqtt-ca",
                        "ca.pem",
                        "--mqtt-cert",
                        "c.pem",
                        "--mqtt-key",
                        "k.pem",
                        "--mqtt-prefix",
                        "plant/r94",
                        "--mqtt-client-id",
                        "g3",
                        "--http",
                        "0.0.0.0:8094",
                        "--http-token-file",
                        "/etc/r94/token",
                        "--mtconnect",
                        "0.0.0.0:7878",
                        "--mtconnect-from=10.0.0.1",
                        "2"};
  CliOptions o;
  std::string error;
  ASSERT_EQ(ParseCli(sizeof argv / sizeof argv[0], argv, &o, &error), CliResult::Run) << error;
  EXPECT_EQ(o.port, 2);
  EXPECT_EQ(o.fleet.Get("mqtt"), "mqtts://broker:8884");
  EXPECT_EQ(o.fleet.Get("mqtt-user"), "grinder");
  EXPECT_EQ(o.fleet.Get("mqtt-password-file"), "/etc/r94/pass");
  EXPECT_EQ(o.fleet.Get("mqtt-ca"), "ca.pem");
  EXPECT_EQ(o.fleet.Get("mqtt-cert"), "c.pem");
  EXPECT_EQ(o.fleet.Get("mqtt-key"), "k.pem");
  EXPECT_EQ(o.fleet.Get("mqtt-prefix"), "plant/r94");
  EXPECT_EQ(o.fleet.Get("mqtt-client-id"), "g3");
  EXPECT_EQ(o.fleet.Get("http"), "0.0.0.0:8094");
  EXPECT_EQ(o.fleet.Get("http-token-file"), "/etc/r94/token");
  EXPECT_EQ(o.fleet.Get("mtconnect"), "0.0.0.0:7878");
  EXPECT_EQ(o.fleet.Get("mtconnect-from"), "10.0.0.1");

  for (std::vector<const char*> bad :
       {std::vector<const char*>{"r94panel", "--mqtt-password", "94"},
        {"r94panel", "--mqtt-password=94"},
        {"r94panel", "--mqtt"},
        {"r94panel", "--http="}}) {
    SCOPED_TRACE(bad[1]);
    CliOptions b;
    EXPECT_EQ(ParseCli(static_cast<int>(bad.size()), bad.data(), &b, &error), CliResult::BadOption);
  }
}

// --- The MTConnect adapter's settings -------------------------------------------

struct AdapterCase {
  const char* at;    // --mtconnect
  const char* from;  // --mtconnect-from, "" for none
  bool ok;
  const char* addr;  // or the error's part
  uint16_t port;
  std::vector<std::string> agents;
};

// SHDR has no login: off loopback the agents must be named, by address.
TEST(FleetOptions, AdapterAddressAndItsAgents) {
  const AdapterCase cases[] = {
      {"7878", "", true, "127.0.0.1", 7878, {}},
      {"[::1]:7878", "", true, "::1", 7878, {}},
      {"localhost:7879", "", true, "127.0.0.1", 7879, {}},
      {"0.0.0.0:7878", "192.168.1.5", true, "0.0.0.0", 7878, {"192.168.1.5"}},
      {"0.0.0.0:7878", "192.168.1.5, 10.0.0.1", true, "0.0.0.0", 7878, {"192.168.1.5", "10.0.0.1"}},
      {"[::]:7878", "fd00:0::1", true, "::", 7878, {"fd00::1"}},  // as the listener shows it
      {"0.0.0.0:7878", "", false, "needs --mtconnect-from", 0, {}},
      {"192.168.1.20:7878", "", false, "needs --mtconnect-from", 0, {}},
      {"0.0.0.0:7878",
       "mes.shop",
       false,
       "--mtconnect-from: not a numeric address: mes.shop",
       0,
       {}},
      {"0.0.0.0:7878", "10.0.0.1,", false, "not a numeric address", 0, {}},
      {"shop-pc:7878", "", false, "--mtconnect: not a numeric address: shop-pc", 0, {}},
      {"7878x", "", false, "--mtconnect takes PORT or ADDR:PORT (e.g. 127.0.0.1:7878", 0, {}},
      {"", "10.0.0.1", false, "--mtconnect-from needs --mtconnect", 0, {}},
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(std::string(c.at) + " / " + c.from);
    FleetOptions o;
    if (*c.at) o.Set("mtconnect", c.at);
    if (*c.from) o.Set("mtconnect-from", c.from);
    MtconnectConfig cfg;
    bool on = false;
    std::string error;
    ASSERT_EQ(ResolveMtconnect(o, {"grinder-3", {}}, &cfg, &on, &error), c.ok) << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.addr), std::string::npos) << error;
      continue;
    }
    EXPECT_TRUE(on);
    EXPECT_EQ(cfg.at.addr, c.addr);
    EXPECT_EQ(cfg.at.port, c.port);
    EXPECT_EQ(cfg.from, c.agents);
  }
  FleetOptions none;
  MtconnectConfig cfg;
  bool on = true;
  std::string error;
  EXPECT_TRUE(ResolveMtconnect(none, {"grinder-3", {}}, &cfg, &on, &error));
  EXPECT_FALSE(on);
}

// --- The view's checks --------------------------------------------------------

struct TokenCase {
  const char* given;
  bool match;
};

TEST(FleetAuth, TokenMatchesOnlyItself) {
  const std::string expected = "0123456789abcdefXYZ";
  const TokenCase cases[] = {
      {"0123456789abcdefXYZ", true},
      {"0123456789abcdefXYz", false},                     // last character
      {"1123456789abcdefXYZ", false},                     // first character
      {"0123456789abcdefXY", false},                      // a prefix
      {"0123456789abcdefXYZZ", false},                    // one more
      {"0123456789abcdefXYZ0123456789abcdefXYZ", false},  // repeated: as long as it wraps
      {"", false},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(TokenMatches(c.given, expected), c.match);
  }
  EXPECT_FALSE(TokenMatches("", ""));  // no token never opens anything
}

struct AuthCase {
  const char* authorization;
  const char* query;
  bool ok;
};

TEST(FleetAuth, RequestCarriesTheTokenInTheHeaderOrTheQuery) {
  const std::string token = "0123456789abcdefXYZ";
  const AuthCase cases[] = {
      {"Bearer 0123456789abcdefXYZ", nullptr, true},
      {"bearer 0123456789abcdefXYZ", nullptr, true},
      {"BEARER   0123456789abcdefXYZ ", nullptr, true},
      {nullptr, "0123456789abcdefXYZ", true},
      {"Bearer wrong", "0123456789abcdefXYZ", true},  // the query still counts
      {"Basic MDEyMzQ1Njc4OWFiY2RlZlhZWg==", nullptr, false},
      {"0123456789abcdefXYZ", nullptr, false},  // no scheme
      {"Bearer", nullptr, false},
      {"Bearer 0123456789abcdefXY", nullptr, false},
      {nullptr, "", false},
      {nullptr, nullptr, false},
  };
  for (const AuthCase& c : cases) {
    SCOPED_TRACE(std::string(c.authorization ? c.authorization : "-") + " / " +
                 (c.query ? c.query : "-"));
    EXPECT_EQ(RequestAuthorized(c.authorization, c.query, token), c.ok);
  }
  EXPECT_TRUE(RequestAuthorized(nullptr, nullptr, ""));  // loopback without a token
}

TEST(FleetAuth, TokenCharacters) {
  EXPECT_TRUE(ValidToken("abcdefghijklmnop"));
  EXPECT_TRUE(ValidToken(std::string(256, 'x')));
  EXPECT_FALSE(ValidToken(std::string(257, 'x')));
  EXPECT_FALSE(ValidToken("abcdefghijklmno"));  // 15
  for (const char* bad : {"abcdefghijklmno p", "abcdefghijklmnop+", "abcdefghijklmnop/",
                          "abcdefghijklmnop=", "abcdefghijklmnop%", "abcdefghijklmnop\""}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ValidToken(bad));
  }
}

TEST(FleetAuth, LoopbackViewAnswersOnlyToLoopbackNames) {
  for (const char* ok : {"127.0.0.1", "127.0.0.1:8094", "localhost", "localhost:80", "[::1]:8094"})
    EXPECT_TRUE(LoopbackHost(ok)) << ok;
  for (const char* bad :
       {"evil.example", "evil.example:8094", "127.0.0.1.evil.example", "localhost.evil.example:80",
        "127.0.0.1:80x", "127.0.0.1:", "", "192.168.1.20:8094"})
    EXPECT_FALSE(LoopbackHost(bad)) << bad;
  EXPECT_FALSE(LoopbackHost(nullptr));
}

// --- The state's pacing -------------------------------------------------------

struct PaceStep {
  int at_ms;
  bool changed;
  bool due;
};

TEST(FleetPacer, AtMostFiveAChangeAndAtLeastOneEveryTenSeconds) {
  const PaceStep steps[] = {
      {0, true, true},                              // the first goes out at once
      {50, true, false},                            // too soon after it
      {199, true, false},    {200, true, true},     // the gap has passed
      {300, false, false},                          // unchanged
      {10199, false, false}, {10200, false, true},  // ten seconds without one
      {10250, true, false},  {10400, true, true},
  };
  StatePacer p;
  constexpr int64_t t0 = 3600000;
  for (const PaceStep& s : steps) {
    SCOPED_TRACE(s.at_ms);
    const int64_t now = t0 + s.at_ms;
    int64_t wake = now + 3600000;
    const bool due = p.Due(now, s.changed, &wake);
    EXPECT_EQ(due, s.due);
    if (due) {
      p.Sent(now);
    } else {
      // The thread is woken no later than when it becomes due.
      EXPECT_GT(wake, now);
      EXPECT_TRUE(p.Due(wake, s.changed, &wake));
    }
  }
  p.Reset();  // a new session: at once
  int64_t wake = t0;
  EXPECT_TRUE(p.Due(t0 + 10401, false, &wake));
}

}  // namespace
