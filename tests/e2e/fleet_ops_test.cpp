// The view's operations paths against the built programs: a real Prometheus
// (Debian's) scrapes two terminals on r94sim, with the token, and fires its
// alert when one link is pulled; the text passes promtool's check; /journal
// gives exactly the journal's entries of a range and codes, across the
// rotated file, as JSON, CSV and page by page; /link gives the counters
// SIGUSR1's summary prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fleet.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Seconds;
using e2e::TempDir;
using fleet::Response;
using nlohmann::json;

constexpr int kWaitS = 60;
constexpr const char* kSettings = "R94CLCD.CFG";
constexpr const char* kToken = "Zq3-vK8_tM2.pW9~xR4nL7sB";

std::string Bearer() { return std::string("Authorization: Bearer ") + kToken + "\r\n"; }

uint16_t ServedPort(Child& term) {
  if (!term.WaitStderr("the view is on http://", Seconds(kWaitS))) return 0;
  std::smatch m;
  static const std::regex kServed("the view is on http://[^/]*:([0-9]+)/");
  if (!std::regex_search(term.err(), m, kServed)) return 0;
  return static_cast<uint16_t>(std::stoi(m[1]));
}

void StopCleanly(Child& term) {
  ASSERT_TRUE(term.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(term.WaitExit(Seconds(kWaitS), &status)) << "no exit after SIGTERM";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << term.err();
  EXPECT_EQ(term.err().find("Sanitizer"), std::string::npos) << term.err();
}

std::string UrlEncode(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// A simulated controller on a fresh pty and a terminal on it, in a folder
// of its own (its journal), serving the view with the token.
struct Terminal {
  bool Start(const std::vector<std::string>& more = {}) {
    const std::string token = std::string(kToken) + "\n";
    if (!dir.Write(kSettings, {0}) || !dir.WriteText("token", token)) return false;
    if (!sim.Start(R94SIM_BIN, {"--pty"}, dir.path())) return false;
    slave = sim.FirstLine(Seconds(kWaitS));
    if (slave.empty()) return false;
    keep = std::make_unique<e2e::KeepOpen>(slave);
    std::vector<std::string> args = {"--headless",     "--device",    slave,
                                     "--http",         "127.0.0.1:0", "--http-token-file",
                                     dir.File("token")};
    args.insert(args.end(), more.begin(), more.end());
    if (!term.Start(R94PANEL_BIN, args, dir.path())) return false;
    port = ServedPort(term);
    return port != 0;
  }
  Response Get(const std::string& path) const {
    return fleet::Get("127.0.0.1", port, path, Bearer());
  }
  TempDir dir;
  Child sim, term;
  std::string slave;
  std::unique_ptr<e2e::KeepOpen> keep;
  uint16_t port = 0;
};

// --- Prometheus ----------------------------------------------------------------------

class Prometheus {
 public:
  bool Start(const TempDir& dir, const std::string& config) {
    if (!dir.WriteText("prometheus.yml", config)) return false;
    for (int tries = 0; tries < 5; ++tries) {
      port_ = fleet::FreePort();
      proc_ = std::make_unique<Child>();
      if (!proc_->Start(
              R94_PROMETHEUS_BIN,
              {"--config.file=" + dir.File("prometheus.yml"),
               "--storage.tsdb.path=" + dir.File("tsdb-" + std::to_string(port_)),
               "--web.listen-address=127.0.0.1:" + std::to_string(port_), "--log.level=warn"},
              dir.path()))
        return false;
      const bool ready = e2e::WaitFor(Seconds(kWaitS), [&] {
        int status = 0;
        if (proc_->WaitExit(e2e::Deadline(std::chrono::milliseconds(1)), &status)) return true;
        return fleet::Get("127.0.0.1", port_, "/-/ready").status == 200;
      });
      if (ready && proc_->running() && fleet::Get("127.0.0.1", port_, "/-/ready").status == 200)
        return true;
      failed_ = proc_->err();
    }
    return false;
  }
  // The API's answer's data, or null.
  json Api(const std::string& path) const {
    const Response r = fleet::Get("127.0.0.1", port_, path);
    const json j = json::parse(r.body, nullptr, false);
    if (r.status != 200 || j.is_discarded() || j["status"] != "success") return nullptr;
    return j["data"];
  }
  // The instant vector of a query: instance -> value.
  std::map<std::string, double> Query(const std::string& q) const {
    std::map<std::string, double> out;
    const json d = Api("/api/v1/query?query=" + UrlEncode(q));
    if (!d.is_object()) return out;
    for (const json& s : d["result"])
      out[s["metric"].value("instance", "")] = std::stod(s["value"][1].get<std::string>());
    return out;
  }
  bool Stop() {
    if (!proc_) return true;
    proc_->Signal(SIGTERM);
    int status = 0;
    return proc_->WaitExit(Seconds(kWaitS), &status);
  }
  std::string log() const { return proc_ ? proc_->err() : failed_; }

 private:
  uint16_t port_ = 0;
  std::unique_ptr<Child> proc_;
  std::string failed_;
};

// promtool's own check of a scrape: the format and its naming rules.
void ExpectPromtoolPasses(const TempDir& dir, const std::string& text) {
  ASSERT_TRUE(dir.WriteText("scrape.txt", text));
  Child c;
  ASSERT_TRUE(c.Start(
      "/bin/sh", {"-c", std::string("exec \"$0\" check metrics < scrape.txt"), R94_PROMTOOL_BIN},
      dir.path()));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status));
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << c.out() << c.err() << "\n" << text;
  EXPECT_EQ(c.out() + c.err(), "") << "promtool has remarks";
}

// Two terminals scraped once a second with the token: each one's link
// state, frame rate and power-on warning reach Prometheus; the link of one
// pulled, the alert fires for that one alone.
TEST(FleetOps, PrometheusScrapesTwoTerminalsAndAlertsWhenALinkIsPulled) {
  Terminal a, b;
  ASSERT_TRUE(a.Start()) << a.term.err() << a.sim.err();
  ASSERT_TRUE(b.Start()) << b.term.err() << b.sim.err();
  const std::string ia = "127.0.0.1:" + std::to_string(a.port);
  const std::string ib = "127.0.0.1:" + std::to_string(b.port);

  // The text itself, once the terminal has the power-on warning.
  Response m;
  ASSERT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
    m = a.Get("/metrics");
    return m.status == 200 && m.body.find("code=\"100\"} 1\n") != std::string::npos;
  })) << m.raw;
  EXPECT_EQ(m.Header("content-type"), "text/plain; version=0.0.4; charset=utf-8");
  EXPECT_EQ(m.Header("cache-control"), "no-store");
  ExpectPromtoolPasses(a.dir, m.body);
  EXPECT_EQ(fleet::Get("127.0.0.1", a.port, "/metrics").status, 401) << "without the token";

  TempDir pdir;
  ASSERT_TRUE(pdir.WriteText("token", kToken));
  ASSERT_TRUE(pdir.WriteText("rules.yml", R"(groups:
  - name: r94
    rules:
      - alert: R94LinkDown
        expr: r94_link_up == 0
        for: 0s
      - alert: R94ErrorStanding
        expr: r94_error_code > 0
        for: 10m
)"));
  Prometheus prom;
  ASSERT_TRUE(prom.Start(pdir,
                         "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                         "rule_files: [" +
                             pdir.File("rules.yml") +
                             "]\n"
                             "scrape_configs:\n  - job_name: r94\n    authorization:\n"
                             "      credentials_file: " +
                             pdir.File("token") + "\n    static_configs:\n      - targets: ['" +
                             ia + "', '" + ib + "']\n"))
      << prom.log();

  const auto both = [&](const std::string& q, const std::function<bool(double)>& ok) {
    std::map<std::string, double> got;
    const bool held = e2e::WaitFor(Seconds(kWaitS), [&] {
      got = prom.Query(q);
      return got.count(ia) && got.count(ib) && ok(got[ia]) && ok(got[ib]);
    });
    std::string seen;
    for (const auto& [k, v] : got) seen += k + "=" + std::to_string(v) + " ";
    EXPECT_TRUE(held) << q << ": " << seen << "\n" << prom.log();
  };
  both("r94_link_up", [](double v) { return v == 1; });
  both("r94_link_state{state=\"up\"}", [](double v) { return v == 1; });
  both("r94_link_frames_per_second", [](double v) { return v > 1; });
  both("r94_alarms_raised_total{kind=\"warning\",code=\"100\"}", [](double v) { return v == 1; });
  both("r94_mode", [](double v) { return v == 12; });

  // The cable of the first pulled: its simulator gone.
  ASSERT_TRUE(a.sim.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(a.sim.WaitExit(Seconds(kWaitS), &status));
  json firing;
  const bool fired = e2e::WaitFor(Seconds(kWaitS), [&] {
    const json d = prom.Api("/api/v1/alerts");
    if (!d.is_object()) return false;
    for (const json& al : d["alerts"])
      if (al["labels"]["alertname"] == "R94LinkDown" && al["state"] == "firing") firing = al;
    return firing.is_object();
  });
  ASSERT_TRUE(fired) << prom.Api("/api/v1/alerts").dump() << "\n" << prom.log();
  EXPECT_EQ(firing["labels"]["instance"], ia);
  const json alerts = prom.Api("/api/v1/alerts");
  for (const json& al : alerts["alerts"]) EXPECT_NE(al["labels"]["instance"], ib) << al.dump();
  EXPECT_EQ(prom.Query("r94_link_up")[ib], 1);

  EXPECT_TRUE(prom.Stop());
  StopCleanly(a.term);
  StopCleanly(b.term);
}

// --- /journal --------------------------------------------------------------------

// Entries of 2024 in the rotated log and the current one, before the
// terminal appends its own; a range and a code pick some of both files.
const char kOld[] =
    "2024-05-07 09:00:01.000 +0200 error 50: ERROR 50: Value passes over / expected limits. "
    "[mode 1B]\n"
    "2024-05-07 09:00:05.000 +0200 none (was error 50) [mode 1B]\n"
    "2024-05-07 09:00:09.500 +0200 warning 106: Out of WSP [mode 0C]\n";
const char kNow[] =
    "2024-05-07 09:00:20.000 +0200 none (was warning 106) [mode 0C]\n"
    "2024-05-07 09:00:30.007 +0200 error 50: ERROR 50: Value passes over / expected limits. "
    "[mode 1B]\n"
    "2024-05-07 09:00:31.000 +0200 none (was error 50) [mode 1B]\n";

// A CSV text as RFC 4180 reads it: rows of fields, quotes undone.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      ++i;
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

std::vector<std::string> Times(const json& page) {
  std::vector<std::string> out;
  for (const json& e : page["entries"]) out.push_back(e["time"]);
  return out;
}

TEST(FleetOps, JournalGivesExactlyTheEntriesOfARangeAndCodesAcrossTheRotation) {
  Terminal t;
  ASSERT_TRUE(t.dir.WriteText("r94alarms.log.1", kOld));
  ASSERT_TRUE(t.dir.WriteText("r94alarms.log", kNow));
  ASSERT_TRUE(t.Start()) << t.term.err();
  ASSERT_TRUE(t.term.WaitStderr("alarm: warning 100", Seconds(kWaitS))) << t.term.err();

  // The range across both files, its end excluded, code 50 raised or cleared.
  Response r = t.Get("/journal?from=2024-05-07T07:00:01Z&to=2024-05-07T09:00:31%2B02:00&code=50");
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.Header("content-type"), "application/json");
  EXPECT_EQ(r.Header("cache-control"), "no-store");
  EXPECT_EQ(r.Header("x-content-type-options"), "nosniff");
  json j = json::parse(r.body);
  EXPECT_EQ(Times(j),
            (std::vector<std::string>{"2024-05-07T07:00:01.000Z", "2024-05-07T07:00:05.000Z",
                                      "2024-05-07T07:00:30.007Z"}));
  EXPECT_EQ(j["entries"][0]["line"]["text"], "ERROR 50: Value passes over / expected limits.");
  EXPECT_EQ(j["entries"][1]["event"], "cleared");
  EXPECT_EQ(j["entries"][1]["previous"]["code"], 50);
  EXPECT_TRUE(j["next"].is_null());

  // What this run wrote: the power-on warning, by a range in seconds.
  const long hour_ago = static_cast<long>(std::time(nullptr)) - 3600;
  r = t.Get("/journal?from=" + std::to_string(hour_ago) + "&code=100,101");
  j = json::parse(r.body);
  ASSERT_EQ(j["entries"].size(), 1u) << r.body;
  EXPECT_EQ(
      j["entries"][0]["line"],
      json({{"kind", "warning"}, {"code", 100}, {"text", "Power is off / Push START and GO"}}));
  EXPECT_EQ(j["entries"][0]["mode"], 12);

  // The same entries as a table.
  r = t.Get("/journal?format=csv&to=2024-05-08T00:00:00Z");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.Header("content-type"), "text/csv; charset=utf-8; header=present");
  const auto rows = ReadCsv(r.body);
  ASSERT_EQ(rows.size(), 7u) << r.body;
  for (const auto& row : rows) EXPECT_EQ(row.size(), 9u) << r.body;
  EXPECT_EQ(rows[0][0], "time");
  EXPECT_EQ(rows[3][5], "Out of WSP");
  EXPECT_EQ(rows[4][2], "cleared");
  EXPECT_EQ(rows[4][6], "warning");
  EXPECT_EQ(rows[4][7], "106");

  // Page by page through the Link headers: the whole journal once, in order.
  std::vector<std::string> paged;
  std::string path = "/journal?limit=2";
  for (int pages = 0; !path.empty(); ++pages) {
    ASSERT_LT(pages, 10);
    r = t.Get(path);
    ASSERT_EQ(r.status, 200) << path << "\n" << r.raw;
    j = json::parse(r.body);
    for (const std::string& s : Times(j)) paged.push_back(s);
    const std::string link = r.Header("link");
    EXPECT_EQ(link.empty(), j["next"].is_null());
    path = j["next"].is_null() ? "" : j["next"].get<std::string>();
    if (!path.empty()) {
      EXPECT_EQ(link, "<" + path + ">; rel=\"next\"");
    }
  }
  const json all = json::parse(t.Get("/journal").body);
  EXPECT_EQ(paged, Times(all));
  EXPECT_EQ(paged.size(), 7u);

  // The page links them.
  const std::string page = t.Get("/").body;
  for (const char* href :
       {"href=\"/journal\"", "href=\"/journal?format=csv\"", "href=\"/link\"", "href=\"/metrics\""})
    EXPECT_NE(page.find(href), std::string::npos) << href;

  EXPECT_EQ(t.Get("/journal?from=yesterday").status, 400);
  EXPECT_EQ(t.Get("/journal?limit=5000").status, 400);
  EXPECT_EQ(fleet::Get("127.0.0.1", t.port, "/journal").status, 401);
  StopCleanly(t.term);
}

// --- /link -----------------------------------------------------------------------

long After(const std::string& text, const std::string& label) {
  const size_t at = text.rfind(label);
  return at == std::string::npos ? -1 : std::strtol(text.c_str() + at + label.size(), nullptr, 10);
}

// The frames, rejections and bytes a test's controller sent, as /link and
// SIGUSR1's summary give them: the same numbers, each one the summary took
// between two readings of /link; and the last 'U' frame byte for byte.
TEST(FleetOps, LinkGivesTheCountersOfTheSummary) {
  TempDir dir;
  ASSERT_TRUE(dir.Write(kSettings, {0}));
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  Child term;
  ASSERT_TRUE(term.Start(
      R94PANEL_BIN, {"--headless", "--device", pty.slave(), "--http", "127.0.0.1:0"}, dir.path()));
  const uint16_t port = ServedPort(term);
  ASSERT_NE(port, 0) << term.err();
  ASSERT_TRUE(term.WaitStderr(": device opened\n", Seconds(kWaitS))) << term.err();

  Bytes status(89, 0);
  status[36] = 26;
  Bytes data(52, 0x11);
  data.insert(data.end(), status.begin(), status.end());
  // The others first: the last 'U' frame stays for the main loop to take.
  // Fewer bytes than the pty holds, so that no frame waits half written
  // long enough to count as timed out.
  ASSERT_TRUE(pty.Write(wire::Frame('Y', Bytes(6, 0x22))));
  ASSERT_TRUE(pty.Write({0x01, 0x02, 0x03}));
  Bytes bad = wire::Frame('U', data);
  bad.back() = static_cast<uint8_t>(bad.back() + 1);
  ASSERT_TRUE(pty.Write(bad));
  for (int i = 0; i < 10; ++i) {
    data[0] = static_cast<uint8_t>(i);
    ASSERT_TRUE(pty.Write(wire::Frame('U', data)));
    pty.Pending();
  }
  std::string hex;
  for (uint8_t v : data) {
    char t[3];
    std::snprintf(t, sizeof t, "%02x", v);
    hex += t;
  }

  json l1;
  ASSERT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
    const Response r = fleet::Get("127.0.0.1", port, "/link");
    l1 = json::parse(r.body, nullptr, false);
    return r.status == 200 && !l1.is_discarded() && l1["frames"]["total"] == 11 &&
           l1["rejected"]["total"] == 1 && l1["last_frames"]["U"].is_object() &&
           l1["last_frames"]["U"]["data"] == hex;
  })) << l1.dump();

  // The summary between two readings, until the two agree on what moves by
  // itself (the panel's state goes out every 3 s).
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 10);
    l1 = json::parse(fleet::Get("127.0.0.1", port, "/link").body);
    const int summaries = Child::Count(term.err(), "reconnects");
    ASSERT_TRUE(term.Signal(SIGUSR1));
    ASSERT_TRUE(term.WaitStderr("reconnects", Seconds(kWaitS), summaries + 1)) << term.err();
    json l2;
    // The pass that printed it has handed its counters over by the next pass.
    ASSERT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
      l2 = json::parse(fleet::Get("127.0.0.1", port, "/link").body);
      return l2["bytes_out"] >= After(term.err(), " out ");
    }));
    if (l1["bytes_out"] != l2["bytes_out"]) continue;
    const std::string& e = term.err();
    const std::string tail = e.substr(e.rfind("r94panel: frames "));
    EXPECT_EQ(l2["frames"]["total"], After(tail, "frames "));
    for (const char* t : {"U", "V", "W", "X", "Y", "Z"})
      EXPECT_EQ(l2["frames"][t], After(tail, std::string(" ") + t + " ")) << t;
    EXPECT_EQ(l2["replaced"], After(tail, "took them "));
    EXPECT_EQ(l2["rejected"]["total"], After(tail, "rejected "));
    EXPECT_EQ(l2["rejected"]["checksum"], After(tail, "checksum "));
    EXPECT_EQ(l2["rejected"]["time-out"], After(tail, "time-out "));
    EXPECT_EQ(l2["rejected"]["type"], After(tail, "type "));
    EXPECT_EQ(l2["rejected"]["start"], After(tail, "start byte in a frame "));
    EXPECT_EQ(l2["stray_bytes"], After(tail, "stray bytes "));
    EXPECT_EQ(l2["bytes_in"], After(tail, "bytes in "));
    EXPECT_EQ(l2["bytes_out"], After(tail, " out "));
    EXPECT_EQ(l2["messages_dropped"], After(tail, "("));
    EXPECT_EQ(l2["opens"], After(tail, "opens "));
    EXPECT_EQ(l2["reconnects"], After(tail, "reconnects "));
    EXPECT_EQ(l2["frames"]["total"], 11);
    EXPECT_EQ(l2["stray_bytes"], 3);
    EXPECT_EQ(l2["device"], pty.slave());
    break;
  }
  const json l = json::parse(fleet::Get("127.0.0.1", port, "/link").body);
  EXPECT_EQ(l["last_frames"]["U"]["length"], data.size());
  EXPECT_EQ(l["state"], "up");
  StopCleanly(term);
}

}  // namespace
