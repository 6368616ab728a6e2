/*
 * Compares the message line after each pass with the one seen last and turns a difference into one
 * entry. The entry goes as text to the log and stderr, or in a replay to stderr alone, then into
 * the tally and the short list of recent entries. JournalStart must come first, since it sets the
 * log path and replay source and resets the state the later calls share. A negative fd means no
 * log is being written, and Append then does nothing.
 */
#include "app/journal.h"

#include <cinttypes>
#include <cstdio>

#include "link/records.h"
#include "messages/kamenicky.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/stream_file.h"

namespace {

std::string logPath;
std::string replayed;
int fd = -1;
int64_t logBytes = 0;
int64_t rotateBytes = kJournalRotateBytes;
MsgLine last{MsgLineKind::LinkLost, 0};
bool starting = true;
std::vector<JournalEntry> recent;
AlarmTally tally;

// A text's two lines as one, blanks around the break dropped.
std::string OneLine(const std::string& kam) {
  std::string utf8 = kam::ToUtf8(kam);
  const size_t cr = utf8.find('\r');
  if (cr == std::string::npos) return utf8;
  std::string first = utf8.substr(0, cr), second = utf8.substr(cr + 1);
  while (!first.empty() && first.back() == ' ') first.pop_back();
  const size_t text = second.find_first_not_of(' ');
  second = text == std::string::npos ? "" : second.substr(text);
  // A further line break would split the entry in the log, so it becomes a blank.
  for (char& c : second)
    if (c == '\r') c = ' ';
  return first + " / " + second;
}

std::string Named(MsgLine l) {
  std::string s = MsgLineKindName(l.kind);
  if (l.kind == MsgLineKind::Error || l.kind == MsgLineKind::Warning)
    s += " " + std::to_string(l.code);
  return s;
}

// fd stays -1 until the next JournalStart, so a failed log is reported once.
void LogFailed(const std::string& why) {
  LogLine("alarm journal " + logPath + ": " + why + "; the entries go on stderr only");
  StreamClose(fd, false);
  fd = -1;
}

void Append(const std::string& line) {
  if (fd < 0) return;
  // Rotates before the write: with 1048500 bytes in the log and a limit of 1048576, a line of 80
  // bytes starts a new file. An empty log is not rotated, so a line longer than the limit is still
  // written.
  if (logBytes > 0 && logBytes + static_cast<int64_t>(line.size()) > rotateBytes) {
    StreamClose(fd, true);
    fd = -1;
    const std::string old = logPath + ".1";
    std::string why;
    if (!RenameOver(logPath.c_str(), old.c_str())) return LogFailed("cannot rotate it");
    fd = StreamOpen(logPath.c_str(), true, &why);
    if (fd < 0) return LogFailed(why);
    logBytes = 0;
  }
  std::string why;
  if (!StreamWrite(fd, line.data(), line.size(), &why)) return LogFailed(why);
  logBytes += static_cast<int64_t>(line.size());
}

}  // namespace

std::string JournalText(const JournalEntry& e) {
  if (e.line.kind == MsgLineKind::None) return "none (was " + Named(e.was) + ")";
  return e.text.empty() ? Named(e.line) : Named(e.line) + ": " + e.text;
}

void JournalStart(const std::string& log, const std::string& source, int64_t rotate_bytes) {
  logPath = log;
  rotateBytes = rotate_bytes;
  replayed = source;
  last = {MsgLineKind::LinkLost, 0};
  starting = true;
  recent.clear();
  tally = AlarmTally{};
  fd = -1;
  if (log.empty()) return;
  std::string why;
  fd = StreamOpen(log.c_str(), true, &why);
  if (fd < 0) return LogFailed(why);
  logBytes = FileSizeOf(log.c_str());
  if (logBytes < 0) logBytes = 0;
}

void JournalAfterPass(int64_t session_us) {
  const MsgLine now = CurrentMsgLine();
  if (now == last) return;
  const MsgLine was = last;
  // Stored before the start-up return below, so the next change is compared with the cleared line.
  last = now;
  if (starting) {
    starting = false;
    if (now.kind == MsgLineKind::None) return;  // the first frame, nothing to say
  }
  JournalEntry e;
  e.wall_ms = replayed.empty() ? WallMs() : 0;
  e.session_us = session_us;
  e.line = now;
  e.was = was;
  e.mode = DATA3.REZIM;
  e.text = OneLine(MsgLineText(now));
  char mode[16];
  std::snprintf(mode, sizeof mode, " [mode %02X]", e.mode);
  const std::string text = JournalText(e) + mode;
  if (replayed.empty()) {
    Append(LocalTimeText(e.wall_ms) + " " + text + "\n");
    LogLine("alarm: " + text);
  } else {
    std::fprintf(stderr, "r94panel: %s: %" PRId64 ".%06" PRId64 " s: %s\n", replayed.c_str(),
                 session_us / 1000000, session_us % 1000000, text.c_str());
  }
  tally.Count(now);
  if (recent.size() == kJournalKept) recent.erase(recent.begin());
  recent.push_back(e);
}

void JournalStop() {
  StreamClose(fd, true);
  fd = -1;
}

// The live list: the next entry may move or drop its elements.
const std::vector<JournalEntry>& JournalRecent() { return recent; }

const AlarmTally& JournalTally() { return tally; }
