// Recordings: the text format read back as written, the files it refuses and
// where, a replay that refuses a recording whose passes its bytes never
// reach, mangled recordings that never crash the reader or the replay, and
// the writer on a real file and on a full disk.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "app/record.h"
#include "app/replay.h"
#include "link/rec_format.h"
#include "link_fixture.h"
#include "platform/log.h"
#include "platform/recording_file.h"
#include "platform/stream_file.h"

namespace {

// A short session as the terminal writes it: connected, a status frame of
// mode 26, a pass on it, three ticks, a pass on them, a Z frame, the last
// pass, the end.
std::string Session() {
  std::string t;
  FormatRecordingHeader(&t, {"started today", "device /dev/test"});
  FormatText(&t, 10, 'O', "");
  Bytes status(89, 0);
  status[offsetof(data3, REZIM)] = 26;
  Bytes u(52 + status.size(), 0x11);
  std::copy(status.begin(), status.end(), u.begin() + 52);
  const Bytes fu = Frame('U', u);
  FormatBytes(&t, 100, 'R', fu.data(), fu.size());
  FormatPass(&t, 120, {1, 0, 3, 0, 0, 0, 0});
  const uint8_t state[2] = {0x0F, 0x04};
  FormatBytes(&t, 130, 'S', state, 2);
  FormatText(&t, 140, 'K', "down F1");
  FormatTicks(&t, 54925, 3);
  FormatPass(&t, 54930, {1, 3, 3, 1, 0, 0, 1});
  const Bytes fz = Frame('Z', {});
  FormatBytes(&t, 60000, 'R', fz.data(), fz.size());
  FormatPass(&t, 60010, {2, 3, 3, 1, 0, 0, 1});
  FormatText(&t, 70000, 'X', "the device hung up");
  FormatText(&t, 70001, 'E', "");
  return t;
}

TEST(RecordingFormat, ReadsBackWhatWasWritten) {
  Recording r;
  std::string error;
  ASSERT_TRUE(ParseRecording(Session(), &r, &error)) << error;
  EXPECT_EQ(r.version, kRecordingVersion);
  EXPECT_EQ(r.comments, (std::vector<std::string>{"started today", "device /dev/test"}));
  std::string kinds;
  // The letter is picked by the numeric value of the kind, so this string must list the letters in
  // the declared order of RecKind. Reordering that enum breaks the expected string below without
  // any change in the format.
  for (const RecEvent& e : r.events) kinds += "OXRSTKQE"[static_cast<int>(e.kind)];
  // 145 bytes of the U frame on five lines of at most 32.
  EXPECT_EQ(kinds, "ORRRRRQSKTQRQXE");
  EXPECT_EQ(r.events[1].count + r.events[2].count + r.events[3].count + r.events[4].count +
                r.events[5].count,
            145u);
  // The last of the five pieces still carries the time of the whole frame.
  EXPECT_EQ(r.events[5].t_us, 100);
  EXPECT_EQ(r.events[9].count, 3u) << "ticks";
  EXPECT_EQ(r.events[8].text, "down F1");
  EXPECT_EQ(r.events[10].pass, (PassPoint{1, 3, 3, 1, 0, 0, 1}));
  EXPECT_EQ(r.events[13].text, "the device hung up");
  const RecEvent& s = r.events[7];
  // An event holds no bytes of its own: first and count mark its slice of the one buffer r.bytes.
  EXPECT_EQ(Bytes(r.bytes.begin() + s.first, r.bytes.begin() + s.first + s.count),
            (Bytes{0x0F, 0x04}));
}

struct Refusal {
  const char* name;
  std::string text;
  std::string says;  // the start of the error: "offset N: ..."
};

// This line is 23 characters with its newline, and the expected offsets build on that. An entry
// right after it starts at 23; after "0 O\n" the next starts at 27. A bad line is reported at its
// start, a missing end entry at the end of the text, as in 23 + 4 + 17 = 44.
std::string Head() { return "# r94panel recording 1\n"; }

const std::vector<Refusal>& Refusals() {
  static const std::vector<Refusal> cases = {
      {"empty", "", "offset 0: not an r94panel recording"},
      {"another file", "P3\n1 1 255\n", "offset 0: not an r94panel recording"},
      {"newer format", "# r94panel recording 2\n0 E\n", "offset 0: format 2 is newer"},
      {"no version", "# r94panel recording x\n0 E\n", "offset 0: no format version"},
      {"not hex", Head() + "0 R AA ZZ\n1 E\n", "offset 23: 'ZZ' is not a byte"},
      {"a byte of three digits", Head() + "0 R AAA\n1 E\n", "offset 23: 'AAA' is not a byte"},
      {"no bytes", Head() + "0 R\n1 E\n", "offset 23: no bytes"},
      {"too many bytes",
       Head() + "0 R" +
           [] {
             std::string b;
             for (int i = 0; i < 33; ++i) b += " 00";
             return b;
           }() +
           "\n1 E\n",
       "offset 23: more than 32 bytes"},
      {"no time", Head() + "R AA\n1 E\n", "offset 23: no time"},
      {"unknown entry", Head() + "5 Z 1\n6 E\n", "offset 23: unknown entry 'Z'"},
      {"link time back", Head() + "50 T 1\n40 R AA\n60 E\n", "offset 30: the time goes back"},
      {"pass short of a number", Head() + "0 Q 1 2 3 4 0 0\n1 E\n",
       "offset 23: a pass needs seven"},
      {"pass switch past a byte", Head() + "0 Q 1 2 256 0 0 0 0\n1 E\n",
       "offset 23: a pass needs seven"},
      {"pass counts back", Head() + "0 Q 5 5 0 0 0 0 0\n1 Q 4 5 0 0 0 0 0\n2 E\n",
       "offset 41: a pass counts fewer"},
      {"zero ticks", Head() + "0 T 0\n1 E\n", "offset 23: ticks need a count"},
      {"something after the end", Head() + "0 E\n1 O\n", "offset 27: an entry after the end"},
  };
  return cases;
}

TEST(RecordingFormat, RefusesNamingTheOffset) {
  for (const Refusal& c : Refusals()) {
    SCOPED_TRACE(c.name);
    Recording r;
    std::string error;
    EXPECT_FALSE(ParseRecording(c.text, &r, &error));
    // Only the start of the message is compared, so its later wording is free to change, while the
    // offset and the reason are held fixed.
    EXPECT_EQ(error.substr(0, c.says.size()), c.says) << error;
  }
}

// A recording cut off (a full disk, a crash) is what it holds up to its
// last whole line.
TEST(RecordingFormat, ACutOffRecordingIsTakenUpToItsLastWholeLine) {
  struct Case {
    const char* name;
    std::string text;
    const char* kinds;
    uint64_t whole;
  };
  const Case cases[] = {
      {"header only", Head(), "", 23},
      {"cut inside a line", Head() + "0 O\n12 R AA 5", "O", 27},
      {"cut after a line", Head() + "0 O\n12 R AA 5A 00 FC\n", "OR", 44},
      {"cut in the middle of a number", Head() + "0 O\n5 T 1", "O", 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    std::string error;
    ASSERT_TRUE(ParseRecording(c.text, &r, &error)) << error;
    std::string kinds;
    for (const RecEvent& e : r.events) kinds += "OXRSTKQE"[static_cast<int>(e.kind)];
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_TRUE(r.cut);
    EXPECT_EQ(r.whole_bytes, c.whole);
  }
  Recording r;
  std::string error;
  ASSERT_TRUE(ParseRecording(Session(), &r, &error)) << error;
  EXPECT_FALSE(r.cut);
  EXPECT_FALSE(ParseRecording(Head() + "0 E\n1 O", &r, &error));
  EXPECT_EQ(error, "offset 27: an entry after the end");
}

class Replay : public LinkTest {};

// The passes whose bytes the cut took end the play, where they begin.
TEST_F(Replay, ACutOffRecordingPlaysUpToWhereItsLinkEntriesEnd) {
  const Bytes fz = Frame('Z', {});
  std::string t = Head() + "0 O\n";
  FormatBytes(&t, 1, 'R', fz.data(), fz.size());
  FormatPass(&t, 2, {1, 0, 0, 0, 0, 0, 0});
  const uint64_t lost_pass = t.size();
  // The pass on the second frame came before the frame's line, which the
  // cut took.
  FormatPass(&t, 3, {2, 0, 0, 0, 0, 0, 0});
  Recording r;
  std::string error;
  ASSERT_TRUE(ParseRecording(t, &r, &error)) << error;
  uint64_t cut_at = 0;
  ASSERT_TRUE(PlayRecording(r, false, &error, &cut_at)) << error;
  EXPECT_EQ(cut_at, lost_pass);
  EXPECT_EQ(TakeLinkStats().Frames(), 1u);
  // Cut after the last pass: the play ends where the file does.
  ASSERT_TRUE(ParseRecording(t.substr(0, lost_pass + 5), &r, &error)) << error;
  ASSERT_TRUE(PlayRecording(r, false, &error, &cut_at)) << error;
  EXPECT_EQ(cut_at, lost_pass);
  // Whole: played to the end entry.
  ASSERT_TRUE(ParseRecording(t.substr(0, lost_pass) + "9 E\n", &r, &error)) << error;
  ASSERT_TRUE(PlayRecording(r, false, &error, &cut_at)) << error;
  EXPECT_EQ(cut_at, UINT64_MAX);
}

// A gap of 2^53 ticks (285 years' worth) plays at once, to the very count.
TEST_F(Replay, AnIdleGapOfAnyLengthPlaysAtOnce) {
  const Bytes fz = Frame('Z', {});
  std::string t = Head() + "0 O\n";
  FormatBytes(&t, 1, 'R', fz.data(), fz.size());
  FormatTicks(&t, 2, uint64_t{1} << 53);
  FormatPass(&t, 3, {1, uint64_t{1} << 53, 0, 0, 0, 0, 0});
  t += "4 E\n";
  Recording r;
  std::string error;
  ASSERT_TRUE(ParseRecording(t, &r, &error)) << error;
  ASSERT_TRUE(PlayRecording(r, false, &error)) << error;
  EXPECT_EQ(TakeLinkStats().ticks, uint64_t{1} << 53);
  EXPECT_EQ(ComErr.load(), 1) << "the watchdog ran out over the gap";
}

TEST_F(Replay, RefusesAPassTheBytesNeverReach) {
  struct Case {
    const char* name;
    std::string text;
    uint64_t offset;
  };
  const Bytes fz = Frame('Z', {});
  // Both frames stand before anything else, so a tick added after them runs when the frame count
  // is already 2. The pass "1 1" in the last case asks for a count that was left behind before the
  // tick.
  std::string two_frames = Head();
  FormatBytes(&two_frames, 0, 'R', fz.data(), fz.size());
  FormatBytes(&two_frames, 1, 'R', fz.data(), fz.size());
  const Case cases[] = {
      {"a frame more than was sent", Head() + "0 O\n5 Q 1 0 0 0 0 0 0\n6 E\n", 27},
      {"ticks more than ran", Head() + "0 T 2\n5 Q 0 3 0 0 0 0 0\n6 E\n", 29},
      // The second frame came before the tick: no pass can have seen the
      // first alone with the tick run.
      {"a state passed by", two_frames + "2 T 1\n3 Q 1 1 0 0 0 0 0\n4 E\n", two_frames.size() + 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recording r;
    std::string error;
    // The text must parse: these recordings are well formed, and only playing them shows that a
    // pass can't be met. The offset expected is that of the Q line, for instance 23 + 6 = 29 after
    // "0 T 2\n".
    ASSERT_TRUE(ParseRecording(c.text, &r, &error)) << error;
    EXPECT_FALSE(PlayRecording(r, false, &error));
    EXPECT_EQ(error.substr(0, error.find(':')), "offset " + std::to_string(c.offset)) << error;
  }
}

TEST_F(Replay, PlaysTheSessionOntoTheRecordsAndTheFlags) {
  Recording r;
  std::string error;
  ASSERT_TRUE(ParseRecording(Session(), &r, &error)) << error;
  ASSERT_TRUE(PlayRecording(r, true, &error)) << error;
  EXPECT_EQ(DATA3.REZIM, 26);
  // The U payload begins with 52 bytes of 0x11, so the first byte of DATA1 shows that the program
  // part arrived.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&DATA1)[0], 0x11) << "the U frame's program record";
  // Fn1 and Prep agree with the fourth and third numbers of the session's last pass.
  EXPECT_EQ(Fn1, 1);
  EXPECT_EQ(Prep, 3);
  EXPECT_EQ(bflag.load(), 0xFF);
  EXPECT_EQ(TakeLinkStats().Frames(), 2u);
}

// Whatever a recording was turned into (bytes flipped, lines lost, doubled
// or cut), reading and replaying it ends in a verdict, never a crash: the
// sanitizers of the test build watch.
TEST_F(Replay, MangledRecordingsGetAVerdict) {
  const std::string good = Session();
  // The fixed seed gives the same 3000 mangled texts on each run, so a failure can be repeated.
  std::mt19937 rng(94);
  int refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string t = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    // A cut at position 0 leaves the text empty, and the next edit would then take a remainder by
    // zero; the check for an empty text ends the edits first.
    for (int k = 0; k < edits && !t.empty(); ++k) {
      const size_t at = rng() % t.size();
      switch (rng() % 5) {
        case 0: t[at] = static_cast<char>(rng()); break;
        // The string has 25 characters, all meaningful in the format, so these edits often leave a
        // line that still looks plausible and reaches deeper checks than a random byte would.
        case 1: t[at] = "0123456789ABCDEF QRTOEX\n#"[rng() % 25]; break;
        case 2: t.erase(at, 1 + rng() % 40); break;
        case 3: t.insert(at, t.substr(at, rng() % 60)); break;
        case 4: t.resize(at); break;
      }
    }
    Recording r;
    std::string error;
    // The replay runs only on what the reader accepted. Either one may refuse, and both must then
    // name an offset.
    if (!ParseRecording(t, &r, &error) || !PlayRecording(r, round % 50 == 0, &error)) {
      ++refused;
      EXPECT_EQ(error.rfind("offset ", 0), 0u) << error;
    }
  }
  EXPECT_GT(refused, 1000) << "the mangling should break most of them";
}

// --- The writer ------------------------------------------------------------

class TempFile {
 public:
  TempFile() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array, not a
    // pointer to a literal.
    char dir[] = "/tmp/r94rec-XXXXXX";
    dir_ = ::mkdtemp(dir) ? dir : "";
    path_ = dir_ + "/session.rec";
  }
  ~TempFile() {
    // The file goes first, because rmdir removes only an empty directory.
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }

 private:
  std::string dir_, path_;
};

TEST(RecordingWriter, TwoThreadsIntoOneFileThatReadsBack) {
  TempFile f;
  std::string error;
  ASSERT_TRUE(RecordStart(f.path(), "/dev/test", &error)) << error;
  const Bytes fz = Frame('Z', {});
  // The link thread writes frames and ticks while the main thread writes passes. Each thread's own
  // times never fall, but their entries can interleave in any order, and the reader has to accept
  // the result.
  std::thread link([&] {
    RecordOpened(1);
    for (int i = 0; i < 2000; ++i) {
      RecordReceived(fz.data(), fz.size(), 100 + 10 * i);
      // One tick entry for every fifth frame: 2000 / 5 = 400, the count checked at the end.
      if (i % 5 == 0) RecordTicks(1, 101 + 10 * i);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    RecordPass({static_cast<uint64_t>(i), 0, 0, 0, 0, 0, 0}, 100 + 10 * i);
    RecordPass({static_cast<uint64_t>(i), 0, 0, 0, 0, 0, 0}, 105 + 10 * i);  // the same: not again
  }
  // Joining before the stop matters: entries recorded after the stop are dropped, and the count of
  // frames would come out short.
  link.join();
  RecordStop();
  RecordStop();  // once more, as at exit
  EXPECT_FALSE(RecordingOn());
  RecordPass({9999, 0, 0, 0, 0, 0, 0}, 1 << 30);  // after the end: dropped

  std::string text;
  ASSERT_TRUE(ReadWholeFile(f.path().c_str(), &text, &error)) << error;
  Recording r;
  ASSERT_TRUE(ParseRecording(text, &r, &error)) << error;
  size_t rx = 0, passes = 0, ticks = 0;
  for (const RecEvent& e : r.events) {
    rx += e.kind == RecKind::Rx;
    passes += e.kind == RecKind::Pass;
    ticks += e.kind == RecKind::Ticks;
  }
  EXPECT_EQ(rx, 2000u);
  // 4000 passes were offered during the recording, but each second one repeated the numbers of the
  // first at a later time, so half remain. The pass offered after the stop would make it 2001.
  EXPECT_EQ(passes, 2000u);
  EXPECT_EQ(ticks, 400u);
  EXPECT_EQ(r.events.back().kind, RecKind::End);
}

// The file read a piece at a time gives what its whole text gives: the
// same entries with their bytes, the same cut, the same refusal, lines
// across the pieces' borders included.
TEST(RecordingFile, ReadsAsTheWholeTextParses) {
  std::vector<std::string> texts = {Session(), Head(), Head() + "0 O\n12 R AA 5"};
  for (const Refusal& c : Refusals()) texts.push_back(c.text);
  std::string long_one = Head() + "0 O\n";
  const Bytes fu = Frame('U', Bytes(141, 0x21));
  for (uint64_t i = 0; i < 3000; ++i) {
    FormatBytes(&long_one, static_cast<int64_t>(10 + i), 'R', fu.data(), fu.size());
    FormatPass(&long_one, static_cast<int64_t>(10 + i), {i + 1, 0, 0, 0, 0, 0, 0});
  }
  texts.push_back(long_one + "99999 E\n");
  texts.push_back(long_one.substr(0, 200000));
  std::mt19937 rng(94);
  for (int round = 0; round < 300; ++round) {
    std::string t = Session();
    const size_t at = rng() % t.size();
    if (round % 2)
      t.resize(at);
    else
      t[at] = "0123456789ABCDEF QRTOEX\n#"[rng() % 25];
    texts.push_back(t);
  }
  TempFile f;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    {
      std::FILE* out = std::fopen(f.path().c_str(), "wb");
      ASSERT_NE(out, nullptr);
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
    Recording whole;
    std::string error;
    const bool parsed = ParseRecording(text, &whole, &error);
    RecordingFile file;
    std::string why;
    ASSERT_TRUE(file.Open(f.path(), &why)) << why;
    RecordingInMemory memory(whole);
    RecEvent a, b;
    const uint8_t *pa = nullptr, *pb = nullptr;
    size_t n = 0;
    for (;; ++n) {
      const bool more = file.Next(&a, &pa);
      if (!parsed) {
        if (!more) break;
        continue;
      }
      ASSERT_EQ(more, memory.Next(&b, &pb)) << "entry " << n;
      if (!more) break;
      EXPECT_EQ(a.kind, b.kind);
      EXPECT_EQ(a.t_us, b.t_us);
      EXPECT_EQ(a.offset, b.offset);
      EXPECT_EQ(a.count, b.count);
      EXPECT_EQ(a.pass, b.pass);
      EXPECT_EQ(a.text, b.text);
      if (a.kind == RecKind::Rx || a.kind == RecKind::Tx) {
        EXPECT_EQ(Bytes(pa, pa + a.count), Bytes(pb, pb + b.count));
      }
    }
    EXPECT_EQ(file.error(), parsed ? "" : error);
    if (parsed) {
      EXPECT_EQ(file.cut(), whole.cut);
      EXPECT_EQ(file.whole(), whole.whole_bytes);
    }
  }
}

// A disk that takes only so much more of a file: the process's file size
// limit, with its signal ignored, so a write past it fails as on a full disk.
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

TEST(RecordingWriter, AFullDiskEndsTheRecordingNotTheCaller) {
  TempFile f;
  std::string error;
  testing::internal::CaptureStderr();
  const FileSizeLimit full(64 * 1024);
  ASSERT_TRUE(RecordStart(f.path(), "/dev/test", &error)) << error;
  const Bytes fz = Frame('Z', {});
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (RecordingOn() && std::chrono::steady_clock::now() < give_up) {
    RecordReceived(fz.data(), fz.size(), 5);
    std::this_thread::yield();
  }
  EXPECT_FALSE(RecordingOn()) << "the writer never noticed the full disk";
  RecordStop();
  LogFlush();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("recording stopped: " + f.path() + ": File too large"), std::string::npos)
      << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST(RecordingWriter, AFileThatCannotBeMadeIsRefusedAtOnce) {
  std::string error;
  EXPECT_FALSE(RecordStart("/nonexistent-folder/session.rec", "/dev/test", &error));
  // The error is the bare system text, without the path.
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(RecordingOn());
  // Stopping after a refused start has to be harmless too.
  RecordStop();
}

}  // namespace
