// The link's diagnosis, end to end: the built terminal on a pseudo-terminal
// whose other end is a controller that says nothing, one that sends bytes
// that never make a frame (a wrong speed or parity looks like that), one
// whose frames all fail the checksum, and a good one. Each must give its
// state line on stderr, stamped, once; SIGUSR1 must give the counters.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/band.h"
#include "e2e/window.h"

namespace {

using e2e::Bytes;
using e2e::Child;
using e2e::Pty;
using e2e::Seconds;
using e2e::TempDir;

using e2e::kWaitS;

using wire::Frame;

enum class Line : uint8_t { Silent, Random, BadChecksum, Good };

// What the controller's side writes every 20 ms while it talks.
Bytes Chunk(Line line, std::mt19937* rng) {
  switch (line) {
    case Line::Silent: return {};
    case Line::Random: {
      // Any byte, but never a type byte right after a start byte: no frame
      // can ever begin, as on a line at the wrong speed.
      Bytes b(48);
      for (size_t i = 0; i < b.size(); ++i) {
        uint8_t v = static_cast<uint8_t>((*rng)());
        if (i > 0 && b[i - 1] == 0xAA && v >= 0x55 && v <= 0x5A) v ^= 0x80;
        b[i] = v;
      }
      return b;
    }
    case Line::BadChecksum: {
      Bytes f = Frame('U', Bytes(141, 0x21));
      f.back() = static_cast<uint8_t>(f.back() + 1);
      return f;
    }
    case Line::Good: return Frame('U', Bytes(141, 0x21));
  }
  return {};
}

// The controller's side, on its own thread, until told to stop or pause,
// or after `chunks` writes (-1: no end).
class Controller {
 public:
  Controller(Pty* pty, Line line, int chunks = -1)
      : pty_(pty), line_(line), left_(chunks), thread_([this] { Run(); }) {}
  ~Controller() {
    stop_ = true;
    thread_.join();
  }
  void Pause(bool p) { paused_ = p; }

 private:
  void Run() {
    std::mt19937 rng(94);
    while (!stop_) {
      if (!paused_ && left_ != 0) {
        const Bytes b = Chunk(line_, &rng);
        if (!b.empty()) pty_->Write(b);
        if (left_ > 0) --left_;
      }
      pty_->Pending();  // the panel's messages, unread otherwise
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the line's pace, not a wait
    }
  }
  Pty* pty_;
  Line line_;
  int left_;
  std::atomic<bool> stop_{false}, paused_{false};
  std::thread thread_;
};

void StopCleanly(Child& c) {
  ASSERT_TRUE(c.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "no exit after the signal";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nstderr:\n" << c.err();
}

// "2024-05-07 09:13:02.250 +0200 r94panel: <device>: <text>" on a line of its own.
bool HasStampedLine(const std::string& err, const std::string& device, const std::string& text) {
  const std::regex line(
      "(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} [+-]\\d{4} "
      "r94panel: " +
      std::regex_replace(device, std::regex("[/.]"), "\\$&") + ": " +
      std::regex_replace(text, std::regex("[.,()]"), "\\$&") + "\n");
  return std::regex_search(err, line);
}

// The number after `label` in the summary's lines.
long CountAfter(const std::string& err, const std::string& label) {
  const size_t at = err.rfind(label);
  return at == std::string::npos ? -1 : std::strtol(err.c_str() + at + label.size(), nullptr, 10);
}

const char kGarbled[] =
    "bytes but no valid frame for 5 s: check the speed 115200, 8 data bits, even parity, 1 stop "
    "bit, and the cable";

struct DiagCase {
  const char* name;
  Line line;
  const char* state;    // the line that must come after "device opened"
  const char* counter;  // a summary counter that must be above 0 ("" none)
};

void PrintTo(const DiagCase& c, std::ostream* os) { *os << c.name; }

class Diagnosis : public ::testing::TestWithParam<DiagCase> {};

TEST_P(Diagnosis, SaysWhatTheLineDoesOnce) {
  const DiagCase& tc = GetParam();
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  Controller controller(&pty, tc.line);

  ASSERT_TRUE(c.WaitStderr(std::string(": ") + tc.state + "\n", Seconds(kWaitS))) << c.err();
  EXPECT_TRUE(HasStampedLine(c.err(), pty.slave(), "device opened")) << c.err();
  EXPECT_TRUE(HasStampedLine(c.err(), pty.slave(), tc.state)) << c.err();
  EXPECT_LT(c.err().find("device opened"), c.err().find(tc.state)) << c.err();

  ASSERT_TRUE(c.Signal(SIGUSR1));
  ASSERT_TRUE(c.WaitStderr("reconnects", Seconds(kWaitS))) << c.err();
  if (*tc.counter) {
    EXPECT_GT(CountAfter(c.err(), tc.counter), 0) << c.err();
  }
  if (tc.line != Line::Good) {
    EXPECT_EQ(CountAfter(c.err(), "frames "), 0) << c.err();
  }
  StopCleanly(c);
  EXPECT_EQ(Child::Count(c.err(), std::string(": ") + tc.state + "\n"), 1) << c.err();
  EXPECT_EQ(Child::Count(c.err(), "device opened\n"), 1) << c.err();
  if (tc.line != Line::Good) {
    EXPECT_EQ(Child::Count(c.err(), "link up"), 0) << c.err();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Diagnosis,
    ::testing::Values(DiagCase{"NothingComes", Line::Silent, "no frames for 5 s", ""},
                      DiagCase{"RandomBytes", Line::Random, kGarbled, "stray bytes "},
                      DiagCase{"EveryChecksumWrong", Line::BadChecksum, kGarbled, "checksum "},
                      DiagCase{"GoodFrames", Line::Good, "link up", "U "}),
    [](const auto& info) { return std::string(info.param.name); });

// A good controller that falls silent and comes back: each change once, in
// order, and the link up is said on the first connection too.
TEST(Diagnosis, SilenceAndBack) {
  TempDir dir;
  Pty pty;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  Controller controller(&pty, Line::Good);
  ASSERT_TRUE(c.WaitStderr(": link up\n", Seconds(kWaitS))) << c.err();
  controller.Pause(true);
  ASSERT_TRUE(c.WaitStderr(": no frames for 5 s\n", Seconds(kWaitS))) << c.err();
  controller.Pause(false);
  ASSERT_TRUE(c.WaitStderr(": link back\n", Seconds(kWaitS))) << c.err();
  StopCleanly(c);
  const std::string& e = c.err();
  EXPECT_LT(e.find("device opened"), e.find("link up")) << e;
  EXPECT_LT(e.find("link up"), e.find("no frames for 5 s")) << e;
  EXPECT_LT(e.find("no frames for 5 s"), e.find("link back")) << e;
  EXPECT_EQ(Child::Count(e, "link up"), 1) << e;
  EXPECT_EQ(e2e::WithoutReports(e), "");
}

// --- Recording and replay ------------------------------------------------------

// The files of a folder by name, with their bytes.
std::map<std::string, std::string> Files(const std::string& dir) {
  std::map<std::string, std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    out[e->d_name] = all.str();
  }
  ::closedir(d);
  return out;
}

std::string Text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The controller's bytes of a recording from its first opening on, and the
// time from the first of them to the last.
struct Received {
  Bytes bytes;
  long long span_us = 0;
};
Received ReceivedOf(const std::string& recording) {
  Received r;
  std::istringstream in(recording);
  std::string line;
  bool opened = false;
  long long first = -1, last = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    long long t = 0;
    std::string tag;
    if (line.empty() || line[0] == '#' || !(words >> t >> tag)) continue;
    if (tag == "O") opened = true;
    if (tag != "R" || !opened) continue;
    if (first < 0) first = t;
    last = t;
    std::string hex;
    while (words >> hex) r.bytes.push_back(static_cast<uint8_t>(std::stoul(hex, nullptr, 16)));
  }
  r.span_us = first < 0 ? 0 : last - first;
  return r;
}

void Ends(Child& c, int code) {
  int status = 0;
  ASSERT_TRUE(c.WaitExit(Seconds(kWaitS), &status)) << "still running\n" << c.err();
  EXPECT_TRUE(e2e::ExitedWith(status, code)) << "status " << status << "\n" << c.err();
}

// The whole tour, recorded by the live terminal, which also saves the
// display at each change of mode or message line; its replay must save the
// same pictures under the same names.
TEST(Recording, TheTourReplayedGivesTheLiveCaptures) {
  TempDir dir;
  Child live;
  ASSERT_TRUE(live.Start(R94PANEL_BIN,
                         {"--demo", "--tour", "--headless", "--record", dir.File("tour.rec"),
                          "--shots", dir.File("live")},
                         dir.path()));
  // The tour ends in a silence of the controller; the link back is the
  // start of its second round.
  ASSERT_TRUE(live.WaitStderr(": link back\n", Seconds(240))) << live.err();
  StopCleanly(live);

  Child replay;
  ASSERT_TRUE(replay.Start(
      R94PANEL_BIN, {"--replay", dir.File("tour.rec"), "--shots", dir.File("replay")}, dir.path()));
  Ends(replay, 0);
  const auto want = Files(dir.File("live")), got = Files(dir.File("replay"));
  EXPECT_GE(want.size(), 40u) << "the tour shows every screen and message";
  std::string differ;
  for (const auto& [name, bytes] : want) {
    const auto it = got.find(name);
    if (it == got.end())
      differ += name + " missing\n";
    else if (it->second != bytes)
      differ += name + " differs\n";
  }
  for (const auto& [name, bytes] : got)
    if (!want.count(name)) differ += name + " extra\n";
  EXPECT_EQ(differ, "");
  // The alarm journal beside the settings file holds the tour's messages.
  const std::string journal = Text(dir.File("r94alarms.log"));
  EXPECT_NE(journal.find(" error 50: ERROR 50: Value passes over / expected limits. [mode 00]\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find(" link lost: Display is not refreshed. [mode 00]\n"), std::string::npos)
      << journal;
  // The journal of the replay names the message line's changes at their times.
  EXPECT_NE(replay.err().find(" s: error 50: ERROR 50: Value passes over / expected limits."),
            std::string::npos)
      << replay.err();
}

// A disk that takes only so much more of a file, for the programs started
// while it lasts: their file size limit, with its signal ignored (both are
// inherited), so a write past it fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit l = old_;
    l.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &l);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, signal_);
  }

 private:
  rlimit old_{};
  void (*signal_)(int) = nullptr;
};

TEST(Recording, AFullDiskStopsTheRecordingNotTheTerminal) {
  TempDir dir;
  Pty pty;
  Child c;
  {
    const FileSizeLimit full(16 * 1024);
    ASSERT_TRUE(c.Start(R94PANEL_BIN,
                        {"--headless", "--device", pty.slave(), "--record", dir.File("full.rec")},
                        dir.path()));
  }
  {
    Controller controller(&pty, Line::Good);
    ASSERT_TRUE(c.WaitStderr("recording stopped: " + dir.File("full.rec") + ": File too large",
                             Seconds(kWaitS)))
        << c.err();
  }
  // Still the terminal: the full state every three seconds.
  pty.Pending();
  Bytes msg;
  ASSERT_TRUE(pty.ReadMessage(&msg, Seconds(kWaitS)));
  EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
  StopCleanly(c);
  EXPECT_EQ(Child::Count(c.err(), "recording stopped"), 1) << c.err();

  // What the disk took plays, up to where it ends.
  const std::string text = Text(dir.File("full.rec"));
  Child replay;
  ASSERT_TRUE(replay.Start(
      R94PANEL_BIN, {"--replay", dir.File("full.rec"), "--shots", dir.File("shots")}, dir.path()));
  Ends(replay, 0);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(replay.err(), m,
                                std::regex(": recording ends early at byte (\\d+) \\(cut off\\)")))
      << replay.err();
  EXPECT_LE(std::stoull(m[1]), text.rfind('\n') + 1);
  EXPECT_GE(Files(dir.File("shots")).size(), 1u);
}

struct BadRecording {
  const char* name;
  std::string text;
  const char* says;
};

void PrintTo(const BadRecording& c, std::ostream* os) { *os << c.name; }

class RefusedReplay : public ::testing::TestWithParam<BadRecording> {};

TEST_P(RefusedReplay, InOneLineNamingTheOffset) {
  TempDir dir;
  ASSERT_TRUE(dir.Write("bad.rec", Bytes(GetParam().text.begin(), GetParam().text.end())));
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--replay", dir.File("bad.rec"), "--shots", dir.File("shots")},
                      dir.path()));
  Ends(c, 1);
  EXPECT_EQ(c.err(), "r94panel: " + dir.File("bad.rec") + ": " + GetParam().says + "\n");
  EXPECT_TRUE(Files(dir.File("shots")).empty()) << "nothing is written for a refused recording";
}

const char kHead[] = "# r94panel recording 1\n";

INSTANTIATE_TEST_SUITE_P(
    Recordings, RefusedReplay,
    ::testing::Values(BadRecording{"Newer", "# r94panel recording 7\n0 E\n",
                                   "offset 0: format 7 is newer than this program reads (1)"},
                      BadRecording{"Corrupt", std::string(kHead) + "0 O\n10 R AA 5A 0G FC\n20 E\n",
                                   "offset 27: '0G' is not a byte in hex"},
                      BadRecording{
                          "PassNeverReached",
                          std::string(kHead) + "0 O\n10 R AA 5A 00 FD\n20 Q 1 0 0 0 0 0 0\n30 E\n",
                          "offset 44: the recorded bytes and ticks do not lead to this pass"}),
    [](const auto& info) { return std::string(info.param.name); });

// A recording cut off (a full disk, a crash) plays what is whole, and says
// where that ends.
struct CutRecording {
  const char* name;
  std::string text;
  uint64_t ends;
  size_t shots;
};

void PrintTo(const CutRecording& c, std::ostream* os) { *os << c.name; }

class CutReplay : public ::testing::TestWithParam<CutRecording> {};

TEST_P(CutReplay, PlaysWhatIsWholeAndSaysWhereItEnds) {
  TempDir dir;
  ASSERT_TRUE(dir.WriteText("cut.rec", GetParam().text));
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--replay", dir.File("cut.rec"), "--shots", dir.File("shots")},
                      dir.path()));
  Ends(c, 0);
  EXPECT_EQ(c.err(), "r94panel: " + dir.File("cut.rec") + ": recording ends early at byte " +
                         std::to_string(GetParam().ends) + " (cut off); replaying what is whole\n");
  EXPECT_EQ(Files(dir.File("shots")).size(), GetParam().shots);
}

INSTANTIATE_TEST_SUITE_P(
    Recordings, CutReplay,
    ::testing::Values(
        CutRecording{"NoEndEntry",
                     std::string(kHead) + "0 O\n10 R AA 5A 00 FC\n20 Q 1 0 0 0 0 0 0\n", 63, 1},
        CutRecording{"InALine", std::string(kHead) + "0 O\n10 R AA 5A 0", 27, 0},
        // The second pass took a frame whose line the cut took.
        CutRecording{
            "BeforeAPassItsBytes",
            std::string(kHead) + "0 O\n10 R AA 5A 00 FC\n20 Q 1 0 0 0 0 0 0\n30 Q 2 0 0 0 0 0 0\n",
            63, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// 2^53 ticks in an 85-byte recording: played, and at once.
TEST(Recording, AGapOfTwoToThe53TicksReplaysAtOnce) {
  TempDir dir;
  const std::string gap = std::to_string(uint64_t{1} << 53);
  ASSERT_TRUE(dir.WriteText("gap.rec", std::string(kHead) + "0 O\n10 R AA 5A 00 FC\n20 T " + gap +
                                           "\n30 Q 1 " + gap + " 0 0 0 0 0\n40 E\n"));
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--replay", dir.File("gap.rec"), "--shots", dir.File("shots")},
                      dir.path()));
  EXPECT_EQ(c.Finish(Seconds(kWaitS)), 0) << "-1: still stepping tick by tick\n" << c.err();
  EXPECT_EQ(Files(dir.File("shots")).size(), 1u);
}

// Names that are no regular file: a FIFO, whose open waits for its other
// end, and devices that give bytes without end.
struct NotAFile {
  const char* name;
  const char* device;  // "" for a FIFO made in the folder
};

void PrintTo(const NotAFile& c, std::ostream* os) { *os << c.name; }

class NotARegularFile : public ::testing::TestWithParam<NotAFile> {
 protected:
  // `name` in `dir` made the case's FIFO, or a link to its device.
  std::string Make(const TempDir& dir, const std::string& name) {
    const std::string path = dir.File(name);
    if (*GetParam().device)
      EXPECT_TRUE(dir.Symlink(GetParam().device, name));
    else
      EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
};

TEST_P(NotARegularFile, IsRefusedAtOnceInOneLineWithStatus2) {
  TempDir dir;
  const std::string path = Make(dir, "session.rec");
  struct Use {
    std::string program;
    std::vector<std::string> args;
    std::string says;
  };
  const Use uses[] = {
      {R94PANEL_BIN,
       {"--headless", "--record", path},
       "r94panel: --record " + path + ": not a regular file\n"},
      {R94PANEL_BIN, {"--replay", path}, "r94panel: " + path + ": not a regular file\n"},
      {R94SIM_BIN,
       {"--pty", "--replay", path},
       "r94sim: cannot read " + path + ": not a regular file\n"},
      {R94SIM_BIN,
       {"--pty", "--scenario", path},
       "r94sim: cannot read " + path + ": not a regular file\n"},
  };
  for (const Use& u : uses) {
    SCOPED_TRACE(u.program + " " + u.args[u.args.size() - 2]);
    Child c;
    ASSERT_TRUE(c.Start(u.program, u.args, dir.path()));
    EXPECT_EQ(c.Finish(Seconds(kWaitS)), 2) << c.err();  // -1: it hung, and is killed
    EXPECT_EQ(c.err(), u.says);
  }
}

// The alarm journal's name in the working folder taken by one: the journal
// goes on stderr alone, and the terminal runs and ends as ever.
TEST_P(NotARegularFile, AsTheAlarmJournalIsSkippedWithALine) {
  TempDir dir;
  const std::string path = Make(dir, "r94alarms.log");
  Pty pty;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN, {"--headless", "--device", pty.slave()}, dir.path()));
  ASSERT_TRUE(c.WaitStderr(
      "alarm journal " + path + ": not a regular file; the entries go on stderr only\n",
      Seconds(kWaitS)))
      << c.err();
  Bytes msg;
  ASSERT_TRUE(pty.ReadMessage(&msg, Seconds(kWaitS)));
  EXPECT_EQ(msg, (Bytes{0x0F, 0x01}));
  StopCleanly(c);
  EXPECT_EQ(Child::Count(c.err(), "alarm journal"), 1) << c.err();
}

INSTANTIATE_TEST_SUITE_P(Names, NotARegularFile,
                         ::testing::Values(NotAFile{"Fifo", ""}, NotAFile{"DevZero", "/dev/zero"},
                                           NotAFile{"DevUrandom", "/dev/urandom"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A session recorded by one terminal, played by r94sim into another: the
// second terminal receives the very bytes, no faster than recorded.
TEST(Recording, TheSimulatorPlaysTheControllersSideIntoATerminal) {
  TempDir dir;
  {
    Pty pty;
    Child first;
    ASSERT_TRUE(first.Start(R94PANEL_BIN,
                            {"--headless", "--device", pty.slave(), "--record", dir.File("a.rec")},
                            dir.path()));
    // The terminal empties the line as it opens it: the frames come after.
    ASSERT_TRUE(first.WaitStderr(": device opened\n", Seconds(kWaitS))) << first.err();
    Controller controller(&pty, Line::Good, 100);  // 100 frames over 2 s
    ASSERT_TRUE(first.WaitStderr(": no frames for 5 s\n", Seconds(kWaitS))) << first.err();
    StopCleanly(first);
  }
  const Received recorded = ReceivedOf(Text(dir.File("a.rec")));
  ASSERT_EQ(recorded.bytes.size(), 100u * 145u);

  Child sim;
  ASSERT_TRUE(
      sim.Start(R94SIM_BIN, {"--pty", "--replay", dir.File("a.rec"), "--speed", "2"}, dir.path()));
  const std::string slave = sim.FirstLine(Seconds(kWaitS));
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  const e2e::KeepOpen keep(slave);
  Child second;
  ASSERT_TRUE(second.Start(
      R94PANEL_BIN, {"--headless", "--device", slave, "--record", dir.File("b.rec")}, dir.path()));
  Ends(sim, 0);
  ASSERT_TRUE(second.WaitStderr("link lost", Seconds(kWaitS))) << second.err();
  StopCleanly(second);
  const Received played = ReceivedOf(Text(dir.File("b.rec")));
  EXPECT_TRUE(played.bytes == recorded.bytes)
      << played.bytes.size() << " bytes played of " << recorded.bytes.size();
  EXPECT_GE(played.span_us, recorded.span_us / 2 * 9 / 10) << "twice as fast, not more";
}

// Five minutes between two recorded bytes, played at the highest speed:
// the second comes within a wait that playing in real time would miss
// tenfold, and never before its time at that speed. The clock starts when
// the terminal is first heard from, so it is measured from the test's own
// first byte.
TEST(Recording, TheSimulatorPlaysALongGapAtItsSpeed) {
  constexpr long long kGapUs = 300'000'000;
  constexpr int kSpeed = 1000;  // the highest it takes
  TempDir dir;
  ASSERT_TRUE(dir.WriteText("gap.rec", std::string(kHead) + "0 O\n1000 R 11\n" +
                                           std::to_string(1000 + kGapUs) + " R 22\n" +
                                           std::to_string(2000 + kGapUs) + " E\n"));
  Child sim;
  ASSERT_TRUE(sim.Start(
      R94SIM_BIN, {"--pty", "--replay", dir.File("gap.rec"), "--speed", std::to_string(kSpeed)},
      dir.path()));
  const std::string slave = sim.FirstLine(Seconds(kWaitS));
  ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim.err();
  e2e::Tty terminal(slave);
  ASSERT_TRUE(terminal.ok());
  const auto heard = std::chrono::steady_clock::now();
  ASSERT_TRUE(terminal.Write({0x0F, 0x00}));
  Bytes first, second;
  ASSERT_TRUE(terminal.Read(1, &first, Seconds(kWaitS))) << sim.err();
  EXPECT_EQ(first, Bytes{0x11});
  ASSERT_TRUE(terminal.Read(1, &second, Seconds(kWaitS)))
      << "a " << kGapUs / 1000000 << " s gap at --speed " << kSpeed << " took longer than "
      << kWaitS << " s";
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - heard);
  EXPECT_EQ(second, Bytes{0x22});
  EXPECT_GE(took.count(), kGapUs / kSpeed * 9 / 10) << "not faster than asked";
  Ends(sim, 0);
}

// --- The monitor in the window ---------------------------------------------------

using e2e::Drawn;
using e2e::Shows;

// A controller sending bytes that never make a frame: the band says so in
// the window, F12 puts the page in the picture's place, and the display's
// capture is the same with the page shown as without.
TEST(MonitorInTheWindow, TheBandSaysTheStateAndThePageLeavesTheCaptureAlone) {
  TempDir dir;
  Pty pty;
  ASSERT_TRUE(pty.ok());
  e2e::PanelWindow w;
  ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
  ASSERT_TRUE(w.StartPanel({"--device", pty.slave(), "--scale", "1", "--monitor"}, dir.path()));
  Child& c = w.panel;
  Controller controller(&pty, Line::Random);
  ASSERT_TRUE(c.WaitStderr(std::string(": ") + kGarbled + "\n", Seconds(kWaitS))) << c.err();
  const Window win = w.window;
  const std::string display = w.display();

  int wb = 0, wp = 0;
  const auto band =
      Drawn(12, 384, {{pty.slave() + ": ", 14}, {"bytes but no valid frame", 13}}, &wb);
  std::string why;
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                           [&] { return Shows(display, win, band, 12, 384, wb, &why); }))
      << "the band: " << why;

  auto capture = [&](Bytes* bmp) {
    std::remove(dir.File("SCR_FF.BMP").c_str());
    ASSERT_TRUE(w.Xdo({"key", "F5"}));
    ASSERT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                             [&] { return dir.Read("SCR_FF.BMP", bmp) && bmp->size() == 40790; }));
  };
  ASSERT_TRUE(w.Focus());
  Bytes before, with_page;
  capture(&before);
  ASSERT_TRUE(w.Xdo({"key", "F12"}));
  const auto page = Drawn(12, 8, {{"LINK MONITOR", 14}}, &wp);
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                           [&] { return Shows(display, win, page, 12, 8, wp, &why); }))
      << "the page: " << why;
  capture(&with_page);
  EXPECT_TRUE(before == with_page) << "the capture changed with the page";
  ASSERT_TRUE(w.Xdo({"key", "F12"}));
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                           [&] { return Shows(display, win, band, 12, 384, wb, &why); }))
      << "the band again: " << why;
  StopCleanly(c);
}

// --- The full line rate ------------------------------------------------------

// 'U' frames back to back at 115200 baud, one every 12.6 ms, with the
// recording on: the receiver must accept every one, and the recording must
// hold every byte. R94_SOAK_SECONDS sets the length (20 s unless set; the
// measurement of record runs it for 600).
TEST(Soak, EveryFrameAtTheFullLineRateWithTheRecordingOn) {
  const char* env = std::getenv("R94_SOAK_SECONDS");
  const long seconds = env && std::atol(env) > 0 ? std::atol(env) : 20;
  const long frames = seconds * 1000000 / 12600;
  TempDir dir;
  Pty pty;
  Child c;
  ASSERT_TRUE(c.Start(R94PANEL_BIN,
                      {"--headless", "--device", pty.slave(), "--record", dir.File("soak.rec")},
                      dir.path()));
  ASSERT_TRUE(c.WaitStderr(": device opened\n", Seconds(kWaitS))) << c.err();
  Bytes status(89, 0);
  status[36] = 26;  // DATA3.REZIM: a plunge program
  Bytes data(52, 0x11);
  data.insert(data.end(), status.begin(), status.end());
  const Bytes frame = Frame('U', data);
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < frames; ++i) {
    // On the line's own clock: a late write catches up, never drifts.
    std::this_thread::sleep_until(start + std::chrono::microseconds(12600 * i));
    ASSERT_TRUE(pty.Write(frame)) << "frame " << i;
    pty.Pending();
  }
  const double took_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(c.WaitStderr(": no frames for 5 s\n", Seconds(kWaitS))) << c.err();
  ASSERT_TRUE(c.Signal(SIGUSR1));
  ASSERT_TRUE(c.WaitStderr("reconnects", Seconds(kWaitS))) << c.err();
  StopCleanly(c);
  EXPECT_EQ(CountAfter(c.err(), "frames "), frames) << c.err();
  EXPECT_EQ(CountAfter(c.err(), "U "), frames) << c.err();
  EXPECT_EQ(CountAfter(c.err(), "rejected "), 0) << c.err();
  EXPECT_EQ(CountAfter(c.err(), "stray bytes "), 0) << c.err();
  const Received recorded = ReceivedOf(Text(dir.File("soak.rec")));
  EXPECT_EQ(recorded.bytes.size(), static_cast<size_t>(frames) * frame.size());
  Child replay;
  ASSERT_TRUE(replay.Start(R94PANEL_BIN, {"--replay", dir.File("soak.rec")}, dir.path()));
  Ends(replay, 0);
  std::printf("soak: %ld frames in %.1f s (%.2f ms apart), all accepted, %zu bytes recorded\n",
              frames, took_s, took_s * 1000 / static_cast<double>(frames), recorded.bytes.size());
}

}  // namespace
