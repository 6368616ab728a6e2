// The operations' paths as pure functions: the Prometheus text made from a
// hand-over's copy, the time in each cycle phase, the link document, and the
// alarm journal read back from its files (the rotated one first), chosen by
// time and code, paged, and written as JSON and CSV.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fleet/journal_view.h"
#include "fleet/link_view.h"
#include "fleet/metrics.h"
#include "fleet/ops.h"

namespace {

using nlohmann::json;

// --- /metrics ------------------------------------------------------------------

struct Snapshot {
  MachineView view;
  OpsCounters ops;
};

// The link up with a few frames, manual mode, nothing on the line.
Snapshot Base() {
  Snapshot s;
  s.view.status.REZIM = 0;
  s.view.frames = 1;
  s.ops.link.state = LinkState::Up;
  s.ops.start_unix_ms = 1714979582250;
  return s;
}

// Every sample line of the text, by its name and labels.
std::map<std::string, std::string> Samples(const std::string& text) {
  std::map<std::string, std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t sp = line.rfind(' ');
    out[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return out;
}

struct MetricCase {
  const char* name;
  std::function<void(Snapshot&)> set;
  const char* sample;  // name{labels}
  const char* value;   // "" = absent
};

const MetricCase kMetrics[] = {
    {"the version and start", [](Snapshot&) {}, "r94_build_info{version=\"9.8.7\"}", "1"},
    {"start time in seconds", [](Snapshot&) {}, "r94_start_time_seconds", "1714979582.250"},
    {"link up", [](Snapshot&) {}, "r94_link_up", "1"},
    {"link silent is down", [](Snapshot& s) { s.ops.link.state = LinkState::Silent; },
     "r94_link_up", "0"},
    {"the state set marks the one it is in",
     [](Snapshot& s) { s.ops.link.state = LinkState::Garbled; },
     "r94_link_state{state=\"garbled\"}", "1"},
    {"and no other", [](Snapshot& s) { s.ops.link.state = LinkState::Garbled; },
     "r94_link_state{state=\"up\"}", "0"},
    {"frames by type", [](Snapshot& s) { s.ops.link.stats.accepted[5] = 7; },
     "r94_link_frames_total{type=\"Z\"}", "7"},
    {"a type never seen counts 0", [](Snapshot&) {}, "r94_link_frames_total{type=\"V\"}", "0"},
    {"rejections by cause", [](Snapshot& s) { s.ops.link.stats.rejected[1] = 3; },
     "r94_link_rejected_frames_total{cause=\"time-out\"}", "3"},
    {"bytes in", [](Snapshot& s) { s.ops.link.stats.bytes_in = 123456789012; },
     "r94_link_received_bytes_total", "123456789012"},
    {"bytes out", [](Snapshot& s) { s.ops.link.stats.bytes_out = 42; }, "r94_link_sent_bytes_total",
     "42"},
    {"reconnects are the opens after the first", [](Snapshot& s) { s.ops.link.stats.opens = 4; },
     "r94_link_reconnects_total", "3"},
    {"frames a second", [](Snapshot& s) { s.ops.link.frames_per_s = 79.3651; },
     "r94_link_frames_per_second", "79.365"},
    {"the mode code", [](Snapshot& s) { s.view.status.REZIM = 27; }, "r94_mode", "27"},
    {"an error's code", [](Snapshot& s) { s.view.status.ERROD = 50; }, "r94_error_code", "50"},
    {"an error is no warning", [](Snapshot& s) { s.view.status.ERROD = 50; }, "r94_warning_code",
     "0"},
    {"a warning's code", [](Snapshot& s) { s.view.status.ERROD = 106; }, "r94_warning_code", "106"},
    {"the attention flag", [](Snapshot& s) { s.view.status.BITY = 0x01; }, "r94_attention", "1"},
    {"alarms by code",
     [](Snapshot& s) {
       s.ops.alarms.Count({MsgLineKind::Error, 50});
       s.ops.alarms.Count({MsgLineKind::Error, 50});
     },
     "r94_alarms_raised_total{kind=\"error\",code=\"50\"}", "2"},
    {"a warning's code is a warning",
     [](Snapshot& s) {
       s.ops.alarms.Count({MsgLineKind::Warning, 106});
     },
     "r94_alarms_raised_total{kind=\"warning\",code=\"106\"}", "1"},
    {"a code never raised is not listed", [](Snapshot&) {},
     "r94_alarms_raised_total{kind=\"error\",code=\"50\"}", ""},
    {"the link lost, counted from the start", [](Snapshot&) {},
     "r94_alarms_raised_total{kind=\"link\"}", "0"},
    {"the link lost",
     [](Snapshot& s) {
       s.ops.alarms.Count({MsgLineKind::LinkLost, 0});
     },
     "r94_alarms_raised_total{kind=\"link\"}", "1"},
    {"a cleared line is no alarm",
     [](Snapshot& s) {
       s.ops.alarms.Count({MsgLineKind::None, 0});
     },
     "r94_alarms_raised_total{kind=\"attention\"}", "0"},
    {"time in a phase, in seconds",
     [](Snapshot& s) {
       s.ops.phases.Pass(true, 3, 1000000);
       s.ops.phases.Pass(true, 4, 3500000);
     },
     "r94_cycle_phase_seconds_total{phase=\"3\"}", "2.500000"},
    {"a phase just entered shows 0",
     [](Snapshot& s) {
       s.ops.phases.Pass(true, 3, 1000000);
       s.ops.phases.Pass(true, 4, 3500000);
     },
     "r94_cycle_phase_seconds_total{phase=\"4\"}", "0.000000"},
    {"a phase never seen is not listed", [](Snapshot&) {},
     "r94_cycle_phase_seconds_total{phase=\"0\"}", ""},
    {"the current phase", [](Snapshot& s) { s.view.status.AUT_STAV = 13; }, "r94_cycle_phase",
     "13"},
};

TEST(Metrics, EachValueFromItsCounter) {
  for (const MetricCase& c : kMetrics) {
    SCOPED_TRACE(c.name);
    Snapshot s = Base();
    c.set(s);
    const auto samples = Samples(MetricsText(s.view, s.ops, "9.8.7"));
    const auto it = samples.find(c.sample);
    if (*c.value == 0) {
      EXPECT_EQ(it, samples.end()) << c.sample;
    } else {
      ASSERT_NE(it, samples.end()) << c.sample;
      EXPECT_EQ(it->second, c.value) << c.sample;
    }
  }
}

// The format's rules the scrapers hold to: each family's HELP and TYPE once,
// before its samples, which come together; counters named _total; names of
// the terminal's own prefix.
TEST(Metrics, EveryFamilyTypedOnceBeforeItsSamples) {
  Snapshot s = Base();
  s.ops.alarms.Count({MsgLineKind::Error, 7});
  s.ops.alarms.Count({MsgLineKind::Warning, 200});
  s.ops.phases.Pass(true, 1, 0);
  s.ops.phases.Pass(true, 2, 10);
  const std::string text = MetricsText(s.view, s.ops, "1.0");
  ASSERT_EQ(text.back(), '\n');
  std::istringstream in(text);
  std::string line, current, type;
  std::set<std::string> done;
  int samples = 0;
  while (std::getline(in, line)) {
    SCOPED_TRACE(line);
    std::istringstream words(line);
    std::string first, second, name;
    words >> first >> second;
    if (first == "#") {
      words >> name;
      ASSERT_TRUE(second == "HELP" || second == "TYPE");
      if (second == "HELP") {
        EXPECT_EQ(done.count(name), 0u) << "a family twice";
        if (!current.empty()) done.insert(current);
        current = name;
        type.clear();
      } else {
        EXPECT_EQ(name, current) << "TYPE after its HELP";
        words >> type;
        EXPECT_TRUE(type == "gauge" || type == "counter");
        EXPECT_EQ(type == "counter", name.ends_with("_total"));
      }
      continue;
    }
    const std::string metric = first.substr(0, first.find('{'));
    EXPECT_EQ(metric, current) << "a sample outside its family";
    EXPECT_FALSE(type.empty());
    EXPECT_TRUE(metric.starts_with("r94_"));
    ++samples;
  }
  EXPECT_GT(samples, 30);
}

TEST(Metrics, LabelValuesEscaped) {
  EXPECT_EQ(LabelValue("1.0"), "1.0");
  EXPECT_EQ(LabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
  Snapshot s = Base();
  EXPECT_NE(MetricsText(s.view, s.ops, "x\"y").find("r94_build_info{version=\"x\\\"y\"} 1\n"),
            std::string::npos);
}

// --- Time in each phase -------------------------------------------------------

struct PhasePass {
  bool known;
  uint8_t phase;
  int64_t t_us;
};
struct PhaseCase {
  const char* name;
  std::vector<PhasePass> passes;
  std::map<int, int64_t> us;  // phases that must be seen, with their time
  std::vector<int> unseen;
};

const PhaseCase kPhases[] = {
    {"the first pass only starts the clock", {{true, 2, 5000000}}, {{2, 0}}, {0}},
    {"the time to the next pass goes to the phase shown",
     {{true, 0, 0}, {true, 2, 1000}, {true, 2, 3000}, {true, 0, 3500}},
     {{0, 1000}, {2, 2500}},
     {}},
    {"without the link nothing is counted, and nothing seen",
     {{true, 1, 0}, {false, 5, 1000}, {false, 5, 9000}, {true, 1, 10000}},
     {{1, 1000}},
     {5}},
    {"a clock that steps back adds nothing",
     {{true, 1, 5000}, {true, 1, 4000}, {true, 1, 4500}},
     {{1, 500}},
     {}},
};

TEST(PhaseClock, TimeGoesToThePhaseThePassShowed) {
  for (const PhaseCase& c : kPhases) {
    SCOPED_TRACE(c.name);
    PhaseClock clock;
    for (const PhasePass& p : c.passes) clock.Pass(p.known, p.phase, p.t_us);
    for (const auto& [phase, us] : c.us) {
      EXPECT_TRUE(clock.Seen(static_cast<uint8_t>(phase))) << phase;
      EXPECT_EQ(clock.Us(static_cast<uint8_t>(phase)), us) << phase;
    }
    for (int phase : c.unseen) EXPECT_FALSE(clock.Seen(static_cast<uint8_t>(phase))) << phase;
  }
}

// --- /link --------------------------------------------------------------------

TEST(LinkDocument, TheMonitorsCountersAndTheLastFrames) {
  OpsCounters o;
  LinkStats& s = o.link.stats;
  s.accepted[0] = 10;
  s.accepted[3] = 2;
  s.rejected[0] = 4;
  s.rejected[3] = 1;
  s.stray = 5;
  s.bytes_in = 1500;
  s.bytes_out = 22;
  s.sends_dropped = 1;
  s.opens = 3;
  s.replaced = 6;
  s.last_frame_us = 9000000;
  o.link.state = LinkState::Silent;
  o.link.state_since_us = 4000000;
  o.link.now_us = 10000000;
  o.link.frames_per_s = 12.5;
  o.last_frames[3][0] = 'X';
  o.last_frames[3][1] = 3;
  o.last_frames[3][2] = 0x0A;
  o.last_frames[3][3] = 0xFF;
  o.last_frames[3][4] = 0x00;
  const json j = json::parse(LinkDocument(o, "/dev/ttyUSB0"));
  EXPECT_EQ(j["device"], "/dev/ttyUSB0");
  EXPECT_EQ(j["state"], "silent");
  EXPECT_EQ(j["state_text"], "no frames");
  EXPECT_DOUBLE_EQ(j["state_for_s"].get<double>(), 6.0);
  EXPECT_DOUBLE_EQ(j["frames_per_s"].get<double>(), 12.5);
  EXPECT_EQ(j["frames"],
            json({{"total", 12}, {"U", 10}, {"V", 0}, {"W", 0}, {"X", 2}, {"Y", 0}, {"Z", 0}}));
  EXPECT_EQ(j["rejected"],
            json({{"total", 5}, {"checksum", 4}, {"time-out", 0}, {"type", 0}, {"start", 1}}));
  EXPECT_EQ(j["stray_bytes"], 5);
  EXPECT_EQ(j["bytes_in"], 1500);
  EXPECT_EQ(j["bytes_out"], 22);
  EXPECT_EQ(j["messages_dropped"], 1);
  EXPECT_EQ(j["opens"], 3);
  EXPECT_EQ(j["reconnects"], 2);
  EXPECT_EQ(j["replaced"], 6);
  EXPECT_DOUBLE_EQ(j["last_frame_s_ago"].get<double>(), 1.0);
  EXPECT_EQ(j["last_frames"]["X"], json({{"length", 3}, {"data", "0aff00"}}));
  EXPECT_TRUE(j["last_frames"]["U"].is_null());

  OpsCounters none;
  EXPECT_TRUE(json::parse(LinkDocument(none, "x"))["last_frame_s_ago"].is_null());
}

// --- The journal's lines and times ------------------------------------------------

struct LineCase {
  const char* line;
  bool ok;
  int64_t unix_ms = 0;
  MsgLine now{}, was{};
  int mode = -1;
  const char* text = "";
};

constexpr int64_t k0913 = 1715065982250;  // 2024-05-07 07:13:02.250 UTC

const LineCase kLines[] = {
    {"2024-05-07 09:13:02.250 +0200 error 50: ERROR 50: Value passes over / expected limits. "
     "[mode 1B]",
     true,
     k0913,
     {MsgLineKind::Error, 50},
     {},
     27,
     "ERROR 50: Value passes over / expected limits."},
    {"2024-05-07 07:13:02.250 +0000 warning 106: Out of WSP [mode 0C]",
     true,
     k0913,
     {MsgLineKind::Warning, 106},
     {},
     12,
     "Out of WSP"},
    {"2024-05-06 23:43:02.250 -0730 error 12 [mode 00]",
     true,
     k0913,
     {MsgLineKind::Error, 12},
     {},
     0,
     ""},
    {"2024-05-07 09:13:02.250 +0200 attention: ATTENTION, some data [mode FF]",
     true,
     k0913,
     {MsgLineKind::Attention, 0},
     {},
     255,
     "ATTENTION, some data"},
    {"2024-05-07 09:13:02.250 +0200 link lost: Display is not refreshed. [mode 1b]",
     true,
     k0913,
     {MsgLineKind::LinkLost, 0},
     {},
     27,
     "Display is not refreshed."},
    {"2024-05-07 09:13:02.250 +0200 none (was error 50) [mode 1B]",
     true,
     k0913,
     {},
     {MsgLineKind::Error, 50},
     27,
     ""},
    {"2024-05-07 09:13:02.250 +0200 none (was link lost) [mode 1B]",
     true,
     k0913,
     {},
     {MsgLineKind::LinkLost, 0},
     27,
     ""},
    {"2024-05-07 09:13:02.250 +0200 warning 106: a text [with brackets] [mode 0C]\r",
     true,
     k0913,
     {MsgLineKind::Warning, 106},
     {},
     12,
     "a text [with brackets]"},
    {"2024-05-07 09:13:02.250 +0200 warning 106: no mode",
     true,
     k0913,
     {MsgLineKind::Warning, 106},
     {},
     -1,
     "no mode"},
    // Not the journal's.
    {"2024-05-07 09:13:02.250 +0200 none (was none) [mode 1B]", false},
    {"2024-05-07 09:13:02.250 +0200 error 300: big [mode 1B]", false},
    {"2024-05-07 09:13:02.250 +0200 fault 3: x [mode 1B]", false},
    {"2024-05-07 09:13:02 +0200 error 50: no milliseconds", false},
    {"2024-02-30 09:13:02.250 +0200 error 50: no such day", false},
    {"2024-05-07 09:13:02.250 +0200", false},
    {"1970-01-01 00:30:00.000 +0100 error 50: before 1970 UTC", false},
    {"2024-05-07 09:13:02.2", false},
    {"", false},
};

TEST(JournalLines, EachFormTheJournalWrites) {
  const std::string longest =
      "2024-05-07 09:13:02.250 +0200 warning 106: " + std::string(1024 - 43 - 10, 'x') +
      " [mode 0C]";
  ASSERT_EQ(longest.size(), 1024u);
  JournalRecord r;
  EXPECT_TRUE(ParseJournalLine(longest, &r));
  EXPECT_FALSE(ParseJournalLine(longest.substr(0, 44) + "x" + longest.substr(44), &r))
      << "no text of the journal's is that long";
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.line);
    JournalRecord r;
    ASSERT_EQ(ParseJournalLine(c.line, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.unix_ms, c.unix_ms);
    EXPECT_EQ(r.line, c.now);
    EXPECT_EQ(r.was, c.was);
    EXPECT_EQ(r.mode, c.mode);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.logged, std::string(c.line).substr(0, 29));
  }
}

struct TimeCase {
  const char* text;
  bool ok;
  int64_t unix_ms = 0;
};

const TimeCase kTimes[] = {
    {"1715065982", true, 1715065982000},
    {"1715065982.25", true, 1715065982250},
    {"1715065982.2509", true, 1715065982250},
    {"2024-05-07T07:13:02.250Z", true, k0913},
    {"2024-05-07T09:13:02.250+02:00", true, k0913},
    {"2024-05-07T09:13:02.250 02:00", true, k0913},  // '+' as a query string decodes it
    {"2024-05-07T09:13:02.250+0200", true, k0913},
    {"2024-05-06T23:43:02.25-07:30", true, k0913},
    {"2024-05-07T07:13Z", true, k0913 - 2250},
    {"2024-05-07t07:13:02.250z", true, k0913},
    {"2024-02-29T00:00:00Z", true, 1709164800000},
    {"1970-01-01T00:00:00Z", true, 0},
    {"2024-05-07T07:13:02", false},  // no zone: whose local time?
    {"2023-02-29T00:00:00Z", false},
    {"2024-05-07T24:00:00Z", false},
    {"2024-05-07", false},
    {"1969-12-31T23:59:59Z", false},
    {"1970-01-01T00:30:00+01:00", false},
    {"-5", false},
    {"17150.65.982", false},
    {"", false},
    {"now", false},
};

TEST(JournalTimes, SecondsOrIsoWithAZone) {
  for (const TimeCase& c : kTimes) {
    SCOPED_TRACE(c.text);
    int64_t ms = -1;
    ASSERT_EQ(ParseTimeArg(c.text, &ms), c.ok);
    if (c.ok) {
      EXPECT_EQ(ms, c.unix_ms);
    }
  }
}

struct QueryCase {
  JournalArgs args;
  const char* error;  // "" = taken
};

const QueryCase kQueries[] = {
    {{"csv", "1715065982", "2024-05-07T09:13:02Z", "50,106", "5", "1715065982250-2"}, ""},
    {{"xml"}, "format is json or csv"},
    {{nullptr, "yesterday"}, "from is seconds since 1970"},
    {{nullptr, nullptr, "2024-05-07"}, "to is seconds since 1970"},
    {{nullptr, nullptr, nullptr, "0"}, "code is a list of codes 1..255"},
    {{nullptr, nullptr, nullptr, "50,"}, "code is a list of codes 1..255"},
    {{nullptr, nullptr, nullptr, "256"}, "code is a list of codes 1..255"},
    {{nullptr, nullptr, nullptr, nullptr, "1001"}, "limit is 1..1000"},
    {{nullptr, nullptr, nullptr, nullptr, "0"}, "limit is 1..1000"},
    {{nullptr, nullptr, nullptr, nullptr, nullptr, "12"}, "after is the cursor"},
};

TEST(JournalQuery, ArgumentsOutOfTheirFormSayWhich) {
  for (const QueryCase& c : kQueries) {
    SCOPED_TRACE(c.error);
    JournalQuery q;
    std::string why;
    const bool ok = ParseJournalQuery(c.args, &q, &why);
    EXPECT_EQ(ok, *c.error == 0) << why;
    if (!ok) {
      EXPECT_TRUE(why.starts_with(c.error)) << why;
    }
  }
  JournalQuery q;
  std::string why;
  ASSERT_TRUE(ParseJournalQuery(kQueries[0].args, &q, &why));
  EXPECT_TRUE(q.csv);
  EXPECT_EQ(q.from_ms, 1715065982000);
  EXPECT_EQ(q.to_ms, 1715073182000);
  EXPECT_TRUE(q.codes[50] && q.codes[106] && !q.codes[51]);
  EXPECT_EQ(q.limit, 5u);
  EXPECT_EQ(q.after_ms, 1715065982250);
  EXPECT_EQ(q.after_n, 2u);
}

// --- The journal's files ------------------------------------------------------------

struct Folder {
  Folder() {
    path = (std::filesystem::temp_directory_path() /
            ("r94journal-" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "-" +
             std::to_string(std::rand())))
               .string();
    std::filesystem::create_directories(path);
  }
  ~Folder() { std::filesystem::remove_all(path); }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path + "/" + name, std::ios::binary) << text;
  }
  std::string path;
};

std::string Stamp(int sec, int ms) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "2024-05-07 09:%02d:%02d.%03d +0200", sec / 60, sec % 60, ms);
  return buf;
}
int64_t At(int sec, int ms) { return 1715065200000 + sec * 1000LL + ms; }  // 07:00:00 UTC

// The rotated log: entries from 09:00:01 on; the current one goes on from
// 09:00:20, with two entries in one millisecond, a line of another program
// and a line still being written.
struct Logs {
  Logs() {
    dir.Write("r94alarms.log.1", Stamp(1, 0) + " error 50: ERROR 50 [mode 1B]\n" + Stamp(5, 0) +
                                     " none (was error 50) [mode 1B]\n" + Stamp(9, 500) +
                                     " warning 106: Out of WSP [mode 0C]\n");
    dir.Write("r94alarms.log", Stamp(20, 0) + " none (was warning 106) [mode 0C]\n" +
                                   "some other line\n" + Stamp(30, 7) +
                                   " link lost: Display is not refreshed. [mode 0C]\n" +
                                   Stamp(30, 7) + " none (was link lost) [mode 0C]\n" +
                                   Stamp(40, 0) + " error 51: ERROR 51, \"quoted\" [mode 1B]\n" +
                                   Stamp(50, 0) + " error 52: being writ");
  }
  std::string log() const { return dir.path + "/r94alarms.log"; }
  Folder dir;
};

std::vector<int64_t> Times(const JournalPage& p) {
  std::vector<int64_t> out;
  for (const JournalRecord& r : p.entries) out.push_back(r.unix_ms);
  return out;
}

JournalQuery Query(JournalArgs a) {
  JournalQuery q;
  std::string why;
  EXPECT_TRUE(ParseJournalQuery(a, &q, &why)) << why;
  return q;
}

struct PickCase {
  const char* name;
  JournalArgs args;
  std::vector<int64_t> times;
};

const PickCase kPicks[] = {
    {"everything, the rotated file first",
     {},
     {At(1, 0), At(5, 0), At(9, 500), At(20, 0), At(30, 7), At(30, 7), At(40, 0)}},
    {"a range across the rotation, its end left out",
     {nullptr, "2024-05-07T07:00:05Z", "2024-05-07T09:00:30.007+02:00"},
     {At(5, 0), At(9, 500), At(20, 0)}},
    {"epoch seconds", {nullptr, "1715065209.5", "1715065209.501"}, {At(9, 500)}},
    {"a code raised or cleared", {nullptr, nullptr, nullptr, "106"}, {At(9, 500), At(20, 0)}},
    {"codes and a range",
     {nullptr, "2024-05-07T07:00:02Z", nullptr, "50,51"},
     {At(5, 0), At(40, 0)}},
    {"nothing in the range", {nullptr, "2024-05-07T08:00:00Z"}, {}},
};

TEST(JournalFiles, RangeAndCodeAcrossTheRotatedFile) {
  const Logs logs;
  for (const PickCase& c : kPicks) {
    SCOPED_TRACE(c.name);
    const JournalPage p = ReadJournalPage(logs.log(), Query(c.args));
    EXPECT_EQ(Times(p), c.times);
    EXPECT_EQ(p.next, "");
  }
}

TEST(JournalFiles, WithoutTheRotatedFileOrAnyFile) {
  const Logs logs;
  std::filesystem::remove(logs.log() + ".1");
  EXPECT_EQ(Times(ReadJournalPage(logs.log(), Query({}))),
            (std::vector<int64_t>{At(20, 0), At(30, 7), At(30, 7), At(40, 0)}));
  std::filesystem::remove(logs.log());
  EXPECT_TRUE(ReadJournalPage(logs.log(), Query({})).entries.empty());
}

// A power cut in the middle of a line, and the next start's first entry
// appended to what was left of it: that entry is read.
TEST(JournalFiles, AnEntryAfterALineCutShort) {
  const Logs logs;
  std::filesystem::remove(logs.log() + ".1");
  logs.dir.Write("r94alarms.log", Stamp(1, 0) + " error 50: ERROR 50 [mode 1B]\n" + Stamp(2, 0) +
                                      " warning 1" + Stamp(60, 0) +
                                      " warning 100: Power is off [mode 0C]\n");
  const JournalPage p = ReadJournalPage(logs.log(), Query({}));
  EXPECT_EQ(Times(p), (std::vector<int64_t>{At(1, 0), At(60, 0)}));
  ASSERT_EQ(p.entries.size(), 2u);
  EXPECT_EQ(p.entries[1].text, "Power is off");
}

// Page after page through the next links gives every entry once, in order,
// also when a page ends between two entries of one millisecond.
TEST(JournalFiles, PagesFollowEachOtherExactly) {
  const Logs logs;
  for (const char* limit : {"1", "2", "3", "4", "5"}) {
    SCOPED_TRACE(limit);
    std::vector<int64_t> all;
    JournalArgs a;
    a.limit = limit;
    a.code = nullptr;
    std::string after;
    int pages = 0;
    for (;;) {
      a.after = after.empty() ? nullptr : after.c_str();
      const JournalPage p = ReadJournalPage(logs.log(), Query(a));
      ASSERT_LE(p.entries.size(), static_cast<size_t>(std::stoi(limit)));
      for (int64_t t : Times(p)) all.push_back(t);
      ASSERT_LT(++pages, 10);
      if (p.next.empty()) break;
      ASSERT_TRUE(p.next.starts_with("/journal?limit=" + std::string(limit) + "&after=")) << p.next;
      after = p.next.substr(p.next.find("after=") + 6);
    }
    EXPECT_EQ(all, (std::vector<int64_t>{At(1, 0), At(5, 0), At(9, 500), At(20, 0), At(30, 7),
                                         At(30, 7), At(40, 0)}));
  }
}

// The next link keeps the query's choice, in a form a time argument takes.
TEST(JournalFiles, TheNextLinkKeepsTheQuery) {
  const Logs logs;
  JournalArgs a;
  a.format = "csv";
  a.from = "2024-05-07T09:00:00+02:00";
  a.to = "1715065300";
  a.code = "50,106";
  a.limit = "1";
  const JournalPage p = ReadJournalPage(logs.log(), Query(a));
  EXPECT_EQ(p.next,
            "/journal?format=csv&from=1715065200.000&to=1715065300.000&code=50%2C106&limit=1&"
            "after=1715065201000-1");
}

// --- JSON and CSV --------------------------------------------------------------------

TEST(JournalOutput, JsonEntriesAsTheEventsOfTheStateDocument) {
  const Logs logs;
  const json j = json::parse(JournalJson(ReadJournalPage(logs.log(), Query({}))));
  ASSERT_EQ(j["entries"].size(), 7u);
  EXPECT_TRUE(j["next"].is_null());
  EXPECT_EQ(j["entries"][0],
            json({{"time", "2024-05-07T07:00:01.000Z"},
                  {"logged", "2024-05-07 09:00:01.000 +0200"},
                  {"event", "raised"},
                  {"line", {{"kind", "error"}, {"code", 50}, {"text", "ERROR 50"}}},
                  {"mode", 27}}));
  EXPECT_EQ(j["entries"][1]["event"], "cleared");
  EXPECT_EQ(j["entries"][1]["line"], json({{"kind", "none"}}));
  EXPECT_EQ(j["entries"][1]["previous"]["kind"], "error");
  EXPECT_EQ(j["entries"][1]["previous"]["code"], 50);
  EXPECT_EQ(j["entries"][4]["event"], "link lost");
  EXPECT_EQ(j["entries"][4]["line"]["kind"], "link");
  EXPECT_EQ(j["entries"][5]["event"], "link back");
}

// A damaged file's byte that is no UTF-8, and a device named so, come out
// as U+FFFD: the answer is made, never an exception on the server's thread.
TEST(JournalOutput, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  JournalPage page;
  page.entries.resize(1);
  ASSERT_TRUE(ParseJournalLine("2024-05-07 09:13:02.250 +0200 warning 106: Out \xff WSP [mode 0C]",
                               &page.entries[0]));
  const json j = json::parse(JournalJson(page));
  EXPECT_EQ(j["entries"][0]["line"]["text"], "Out \xEF\xBF\xBD WSP");
  OpsCounters o;
  EXPECT_EQ(json::parse(LinkDocument(o, "/dev/tty\xc3"))["device"], "/dev/tty\xEF\xBF\xBD");
}

struct CsvCase {
  const char* text;
  const char* field;
};

const CsvCase kCsv[] = {
    {"plain", "plain"},
    {"", ""},
    {"a, b", "\"a, b\""},
    {"say \"hi\"", "\"say \"\"hi\"\"\""},
    {"two\nlines", "\"two\nlines\""},
    {"cr\r", "\"cr\r\""},
    {"Value passes over / expected limits.", "Value passes over / expected limits."},
};

TEST(JournalOutput, CsvFieldsQuotedWhereTheyMustBe) {
  for (const CsvCase& c : kCsv) EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

// The table a spreadsheet gets: a header, one row per entry, CRLF, the
// quoted text read back whole.
TEST(JournalOutput, CsvRowsReadBackAsTheEntries) {
  const Logs logs;
  const std::string csv = JournalCsv(ReadJournalPage(logs.log(), Query({})));
  std::vector<std::string> rows;
  for (size_t at = 0; at < csv.size();) {
    const size_t end = csv.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    rows.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], "time,logged,event,kind,code,text,previous_kind,previous_code,mode");
  EXPECT_EQ(rows[1],
            "2024-05-07T07:00:01.000Z,2024-05-07 09:00:01.000 +0200,raised,error,50,ERROR 50,,,27");
  EXPECT_EQ(rows[2],
            "2024-05-07T07:00:05.000Z,2024-05-07 09:00:05.000 +0200,cleared,none,,,error,"
            "50,27");
  EXPECT_EQ(rows[7],
            "2024-05-07T07:00:40.000Z,2024-05-07 09:00:40.000 +0200,raised,error,51,"
            "\"ERROR 51, \"\"quoted\"\"\",,,27");
}

}  // namespace
