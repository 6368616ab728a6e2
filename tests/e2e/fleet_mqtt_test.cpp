// The built r94panel publishing to a real Mosquitto broker started on a free
// loopback port, watched by a real subscriber (mosquitto_sub): the state
// documents follow the controller's modes, the events follow the message
// line, the last will says "offline" when the terminal is killed, and a
// broker that is away, restarts, refuses or never answers costs a line on
// stderr and nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fleet.h"
#include "e2e/harness.h"

namespace {

using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;
using fleet::Broker;
using fleet::MakeCertificates;
using fleet::Sub;
using nlohmann::json;

using e2e::kWaitS;
constexpr int kScenarioS = 90;
constexpr const char* kSettings = "R94CLCD.CFG";
constexpr const char* kTrace = "R94_DEMO_TRACE=1";

std::string Scenario(const char* name) { return std::string(R94_E2E_SCENARIOS) + "/" + name; }

// r94sim on a fresh pseudo-terminal playing `scenario`; its slave's path.
std::string StartSim(Child& sim, const TempDir& dir, const char* scenario) {
  if (!sim.Start(R94SIM_BIN, {"--pty", "--scenario", Scenario(scenario)}, dir.path())) return "";
  if (!sim.WaitStdout("\n", Seconds(kWaitS))) return "";
  return sim.out().substr(0, sim.out().find('\n'));
}

// `want` appears in `seen` in this order, other values between allowed.
bool InOrder(const std::vector<int>& seen, const std::vector<int>& want) {
  size_t i = 0;
  for (int v : seen)
    if (i < want.size() && v == want[i]) ++i;
  return i == want.size();
}

std::string Show(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += std::to_string(x) + " ";
  return s;
}

// Ends the terminal with SIGTERM: status 0, no sanitizer finding.
void StopCleanly(Child& term) {
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status)) << "no exit after SIGTERM";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << term.err();
  EXPECT_EQ(term.err().find("Sanitizer"), std::string::npos) << term.err();
}

TEST(FleetMqtt, StateFollowsTheModesEventsFollowTheLineAndTheWillSaysOffline) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Broker broker(dir);
  ASSERT_TRUE(broker.Start()) << broker.log();
  Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/e2e", dir.path()));
  Child sim;
  const std::string slave = StartSim(sim, dir, "fleet_modes.scn");
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  const e2e::KeepOpen keep(slave);
  Child term;
  ASSERT_TRUE(term.Start(R94PANEL_BIN,
                         {"--headless", "--device", slave, "--mqtt", broker.url(), "--mqtt-prefix",
                          "r94/e2e", "--mqtt-client-id", "e2e-modes"},
                         dir.path()));
  ASSERT_TRUE(sub.WaitFor("status", "online", Seconds(kWaitS))) << term.err();

  int status = 0;
  ASSERT_TRUE(sim.WaitExit(Seconds(kScenarioS), &status)) << sim.err();
  ASSERT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << sim.err();
  ASSERT_TRUE(sub.WaitJson(
      "events", [](const json& e) { return e["event"] == "link lost"; }, Seconds(kWaitS)))
      << sub.raw() << term.err();

  // The states: every mode of the scenario in its order, with what it shows.
  std::vector<int> modes;
  bool plunge_running = false, error_50 = false, warning_106 = false;
  for (const json& s : sub.Json("state")) {
    ASSERT_FALSE(s.is_discarded());
    const int mode = s["mode"];
    if (modes.empty() || modes.back() != mode) modes.push_back(mode);
    plunge_running |= mode == 27 && s["screen"] == "ScrD1" && s["cycle_phase"] == 2;
    error_50 |= mode == 26 && s["error"].is_object() && s["error"]["code"] == 50 &&
                s["error"]["text"] == "ERROR 50: Value passes over expected limits." &&
                s["line"]["kind"] == "error";
    warning_106 |= mode == 27 && s["warning"].is_object() && s["warning"]["code"] == 106 &&
                   s["warning"]["text"] == "Out of WSP";
    EXPECT_TRUE(s.contains("time") && s["time"].is_string());
    EXPECT_EQ(s["switch"], 0);
  }
  EXPECT_TRUE(InOrder(modes, {12, 0, 26, 27, 0})) << Show(modes);
  EXPECT_TRUE(plunge_running);
  EXPECT_TRUE(error_50);
  EXPECT_TRUE(warning_106);
  ASSERT_FALSE(sub.Json("state").empty());
  EXPECT_EQ(sub.Json("state").back()["link"], "lost");

  // The events: exactly the changes of the line, in order.
  struct Want {
    const char* event;
    const char* kind;
    int code;  // -1: none
  };
  const Want want[] = {
      {"raised", "warning", 100}, {"cleared", "none", -1},    {"raised", "error", 50},
      {"cleared", "none", -1},    {"raised", "warning", 106}, {"cleared", "none", -1},
      {"link lost", "link", -1},
  };
  const std::vector<json> events = sub.Json("events");
  ASSERT_EQ(events.size(), std::size(want)) << sub.raw();
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(events[i].dump());
    EXPECT_EQ(events[i]["event"], want[i].event);
    EXPECT_EQ(events[i]["line"]["kind"], want[i].kind);
    if (want[i].code >= 0) {
      EXPECT_EQ(events[i]["line"]["code"], want[i].code);
    }
  }
  EXPECT_EQ(events[1]["previous"]["code"], 100);  // what was cleared

  // Killed: no orderly end, the broker publishes the last will.
  ASSERT_TRUE(term.Signal(SIGKILL));
  EXPECT_TRUE(sub.WaitFor("status", "offline", Seconds(kWaitS))) << sub.raw();
}

// Away at the start, then there, then restarted: one line on stderr for each
// time it is away however often the terminal tries, the demo's link and
// passes go on meanwhile, and the new broker gets "online" and the state.
TEST(FleetMqtt, BrokerAwayAtTheStartAndRestartedCostsOneLineEachAndPublishingResumes) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Broker broker(dir);
  broker.Reserve();
  Child term;
  ASSERT_TRUE(term.Start(
      R94PANEL_BIN, {"--headless", "--tour", "--mqtt", broker.url(), "--mqtt-prefix", "r94/e2e2"},
      dir.path(), {kTrace}));
  ASSERT_TRUE(term.WaitStderr("; trying again", Seconds(kWaitS))) << term.err();

  ASSERT_TRUE(broker.Start()) << broker.log();
  {
    Sub sub;
    ASSERT_TRUE(sub.Start(broker, "r94/e2e2", dir.path()));
    EXPECT_TRUE(sub.WaitFor("status", "online", Seconds(60))) << term.err();
    EXPECT_TRUE(sub.WaitFor("state", "", Seconds(kWaitS))) << term.err();
  }
  ASSERT_TRUE(term.WaitStderr("mqtt: connected", Seconds(kWaitS))) << term.err();

  ASSERT_TRUE(broker.Stop());
  ASSERT_TRUE(term.WaitStderr("; trying again", Seconds(kWaitS), 2)) << term.err();
  // The tour goes on with no broker: two more modes reach the terminal.
  const int modes = Child::Count(term.err(), "reached the terminal");
  EXPECT_TRUE(term.WaitStderr("reached the terminal", Seconds(60), modes + 2)) << term.err();

  ASSERT_TRUE(broker.Start()) << broker.log();
  Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/e2e2", dir.path()));
  EXPECT_TRUE(sub.WaitFor("status", "online", Seconds(60))) << term.err();
  EXPECT_TRUE(sub.WaitJson(
      "state", [](const json& s) { return s["link"] == "up"; }, Seconds(kWaitS)))
      << sub.raw();
  EXPECT_TRUE(term.WaitStderr("mqtt: connected", Seconds(kWaitS), 2)) << term.err();
  EXPECT_EQ(Child::Count(term.err(), "; trying again"), 2) << term.err();

  // An orderly end says "offline" itself.
  StopCleanly(term);
  EXPECT_TRUE(sub.WaitFor("status", "offline", Seconds(kWaitS))) << sub.raw();
}

// A broker that takes the connection and never answers: after the
// keep-alive the terminal says so and tries again; the tour goes on.
TEST(FleetMqtt, BrokerThatNeverAnswersIsGivenUpAndTheTerminalGoesOn) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(s, 8), 0);  // the kernel takes the connections; nobody reads
  ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const std::string url = "mqtt://127.0.0.1:" + std::to_string(ntohs(a.sin_port));

  Child term;
  ASSERT_TRUE(
      term.Start(R94PANEL_BIN, {"--headless", "--tour", "--mqtt", url}, dir.path(), {kTrace}));
  ASSERT_TRUE(term.WaitStderr("reached the terminal", Seconds(kWaitS))) << term.err();
  EXPECT_TRUE(term.WaitStderr(
      ": the broker does not answer (nothing from it in 15 s); trying again", Seconds(60)))
      << term.err();
  const int modes = Child::Count(term.err(), "reached the terminal");
  EXPECT_TRUE(term.WaitStderr("reached the terminal", Seconds(60), modes + 1)) << term.err();
  StopCleanly(term);
  ::close(s);
}

// Credentials from a file: the right password gets a session, a wrong one
// is refused by the broker, which is one line on stderr.
TEST(FleetMqtt, UserAndPasswordFromAFile) {
  TempDir dir;
  const std::string passwd = dir.File("passwd");
  Child mk;
  ASSERT_TRUE(
      mk.Start("/usr/bin/mosquitto_passwd", {"-b", "-c", passwd, "grinder", "s3cret"}, dir.path()));
  int status = 0;
  ASSERT_TRUE(mk.WaitExit(Seconds(kWaitS), &status) && e2e::ExitedWith(status, 0)) << mk.err();
  Broker broker(dir, "allow_anonymous false\npassword_file " + passwd + "\n");
  ASSERT_TRUE(broker.Start()) << broker.log();
  const std::string good = "s3cret\n", bad = "guess\n";
  ASSERT_TRUE(dir.Write("good", e2e::Bytes(good.begin(), good.end())));
  ASSERT_TRUE(dir.Write("bad", e2e::Bytes(bad.begin(), bad.end())));
  Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/auth", dir.path(), {"-u", "grinder", "-P", "s3cret"}));

  Child right, wrong;
  ASSERT_TRUE(right.Start(
      R94PANEL_BIN,
      {"--headless", "--demo", "--mqtt", broker.url(), "--mqtt-prefix", "r94/auth", "--mqtt-user",
       "grinder", "--mqtt-password-file", dir.File("good"), "--mqtt-client-id", "right"},
      dir.path()));
  ASSERT_TRUE(wrong.Start(R94PANEL_BIN,
                          {"--headless", "--demo", "--mqtt", broker.url(), "--mqtt-prefix",
                           "r94/auth-wrong", "--mqtt-user", "grinder", "--mqtt-password-file",
                           dir.File("bad"), "--mqtt-client-id", "wrong"},
                          dir.path()));
  EXPECT_TRUE(sub.WaitFor("status", "online", Seconds(kWaitS))) << right.err();
  EXPECT_TRUE(wrong.WaitStderr("refused: Not authorized; trying again", Seconds(kWaitS)))
      << wrong.err();
  StopCleanly(wrong);
  EXPECT_EQ(Child::Count(wrong.err(), "trying again"), 1) << wrong.err();
  EXPECT_EQ(wrong.err().find("s3cret"), std::string::npos);
  EXPECT_EQ(wrong.err().find("guess"), std::string::npos) << "the password never shows";
  StopCleanly(right);
}

// --- TLS ------------------------------------------------------------------------

// mqtts with the shop's CA and a client certificate the broker insists on;
// a terminal given another CA refuses the broker's certificate, says so once
// and keeps trying without ending.
TEST(FleetMqtt, TlsWithTheShopsCaAndAClientCertificate) {
  TempDir dir;
  ASSERT_TRUE(MakeCertificates(dir, "shop-ca"));
  {
    TempDir other;
    ASSERT_TRUE(MakeCertificates(other, "other-ca"));
    e2e::Bytes pem;
    ASSERT_TRUE(other.Read("other-ca.pem", &pem));
    ASSERT_TRUE(dir.Write("other-ca.pem", pem));
  }
  Broker broker(dir, "allow_anonymous true\ncafile " + dir.File("shop-ca.pem") + "\ncertfile " +
                         dir.File("server.pem") + "\nkeyfile " + dir.File("server.key") +
                         "\nrequire_certificate true\n");
  ASSERT_TRUE(broker.Start()) << broker.log();
  Sub sub;
  ASSERT_TRUE(sub.Start(broker, "r94/tls", dir.path(),
                        {"--cafile", dir.File("shop-ca.pem"), "--cert", dir.File("client.pem"),
                         "--key", dir.File("client.key")}));

  Child good, foreign;
  ASSERT_TRUE(
      good.Start(R94PANEL_BIN,
                 {"--headless", "--demo", "--mqtt", broker.url("mqtts"), "--mqtt-prefix", "r94/tls",
                  "--mqtt-ca", dir.File("shop-ca.pem"), "--mqtt-cert", dir.File("client.pem"),
                  "--mqtt-key", dir.File("client.key"), "--mqtt-client-id", "good"},
                 dir.path()));
  ASSERT_TRUE(foreign.Start(
      R94PANEL_BIN,
      {"--headless", "--demo", "--mqtt", broker.url("mqtts"), "--mqtt-prefix", "r94/tls-foreign",
       "--mqtt-ca", dir.File("other-ca.pem"), "--mqtt-cert", dir.File("client.pem"), "--mqtt-key",
       dir.File("client.key"), "--mqtt-client-id", "foreign"},
      dir.path()));
  EXPECT_TRUE(sub.WaitFor("status", "online", Seconds(kWaitS))) << good.err();
  EXPECT_TRUE(sub.WaitJson(
      "state", [](const json& s) { return s["mode"] == 12; }, Seconds(kWaitS)))
      << sub.raw();
  EXPECT_TRUE(foreign.WaitStderr(
      ": TLS: the broker's certificate did not verify against " + dir.File("other-ca.pem"),
      Seconds(kWaitS)))
      << foreign.err();
  // It keeps trying (the library's own loop would have ended on a TLS
  // error): the broker sees it come back, beside the subscriber and the good
  // terminal, and its console has the one line.
  EXPECT_TRUE(broker.WaitLog("New connection from", Seconds(kWaitS), 2 + 3)) << broker.log();
  EXPECT_EQ(Child::Count(foreign.err(), "trying again"), 1) << foreign.err();
  StopCleanly(foreign);
  StopCleanly(good);
  EXPECT_TRUE(sub.WaitFor("status", "offline", Seconds(kWaitS))) << sub.raw();
}

// A prefix, client id or user that MQTT cannot carry (a control character,
// bytes that are not UTF-8) ends the start like any bad setting: one line
// that does not echo the value, status 2, nothing touched.
TEST(FleetMqtt, TextThatMqttCannotCarryStopsTheStart) {
  TempDir dir;
  const struct {
    const char* option;
    const char* value;
  } cases[] = {{"--mqtt-prefix", "r94/\x1b[2J"},
               {"--mqtt-prefix", "r94/\xff"},
               {"--mqtt-client-id", "grinder\x01"},
               {"--mqtt-user", "op\x7f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Child term;
    ASSERT_TRUE(term.Start(
        R94PANEL_BIN, {"--headless", "--demo", "--mqtt", "mqtt://127.0.0.1:1", c.option, c.value},
        dir.path()));
    int status = 0;
    ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 2)) << status << term.err();
    EXPECT_EQ(Child::Count(term.err(), "\n"), 1) << term.err();
    EXPECT_NE(term.err().find(std::string("r94panel: ") + c.option + ": "), std::string::npos)
        << term.err();
    EXPECT_EQ(term.err().find(c.value), std::string::npos) << "the value is not echoed";
    EXPECT_FALSE(dir.Exists(kSettings)) << "it ended before anything was touched";
  }
}

// --- Sessions that end at once --------------------------------------------------

// The broker's log lines "<unix seconds>: New client connected from ... as
// <id> ...": their times.
std::vector<long> Connections(const std::string& log, const std::string& id) {
  std::vector<long> times;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = log.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    if (line.find(": New client connected from ") != std::string::npos &&
        line.find(" as " + id + " ") != std::string::npos)
      times.push_back(std::atol(line.c_str()));
  }
  return times;
}

// Two terminals with one client id (cloned panel PCs with one host name):
// each CONNECT makes the broker drop the other's session (Mosquitto 2.0
// closes it without a word; a broker that says "session taken over" is
// believed at once). Each terminal sees its sessions end soon after they
// began, says so once, and waits a pause that doubles to 30 s before each
// new session: the broker sees a handful of connections in the first
// minute and then one every 30 s or so, not thousands a second.
TEST(FleetMqtt, TwoTerminalsWithOneClientIdBackOffTo30sAndSaySoOnce) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  Broker broker(dir);
  ASSERT_TRUE(broker.Start()) << broker.log();
  const std::vector<std::string> args = {"--headless",       "--demo",        "--mqtt",
                                         broker.url(),       "--mqtt-prefix", "r94/twin",
                                         "--mqtt-client-id", "r94panel-twin"};
  Child a, b;
  ASSERT_TRUE(a.Start(R94PANEL_BIN, args, dir.path()));
  ASSERT_TRUE(b.Start(R94PANEL_BIN, args, dir.path()));
  // Until a pause between two connections longer than the one before the
  // last step (16 s): the pauses have reached their limit.
  std::vector<long> times;
  bool at_limit = false;
  for (e2e::Deadline d = Seconds(240); !at_limit && !d.Passed();) {
    broker.WaitLog("never logged", e2e::Deadline(std::chrono::seconds(1)));
    times = Connections(broker.log(), "r94panel-twin");
    ASSERT_LE(times.size(), 30u) << "a reconnection storm\n" << broker.log();
    for (size_t i = 1; i < times.size(); ++i) at_limit |= times[i] - times[i - 1] >= 20;
  }
  EXPECT_TRUE(at_limit) << broker.log();
  EXPECT_GE(times.size(), 4u) << "the two took the session from each other\n" << broker.log();
  const std::string said =
      ": the broker ends each session soon after accepting it (another "
      "client with the same id 'r94panel-twin'?); trying again";
  for (Child* t : {&a, &b}) {
    t->CollectedErr();
    EXPECT_EQ(Child::Count(t->err(), said), 1) << t->err();
    EXPECT_EQ(Child::Count(t->err(), "same id"), 1) << t->err();
  }
  StopCleanly(a);
  StopCleanly(b);
}

// A broker of MQTT 3.1.1 that refuses a CONNECT of version 5 and closes
// every session right after its CONNACK: the terminal goes over to 3.1.1,
// waits a growing pause before each new session, and says once what it
// looks like. The broker is the test's own, counting the connections.
class DroppingBroker {
 public:
  // `taken_over`: a broker of MQTT 5 instead, that accepts each session and
  // ends it at once with the reason "session taken over".
  explicit DroppingBroker(bool taken_over = false) : taken_over_(taken_over) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::listen(listen_, 64) == 0 &&
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~DroppingBroker() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
  }
  std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }
  // The protocol level of each CONNECT, in order.
  std::vector<int> Levels() {
    std::lock_guard<std::mutex> l(lock_);
    return levels_;
  }

 private:
  void Serve() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (::poll(&p, 1, 100) != 1) continue;
      const int c = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      // CONNECT: type, remaining length, then "\0\4MQTT" and the level.
      std::string in;
      char buf[512];
      for (e2e::Deadline d = Seconds(5); in.size() < 9 && !d.Passed();) {
        pollfd q{c, POLLIN, 0};
        if (::poll(&q, 1, d.RemainingMs()) != 1) break;
        const ssize_t got = ::recv(c, buf, sizeof buf, 0);
        if (got <= 0) break;
        in.append(buf, static_cast<size_t>(got));
      }
      if (in.size() >= 9 && static_cast<uint8_t>(in[0]) == 0x10) {
        const int level = static_cast<uint8_t>(in[8]);
        {
          std::lock_guard<std::mutex> l(lock_);
          levels_.push_back(level);
        }
        // 3.1.1's "unacceptable protocol version" to 5, "accepted" to 4;
        // or 5's "accepted" and DISCONNECT 0x8E.
        const char refuse[] = {0x20, 0x02, 0x00, 0x01}, accept[] = {0x20, 0x02, 0x00, 0x00};
        const char taken[] = {0x20, 0x03, 0x00, 0x00, 0x00, char(0xE0), 0x02, char(0x8E), 0x00};
        if (taken_over_)
          fleet::SendAll(c, std::string(taken, sizeof taken));
        else
          fleet::SendAll(c, std::string(level == 4 ? accept : refuse, 4));
      }
      ::close(c);
    }
  }

  bool taken_over_;
  int listen_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<int> levels_;
  std::thread thread_;
};

TEST(FleetMqtt, ABrokerThatDropsEverySessionAtOnceIsTriedAtAGrowingPauseAndNamedOnce) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  DroppingBroker broker;
  Child term;
  ASSERT_TRUE(term.Start(
      R94PANEL_BIN,
      {"--headless", "--demo", "--mqtt", broker.url(), "--mqtt-client-id", "r94panel-clone"},
      dir.path()));
  const std::string said =
      ": the broker ends each session soon after accepting it (another "
      "client with the same id 'r94panel-clone'?); trying again";
  ASSERT_TRUE(term.WaitStderr(said, Seconds(60))) << term.err();
  // Twenty seconds more: the pauses 0.5, 1, 2, 4, 8, 16 s make a handful of
  // sessions in all; a terminal coming back at once would make thousands.
  term.WaitStderr("never said", Seconds(20));
  const std::vector<int> levels = broker.Levels();
  ASSERT_FALSE(levels.empty());
  EXPECT_EQ(levels.front(), 5) << "MQTT 5 first";
  EXPECT_EQ(std::count(levels.begin(), levels.end(), 5), 1) << "and once it was refused, 3.1.1";
  EXPECT_GE(levels.size(), 4u);
  EXPECT_LE(levels.size(), 12u);
  EXPECT_EQ(Child::Count(term.err(), "same id"), 1) << term.err();
  EXPECT_EQ(Child::Count(term.err(), "mqtt: connected to"), 1) << term.err();
  StopCleanly(term);
}

// A broker that says why it ends the session ("session taken over", as
// MQTT 5 has it): the terminal says so once and waits the longest pause
// before it takes the session back.
TEST(FleetMqtt, ASessionTakenOverIsSaidOnceAndWaitsTheLongestPause) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  DroppingBroker broker(true);
  Child term;
  ASSERT_TRUE(term.Start(
      R94PANEL_BIN,
      {"--headless", "--demo", "--mqtt", broker.url(), "--mqtt-client-id", "r94panel-clone"},
      dir.path()));
  ASSERT_TRUE(
      term.WaitStderr(": the broker gave the session to another client with the same id "
                      "'r94panel-clone'; trying again every 30 s",
                      Seconds(60)))
      << term.err();
  // The next attempt comes 22.5 s or more later; twenty seconds hold one
  // more at most (a slow machine may stretch them), a storm thousands.
  term.WaitStderr("never said", Seconds(20));
  EXPECT_LE(broker.Levels().size(), 2u);
  EXPECT_EQ(Child::Count(term.err(), "same id"), 1) << term.err();
  StopCleanly(term);
}

}  // namespace
