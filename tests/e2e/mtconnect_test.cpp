// The MTConnect adapter against the open MTConnect agent: the agent, built
// from the test peers' sources, connects to r94panel --mtconnect, and its
// /probe, /current and /sample show every data item following the frames
// the test sends as the controller; the link pulled makes them UNAVAILABLE;
// a restarted agent and a restarted terminal both take up again. Without
// an agent, on raw sockets: the snapshot each connection gets, PING and
// PONG, what an agent sends that is not PING, and the limit per address.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/fleet.h"
#include "e2e/harness.h"
#include "link/records.h"
#include "wire.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Deadline;
using e2e::kStartS;
using e2e::kWaitS;
using e2e::Seconds;
using e2e::TempDir;
using fleet::FreePort;

// The agent's first build takes a minute or two on an idle machine; on a
// loaded one with every test running, several times that.
constexpr int kAgentBuildS = 280;

// --- The controller: frames on the pty, again and again ----------------------

// Sends the status as the controller does, a frame every 100 ms: 'U'
// frames, every third a 'V' frame with the machine parameters (a pass takes
// the last frame only, so they never come back to back), until Quiet().
// What the terminal sends back is read and dropped.
class Controller {
 public:
  explicit Controller(e2e::Pty& pty) : pty_(pty) {
    status_.OVRD = 100;
    status_.REZIM = 0;
    thread_ = std::thread([this] { Run(); });
  }
  ~Controller() {
    stop_ = true;
    thread_.join();
  }
  template <class F>
  void Set(F change) {
    std::lock_guard<std::mutex> l(lock_);
    change(status_, params_);
  }
  void Quiet(bool quiet) { quiet_ = quiet; }

 private:
  void Run() {
    while (!stop_) {
      Bytes frame;
      {
        std::lock_guard<std::mutex> l(lock_);
        const bool params = ++count_ % 3 == 0;
        Bytes d = params ? Bytes(params_.EEPROM, params_.EEPROM + sizeof params_.EEPROM)
                         : Bytes(sizeof(data1), 0);
        const auto* s = reinterpret_cast<const uint8_t*>(&status_);
        d.insert(d.end(), s, s + sizeof status_);
        frame = wire::Frame(params ? 'V' : 'U', d);
      }
      if (!quiet_) pty_.Write(frame);
      uint8_t drop[256];
      while (::read(pty_.master(), drop, sizeof drop) > 0) {
      }
      pollfd p{pty_.master(), POLLIN, 0};
      ::poll(&p, 1, 100);
    }
  }

  e2e::Pty& pty_;
  std::mutex lock_;
  data3 status_{};
  data2 params_{};
  unsigned count_ = 0;
  std::atomic<bool> quiet_{false}, stop_{false};
  std::thread thread_;
};

void Put3(uint8_t* f, int32_t v) {
  f[0] = static_cast<uint8_t>(v >> 16);
  f[1] = static_cast<uint8_t>(v >> 8);
  f[2] = static_cast<uint8_t>(v);
}

// --- The agent's answers ------------------------------------------------------

struct Observation {
  std::string tag;   // "ControllerMode", "Fault", "Normal", ...
  std::string text;  // the value; empty for an empty element
  std::string code;  // a condition's nativeCode
  long sequence = 0;
};

std::string Attribute(const std::string& element, const std::string& name) {
  const std::string key = " " + name + "=\"";
  const size_t at = element.find(key);
  if (at == std::string::npos) return "";
  const size_t from = at + key.size();
  return element.substr(from, element.find('"', from) - from);
}

// Every observation of data item `id` in an MTConnectStreams document, by
// sequence number.
std::vector<Observation> Of(const std::string& xml, const std::string& id) {
  std::vector<Observation> out;
  const std::string key = "dataItemId=\"" + id + "\"";
  for (size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1)) {
    const size_t open = xml.rfind('<', at);
    const size_t close = xml.find('>', at);
    const std::string element = xml.substr(open, close - open + 1);
    Observation o;
    o.tag = element.substr(1, element.find(' ') - 1);
    o.code = Attribute(element, "nativeCode");
    o.sequence = std::atol(Attribute(element, "sequence").c_str());
    if (element[element.size() - 2] != '/')
      o.text = xml.substr(close + 1, xml.find('<', close) - close - 1);
    out.push_back(o);
  }
  std::sort(out.begin(), out.end(),
            [](const Observation& a, const Observation& b) { return a.sequence < b.sequence; });
  return out;
}

// What a data item shows now: the value, or a condition's level and code
// ("Fault 25", "Normal", "Unavailable"), several active conditions joined.
std::string Now(const std::string& current, const std::string& id) {
  std::string all;
  for (const Observation& o : Of(current, id)) {
    const bool condition =
        o.tag == "Normal" || o.tag == "Warning" || o.tag == "Fault" || o.tag == "Unavailable";
    std::string one = condition ? o.tag + (o.code.empty() ? "" : " " + o.code) : o.text;
    all += (all.empty() ? "" : ",") + one;
  }
  return all;
}

// The open agent, on loopback ports of its own, connecting to the adapter.
class Agent {
 public:
  Agent(const TempDir& dir, std::string binary, uint16_t adapter_port)
      : dir_(dir), binary_(std::move(binary)), adapter_port_(adapter_port) {}

  bool Start() {
    for (int tries = 0; tries < 5; ++tries) {
      if (port_ == 0 || tries > 0) port_ = FreePort();
      const std::string cfg =
          "Devices = " + std::string(R94_DEVICES_XML) + "\nPort = " + std::to_string(port_) +
          "\nServerIp = 127.0.0.1\nReconnectInterval = 500\n"
          "Adapters {\n  grinder {\n    Host = 127.0.0.1\n    Port = " +
          std::to_string(adapter_port_) +
          "\n  }\n}\nlogger_config {\n  logging_level = info\n  output = file " +
          dir_.File("agent.log") + "\n}\n";
      if (!dir_.Write("agent.cfg", Bytes(cfg.begin(), cfg.end()))) return false;
      proc_ = std::make_unique<Child>();
      if (!proc_->Start(binary_, {"run", dir_.File("agent.cfg")}, dir_.path())) return false;
      const bool up = e2e::WaitFor(Seconds(kWaitS), [&] {
        return fleet::Get("127.0.0.1", port_, "/probe").status == 200 || !Running();
      });
      if (up && Running()) return true;
      Stop();
    }
    return false;
  }
  bool Running() {
    int status = 0;
    return proc_ && !proc_->WaitEnd(Deadline(std::chrono::milliseconds(0)), &status);
  }
  void Stop() {
    if (!proc_) return;
    proc_->Signal(SIGTERM);
    int status = 0;
    if (!proc_->WaitEnd(Seconds(kWaitS), &status)) proc_->Signal(SIGKILL);
    proc_.reset();
  }
  std::string Get(const std::string& path) const {
    const fleet::Response r = fleet::Get("127.0.0.1", port_, path);
    return r.status == 200 ? r.body : "";
  }
  // Waits until every item of `want` shows its value in /current.
  bool WaitCurrent(const std::map<std::string, std::string>& want, std::string* last) {
    return e2e::WaitFor(Seconds(kWaitS), [&] {
      *last = Get("/current");
      for (const auto& [id, value] : want)
        if (Now(*last, id) != value) return false;
      return true;
    });
  }
  std::string Log() const {
    std::ifstream f(dir_.File("agent.log"));
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return all.size() > 4000 ? all.substr(all.size() - 4000) : all;
  }

 private:
  const TempDir& dir_;
  std::string binary_;
  uint16_t adapter_port_;
  uint16_t port_ = 0;
  std::unique_ptr<Child> proc_;
};

// The agent, built once into the build folder's cache (the first test that
// gets here builds it; the others wait on the lock and reuse it).
std::string AgentBinary(std::string* why) {
  const std::string script = std::string(R94_PEERS_DIR) + "/mtconnect-agent/build.sh";
  if (!std::filesystem::exists(script)) {
    *why = "no MTConnect agent among the test peers (" + script + ")";
    return "";
  }
  std::error_code ec;
  std::filesystem::create_directories(R94_PEERS_CACHE, ec);
  const std::string cache = std::string(R94_PEERS_CACHE) + "/mtconnect-agent";
  TempDir dir;
  Child build;
  if (!build.Start("/usr/bin/flock", {cache + ".lock", script, cache}, dir.path())) {
    *why = "cannot run " + script;
    return "";
  }
  int status = 0;
  if (!build.WaitExit(Seconds(kAgentBuildS), &status) || !e2e::ExitedWith(status, 0)) {
    *why = "the agent's build failed:\n" + build.err();
    return "";
  }
  std::string out = build.out();
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(out.rfind('\n') + 1);
}

const char* const kItems[] = {"avail", "mode", "exec", "program", "Fovr", "Xact", "Zact"};

std::map<std::string, std::string> AllUnavailable() {
  std::map<std::string, std::string> m;
  for (const char* id : kItems) m[id] = "UNAVAILABLE";
  m["system"] = "Unavailable";
  return m;
}

class MtconnectAgent : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    agent_bin_ = AgentBinary(&why);
    if (agent_bin_.empty() && why.rfind("no MTConnect agent", 0) == 0) GTEST_SKIP() << why;
    ASSERT_FALSE(agent_bin_.empty()) << why;
    ASSERT_TRUE(pty_.ok());
    adapter_port_ = FreePort();
  }
  bool StartTerminal(Child& term) {
    return term.Start(R94PANEL_BIN,
                      {"--headless", "--device", pty_.slave(), "--mtconnect",
                       "127.0.0.1:" + std::to_string(adapter_port_)},
                      dir_.path()) &&
           term.WaitStderr("mtconnect: the adapter is on", Seconds(kStartS));
  }

  TempDir dir_;
  e2e::Pty pty_;
  std::string agent_bin_;
  uint16_t adapter_port_ = 0;
};

struct Step {
  const char* name;
  void (*change)(data3& s, data2& p);
  std::map<std::string, std::string> shows;  // /current, by data item id
};

const Step kSteps[] = {
    {"manual mode",
     [](data3&, data2&) {},
     {{"avail", "AVAILABLE"},
      {"mode", "MANUAL"},
      {"exec", "READY"},
      {"program", "UNAVAILABLE"},
      {"Fovr", "100"},
      {"Xact", "0"},
      {"Zact", "0"},
      {"system", "Normal"}}},
    {"a plunge program's parameters",
     [](data3& s, data2&) {
       s.REZIM = 26;
       s.PROGRAM = 3;
     },
     {{"mode", "EDIT"}, {"exec", "READY"}, {"program", "3"}}},
    {"the program runs, the axes move, the override turned down",
     [](data3& s, data2&) {
       s.REZIM = 27;
       s.AUT_STAV = 2;
       s.OVRD = 85;
       Put3(s.XOSA, 250);
       Put3(s.ZOSA, -12500);
     },
     {{"mode", "AUTOMATIC"},
      {"exec", "ACTIVE"},
      {"program", "3"},
      {"Fovr", "85"},
      {"Xact", "0.25"},
      {"Zact", "-12.5"}}},
    {"an error", [](data3& s, data2&) { s.ERROD = 50; }, {{"system", "Fault 50"}}},
    {"a warning in its place",
     [](data3& s, data2&) { s.ERROD = 106; },
     {{"system", "Warning 106"}}},
    {"all clear, the cycle over",
     [](data3& s, data2&) {
       s.ERROD = 0;
       s.AUT_STAV = 0;
     },
     {{"system", "Normal"}, {"exec", "READY"}}},
    {"the machine in inches",
     [](data3& s, data2& p) {
       p.EEPROM[24] = 1;
       Put3(s.XOSA, 1000);
     },
     {{"Xact", "25.4"}}},
};

TEST_F(MtconnectAgent, EveryDataItemFollowsTheControllerAndTheLinkPulledMakesThemUnavailable) {
  Agent agent(dir_, agent_bin_, adapter_port_);
  ASSERT_TRUE(agent.Start()) << agent.Log();
  Controller controller(pty_);
  Child term;
  ASSERT_TRUE(StartTerminal(term)) << term.err();

  const std::string probe = agent.Get("/probe");
  for (const char* id : {"avail", "mode", "exec", "program", "Fovr", "Xact", "Zact", "system"})
    EXPECT_NE(probe.find("id=\"" + std::string(id) + "\""), std::string::npos) << id << probe;

  std::string current;
  for (const Step& s : kSteps) {
    SCOPED_TRACE(s.name);
    controller.Set(s.change);
    ASSERT_TRUE(agent.WaitCurrent(s.shows, &current)) << current << term.err() << agent.Log();
  }
  // The condition's text is the message line's.
  controller.Set([](data3& s, data2&) { s.ERROD = 25; });
  ASSERT_TRUE(agent.WaitCurrent({{"system", "Fault 25"}}, &current)) << current;
  const std::vector<Observation> fault = Of(current, "system");
  ASSERT_EQ(fault.size(), 1u) << current;
  EXPECT_EQ(fault[0].text, "ERROR 25: Servo X is off with error");

  // The history holds every step in its order.
  const std::string sample = agent.Get("/sample?from=1&count=10000");
  std::vector<std::string> modes, alarms;
  for (const Observation& o : Of(sample, "mode"))
    if (modes.empty() || modes.back() != o.text) modes.push_back(o.text);
  for (const Observation& o : Of(sample, "system")) alarms.push_back(o.tag + " " + o.code);
  EXPECT_EQ(modes, (std::vector<std::string>{"UNAVAILABLE", "MANUAL", "EDIT", "AUTOMATIC"}))
      << sample;
  const std::vector<std::string> order = {"Normal ", "Fault 50", "Warning 106", "Normal ",
                                          "Fault 25"};
  auto at = alarms.begin();
  for (const std::string& a : order) {
    at = std::find(at, alarms.end(), a);
    EXPECT_NE(at, alarms.end()) << a << " missing or out of order\n" << sample;
  }

  // The cable pulled: no frame comes, and the terminal counts the link lost.
  controller.Quiet(true);
  ASSERT_TRUE(agent.WaitCurrent(AllUnavailable(), &current)) << current << term.err();
  controller.Quiet(false);
  ASSERT_TRUE(agent.WaitCurrent(
      {{"avail", "AVAILABLE"}, {"mode", "AUTOMATIC"}, {"Xact", "25.4"}, {"system", "Fault 25"}},
      &current))
      << current;

  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << term.err();
  EXPECT_EQ(term.err().find("Sanitizer"), std::string::npos) << term.err();
  agent.Stop();
}

TEST_F(MtconnectAgent, AgentRestartedAndTerminalRestartedBothResume) {
  Controller controller(pty_);
  controller.Set([](data3& s, data2&) { s.OVRD = 77; });
  Child term;
  ASSERT_TRUE(StartTerminal(term)) << term.err();
  Agent agent(dir_, agent_bin_, adapter_port_);
  ASSERT_TRUE(agent.Start()) << agent.Log();
  std::string current;
  ASSERT_TRUE(agent.WaitCurrent({{"avail", "AVAILABLE"}, {"Fovr", "77"}}, &current)) << current;

  // A new agent knows nothing: what it shows comes from the snapshot the
  // adapter gives every agent that connects.
  agent.Stop();
  ASSERT_TRUE(term.WaitStderr("gone", Seconds(kWaitS))) << term.err();
  ASSERT_TRUE(agent.Start()) << agent.Log();
  ASSERT_TRUE(
      agent.WaitCurrent({{"avail", "AVAILABLE"}, {"mode", "MANUAL"}, {"Fovr", "77"}}, &current))
      << current << term.err();
  controller.Set([](data3& s, data2&) { s.OVRD = 66; });
  ASSERT_TRUE(agent.WaitCurrent({{"Fovr", "66"}}, &current)) << current;

  // The terminal ends: the agent marks the device unavailable itself, and
  // takes it up again from the terminal started anew.
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << term.err();
  ASSERT_TRUE(agent.WaitCurrent({{"avail", "UNAVAILABLE"}}, &current)) << current;
  Child again;
  ASSERT_TRUE(StartTerminal(again)) << again.err();
  ASSERT_TRUE(
      agent.WaitCurrent({{"avail", "AVAILABLE"}, {"Fovr", "66"}, {"system", "Normal"}}, &current))
      << current << again.err() << agent.Log();
  ASSERT_TRUE(again.Signal(SIGTERM));
  ASSERT_TRUE(again.WaitExit(Seconds(kWaitS), &status));
  agent.Stop();
}

// --- Without an agent: the protocol on raw sockets ----------------------------

// A connection to the adapter, read line by line.
class Peer {
 public:
  explicit Peer(uint16_t port) : s_(fleet::Connect("127.0.0.1", port)) {}
  // From the loopback address `from` (any of 127.0.0.0/8 is this machine).
  Peer(uint16_t port, const char* from) : s_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &a.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::connect(s_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(s_);
      s_ = -1;
    }
  }
  ~Peer() {
    if (s_ >= 0) ::close(s_);
  }
  bool ok() const { return s_ >= 0; }
  bool Send(const std::string& text) { return fleet::SendAll(s_, text); }
  // Reads until `needle` has come (true), the adapter closes or the deadline.
  bool WaitFor(const std::string& needle, const Deadline& d) {
    while (got_.find(needle) == std::string::npos) {
      if (!ReadSome(d)) return false;
    }
    return true;
  }
  // True when the adapter closed the connection before the deadline.
  bool WaitClosed(const Deadline& d) {
    while (!closed_)
      if (!ReadSome(d) && !closed_) return false;
    return true;
  }
  const std::string& got() const { return got_; }
  void Forget() { got_.clear(); }

 private:
  bool ReadSome(const Deadline& d) {
    pollfd p{s_, POLLIN, 0};
    if (closed_ || ::poll(&p, 1, d.RemainingMs()) <= 0) return false;
    char buf[4096];
    const ssize_t n = ::recv(s_, buf, sizeof buf, 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    got_.append(buf, static_cast<size_t>(n));
    return true;
  }
  int s_;
  std::string got_;
  bool closed_ = false;
};

TEST(MtconnectAdapter, EachAgentGetsEverythingPingIsAnsweredTheRestIgnored) {
  TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  Controller controller(pty);
  controller.Set([](data3& s, data2&) {
    s.REZIM = 27;
    s.AUT_STAV = 1;
    s.OVRD = 90;
  });
  const uint16_t port = FreePort();
  Child term;
  ASSERT_TRUE(term.Start(
      R94PANEL_BIN, {"--headless", "--device", pty.slave(), "--mtconnect", std::to_string(port)},
      dir.path()));
  ASSERT_TRUE(term.WaitStderr("mtconnect: the adapter is on 127.0.0.1:" + std::to_string(port),
                              Seconds(kStartS)))
      << term.err();

  // Four at once from one address, each with the whole state when the link
  // is up (an agent that came earlier may have had the UNAVAILABLE start).
  std::vector<std::unique_ptr<Peer>> peers;
  for (int i = 0; i < 4; ++i) {
    peers.push_back(std::make_unique<Peer>(port));
    ASSERT_TRUE(peers.back()->ok());
    ASSERT_TRUE(peers.back()->WaitFor("|system|", Seconds(kWaitS))) << peers.back()->got();
    const std::string& got = peers.back()->got();
    EXPECT_NE(got.find("|avail|"), std::string::npos) << got;
    EXPECT_NE(got.find("|Zact|"), std::string::npos) << got;
  }
  ASSERT_TRUE(peers[3]->WaitFor("|exec|ACTIVE|", Seconds(kWaitS))) << peers[3]->got();
  // A fifth from the same address is closed at once.
  Peer fifth(port);
  ASSERT_TRUE(fifth.ok());
  EXPECT_TRUE(fifth.WaitClosed(Seconds(kWaitS))) << fifth.got();
  EXPECT_EQ(fifth.got(), "");

  // PING, and what is no PING: lines of data, a command, a line too long
  // and one cut in two; only the PINGs get an answer, and nothing changes.
  Peer& a = *peers[0];
  a.Forget();
  ASSERT_TRUE(a.Send("* PI"));
  ASSERT_TRUE(a.Send("NG\r\n"));
  ASSERT_TRUE(a.WaitFor("* PONG 10000\n", Seconds(kWaitS))) << a.got();
  a.Forget();
  ASSERT_TRUE(a.Send("2024-05-07T09:13:02Z|mode|MANUAL|Fovr|1\n* calibration: Xact|2|0\n" +
                     std::string(5000, 'x') + "* PING\n|avail|UNAVAILABLE\n* PING\n"));
  ASSERT_TRUE(a.WaitFor("* PONG 10000\n", Seconds(kWaitS))) << a.got();
  // The state is the controller's still: the next change comes as a change
  // of the controller's values alone.
  controller.Set([](data3& s, data2&) { s.OVRD = 91; });
  ASSERT_TRUE(a.WaitFor("|Fovr|91\n", Seconds(kWaitS))) << a.got();
  EXPECT_EQ(Child::Count(a.got(), "* PONG"), 1) << a.got();  // the long line's PING is no line
  EXPECT_EQ(a.got().find("MANUAL"), std::string::npos) << a.got();
  EXPECT_EQ(a.got().find("|avail|"), std::string::npos) << a.got();
  // And every other agent has had it too.
  for (size_t i = 1; i < peers.size(); ++i)
    EXPECT_TRUE(peers[i]->WaitFor("|Fovr|91\n", Seconds(kWaitS))) << peers[i]->got();

  // One gone makes room for another.
  peers.pop_back();
  EXPECT_TRUE(term.WaitStderr("gone", Seconds(kWaitS))) << term.err();
  Peer sixth(port);
  EXPECT_TRUE(sixth.WaitFor("|avail|AVAILABLE|", Seconds(kWaitS))) << sixth.got();

  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << term.err();
  EXPECT_EQ(term.err().find("Sanitizer"), std::string::npos) << term.err();
}

// With the agents named, a connection from any other address is closed at
// once, before a byte of the machine's state.
TEST(MtconnectAdapter, OnlyTheNamedAgentsAreServed) {
  TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  Controller controller(pty);
  const uint16_t port = FreePort();
  Child term;
  ASSERT_TRUE(term.Start(R94PANEL_BIN,
                         {"--headless", "--device", pty.slave(), "--mtconnect",
                          "127.0.0.1:" + std::to_string(port), "--mtconnect-from", "127.0.0.2"},
                         dir.path()));
  ASSERT_TRUE(term.WaitStderr("mtconnect: the adapter is on", Seconds(kStartS))) << term.err();
  Peer stranger(port, "127.0.0.3");
  ASSERT_TRUE(stranger.ok());
  EXPECT_TRUE(stranger.WaitClosed(Seconds(kWaitS)));
  EXPECT_EQ(stranger.got(), "");
  EXPECT_TRUE(term.WaitStderr("127.0.0.3 is not an agent of --mtconnect-from", Seconds(kWaitS)))
      << term.err();
  Peer agent(port, "127.0.0.2");
  ASSERT_TRUE(agent.ok());
  EXPECT_TRUE(agent.WaitFor("|system|", Seconds(kWaitS))) << agent.got();
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << term.err();
}

// A port another program holds is one line on stderr; the terminal runs on.
TEST(MtconnectAdapter, PortInUseIsALineAndTheTerminalRunsOn) {
  TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  Controller controller(pty);
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&a), &n), 0);
  const std::string port = std::to_string(ntohs(a.sin_port));
  Child term;
  ASSERT_TRUE(term.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave(), "--mtconnect", port},
                         dir.path()));
  EXPECT_TRUE(term.WaitStderr(
      "r94panel: mtconnect: cannot listen on 127.0.0.1:" + port + ": Address already in use\n",
      Seconds(kStartS)))
      << term.err();
  EXPECT_TRUE(term.WaitStderr(": link up", Seconds(kWaitS))) << term.err();
  ::close(holder);
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << term.err();
}

}  // namespace
