// The alarm journal: what each change of the message line writes, what the
// start leaves out, the log file beside the settings and its rotation.
#include "app/journal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fleet/journal_view.h"
#include "link/com.h"
#include "link/records.h"
#include "messages/kamenicky.h"
#include "platform/log.h"

namespace {

// What the controller and the link make the line show.
struct Shown {
  // Show copies these to ComErr, DATA3.BITY and DATA3.ERROD. The cases expect them to rank in this
  // order: a non-zero lost hides the other two, and bity hides errod.
  uint8_t lost, bity, errod;
};

struct JournalCase {
  const char* name;
  std::vector<Shown> passes;         // one pass each, from the start
  // In the form JournalText gives, oldest first. The same strings are searched for on stderr,
  // between the alarm prefix and the mode.
  std::vector<std::string> entries;  // what the journal holds after them
};

// In the link lost case four passes give three entries: the quiet first pass writes nothing,
// attention hides error 5, the lost link then hides both, and the last pass names only the line it
// replaced, "none (was link lost)".
const JournalCase kCases[] = {
    {"a start that reaches the controller says nothing", {{1, 0, 0}, {0, 0, 0}}, {}},
    {"an error already there at the first frame",
     {{1, 0, 0}, {0, 0, 50}},
     {"error 50: ERROR 50: Value passes over / expected limits."}},
    {"a warning's two lines joined, its blanks dropped",
     {{0, 0, 0}, {0, 0, 100}},
     {"warning 100: Power is off / Push START and GO"}},
    {"codes without a text",
     {{0, 0, 0}, {0, 0, 57}, {0, 0, 12}, {0, 0, 130}},
     {"error 57: ERROR 57", "error 12", "warning 130: WARNING 130"}},
    {"attention outranks the error",
     {{0, 0, 0}, {0, 1, 30}},
     {"attention: ATTENTION, some data or axis position / can be changed"}},
    {"the link lost outranks everything, and back to none",
     {{0, 0, 0}, {0, 1, 5}, {1, 1, 5}, {0, 0, 0}},
     {"attention: ATTENTION, some data or axis position / can be changed",
      "link lost: Display is not refreshed.", "none (was link lost)"}},
    {"the same line on many passes is one entry",
     {{0, 0, 23}, {0, 0, 23}, {0, 0, 23}},
     {"error 23: ERROR 23: Right end of table"}},
    {"from one error straight to another",
     {{0, 0, 22}, {0, 0, 23}, {0, 0, 0}},
     {"error 22: ERROR 22: Left end of table", "error 23: ERROR 23: Right end of table",
      "none (was error 23)"}},
};

// Sets globals, which keep their values until the next call, so it has to run before the
// JournalAfterPass that is to see them.
void Show(const Shown& s) {
  ComErr = s.lost;
  DATA3.BITY = s.bity;
  DATA3.ERROD = s.errod;
}

std::vector<std::string> Texts() {
  std::vector<std::string> out;
  for (const JournalEntry& e : JournalRecent()) out.push_back(JournalText(e));
  return out;
}

TEST(Journal, EachChangeOfTheLineOnce) {
  for (const JournalCase& c : kCases) {
    SCOPED_TRACE(c.name);
    ClearRecords();
    // Capturing begins before the journal starts, so its first words are caught too. Googletest
    // allows one stderr capture at a time, so each has to be fetched before the next begins.
    testing::internal::CaptureStderr();
    JournalStart("", "");
    int64_t t = 0;
    for (const Shown& s : c.passes) {
      Show(s);
      JournalAfterPass(t += 1000);
    }
    JournalStop();
    // The comma operator flushes the log before the capture is read; lines still waiting would
    // otherwise be missing from said.
    const std::string said = (LogFlush(), testing::internal::GetCapturedStderr());
    EXPECT_EQ(Texts(), c.entries);
    for (const std::string& e : c.entries)
      EXPECT_NE(said.find(" r94panel: alarm: " + e + " [mode 00]\n"), std::string::npos) << said;
  }
  ComErr = 0;
}

struct TempFolder {
  TempFolder() {
    char t[] = "/tmp/r94journal-XXXXXX";
    // mkdtemp writes the folder's name over the X's, so t has to be a writable array and not a
    // pointer to a literal.
    path = ::mkdtemp(t) ? t : "";
  }
  ~TempFolder() {
    // rmdir removes only an empty folder, so a test that leaves a file of another name here also
    // leaves the folder. A missing old log does no harm, as the result of remove is ignored.
    for (const char* f : {"/r94alarms.log", "/r94alarms.log.1"}) std::remove((path + f).c_str());
    ::rmdir(path.c_str());
  }
  // A file that does not exist reads as an empty string, which is how the tests tell that no
  // rotation took place.
  std::string Read(const char* name) const {
    std::ifstream in(path + "/" + name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string path;
};

// Each entry one line: the local time, then the text and the mode; the
// full log becomes the old one and a new one begins.
TEST(Journal, TheLogFileRotatesAtItsSize) {
  TempFolder dir;
  const std::string log = dir.path + "/r94alarms.log";
  ClearRecords();
  testing::internal::CaptureStderr();
  JournalStart(log, "", 300);
  int64_t t = 0;
  for (int round = 0; round < 6; ++round) {
    Show({0, 0, 22});
    JournalAfterPass(t += 1000);
    Show({0, 0, 0});
    JournalAfterPass(t += 1000);
  }
  JournalStop();
  (LogFlush(), testing::internal::GetCapturedStderr());

  const std::string now = dir.Read("r94alarms.log"), old = dir.Read("r94alarms.log.1");
  ASSERT_FALSE(old.empty()) << "never rotated";
  // Holds only if the log rotates before the entry that would pass the limit, not after it.
  EXPECT_LE(old.size(), 300u);
  EXPECT_LE(now.size(), 300u);
  std::istringstream lines(old + now);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    // "2024-05-07 09:13:02.250 +0200 error 22: ... [mode 00]"
    EXPECT_EQ(line.size() > 30 && line[4] == '-' && line[10] == ' ' && line[19] == '.', true)
        << line;
    EXPECT_TRUE(line.find(" error 22: ERROR 22: Left end of table [mode 00]") !=
                    std::string::npos ||
                line.find(" none (was error 22) [mode 00]") != std::string::npos)
        << line;
  }
  EXPECT_GE(n, 4) << "the entries before the last rotation are gone with it, the rest stay";
}

TEST(Journal, ALogThatCannotBeWrittenLeavesStderr) {
  testing::internal::CaptureStderr();
  JournalStart("/nonexistent-folder/r94alarms.log", "");
  ClearRecords();
  Show({0, 0, 0});
  JournalAfterPass(1);
  Show({0, 0, 50});
  JournalAfterPass(2);
  JournalStop();
  const std::string said = (LogFlush(), testing::internal::GetCapturedStderr());
  EXPECT_NE(said.find("alarm journal /nonexistent-folder/r94alarms.log: No such file or directory"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("alarm: error 50: ERROR 50"), std::string::npos) << said;
}

// What the journal wrote, read back as /journal reads it, across the
// rotation: every entry, in order, with its kind, code, mode and text; and
// the tally of what was raised, from the same entries.
TEST(Journal, TheFilesReadBackAsTheEntriesAndTheTallyCountsThem) {
  TempFolder dir;
  const std::string log = dir.path + "/r94alarms.log";
  ClearRecords();
  testing::internal::CaptureStderr();
  // The limit has to be small enough for one rotation and large enough to avoid a second, which
  // would drop the oldest entries and break the comparison with the journal's own list.
  JournalStart(log, "", 400);
  const Shown passes[] = {{0, 0, 0}, {0, 0, 50}, {0, 0, 106}, {0, 0, 0}, {0, 1, 0},
                          {1, 1, 0}, {0, 0, 50}, {0, 0, 0},   {0, 0, 57}};
  int64_t t = 0;
  for (const Shown& p : passes) {
    Show(p);
    // Gives each pass its own mode, 0 to 8, so an entry read back with a neighbour's mode is
    // noticed. The first entry, error 50 on the second pass, carries mode 1.
    DATA3.REZIM = static_cast<uint8_t>(t / 1000);
    JournalAfterPass(t += 1000);
  }
  JournalStop();
  testing::internal::GetCapturedStderr();
  ComErr = 0;
  ASSERT_FALSE(dir.Read("r94alarms.log.1").empty()) << "never rotated";

  const std::vector<JournalEntry>& kept = JournalRecent();
  const JournalPage page = ReadJournalPage(log, JournalQuery{});
  // Has to stop the test on a mismatch, because the loop indexes page.entries by the length of
  // kept.
  ASSERT_EQ(page.entries.size(), kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(JournalText(kept[i]));
    const JournalRecord& r = page.entries[i];
    // Equal to the millisecond, which works because the written time carries both milliseconds and
    // the offset from UTC.
    EXPECT_EQ(r.unix_ms, kept[i].wall_ms);
    EXPECT_EQ(r.line, kept[i].line);
    // Only a none line names what it replaced, so for other kinds the file has nothing to compare
    // was with.
    if (kept[i].line.kind == MsgLineKind::None) {
      EXPECT_EQ(r.was, kept[i].was);
    }
    EXPECT_EQ(r.mode, kept[i].mode);
    EXPECT_EQ(r.text, kept[i].line.kind == MsgLineKind::None ? "" : kept[i].text);
  }
  const AlarmTally& tally = JournalTally();
  // Error 50 shows on the second and seventh passes with other lines between, so it counts twice.
  // Attention counts once, since the lost link takes the line on the very next pass.
  EXPECT_EQ(tally.coded[50], 2u);
  EXPECT_EQ(tally.coded[106], 1u);
  EXPECT_EQ(tally.coded[57], 1u);
  EXPECT_EQ(tally.attention, 1u);
  EXPECT_EQ(tally.link_lost, 1u);
  JournalStart("", "");
  EXPECT_EQ(JournalTally().coded[50], 0u) << "counted from the start";
}

// The display's code page back to UTF-8 for what leaves the display.
TEST(Kamenicky, LettersOfTheFontsBackToUtf8) {
  // Codes pinned by hand from the fonts' glyphs.
  EXPECT_EQ(kam::ToUtf8("\x80"), "Č");
  EXPECT_EQ(kam::ToUtf8("\xA9"), "ř");
  EXPECT_EQ(kam::ToUtf8("\x83\x9F"), "ďť");
  EXPECT_EQ(kam::ToUtf8("\xA6\x96"), "Ůů");
  EXPECT_EQ(kam::ToUtf8("\x81\x94\x84"), "üöä");
  // A round trip: KAM encodes the literal for the display and ToUtf8 has to give back the same
  // bytes, plain ASCII included.
  EXPECT_EQ(kam::ToUtf8(KAM("P35 = otáčky kotouče")), "P35 = otáčky kotouče");
  // The three bytes are U+FFFD, the Unicode replacement character, in UTF-8.
  EXPECT_EQ(kam::ToUtf8("\xB0"), "\xEF\xBF\xBD") << "a code with no letter";
  EXPECT_EQ(kam::ToUtf8("a\x07\rb"), "a\rb") << "control bytes other than the break go";
}

}  // namespace
