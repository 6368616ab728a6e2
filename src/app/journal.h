// The alarm journal: every change of what the message line shows from the
// link and the controller (an error, a warning, the attention text, the link
// lost, and back to none), with its time, code and text, as the operator saw
// it whatever the screen. The terminal appends each entry to a plain-text
// log beside the settings file and says it on stderr; a replay says it on
// stderr only, with the recording's time.
//
// The line starts out showing the link lost; the first frame clearing it is
// no entry, so a start adds nothing unless the controller has something to
// say. The log is rotated at 1 MiB: the full one becomes "<log>.1" (one old
// log is kept). A log that cannot be written costs one line on stderr and
// the journal goes on there. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "fleet/ops.h"
#include "messages/msg.h"

constexpr const char* kJournalFile = "r94alarms.log";
constexpr int64_t kJournalRotateBytes = 1 << 20;

struct JournalEntry {
  int64_t wall_ms = 0;     // the wall clock (live; 0 in a replay)
  int64_t session_us = 0;  // since the session began (the recording's time)
  MsgLine line;            // what the line shows now
  MsgLine was;             // what it showed before
  uint8_t mode = 0;        // DATA3.REZIM at the change
  std::string text;        // the line's text in UTF-8, its two lines joined by " / "
};

// `log` empty: stderr only. `source` names the replayed recording ("" live).
void JournalStart(const std::string& log, const std::string& source,
                  int64_t rotate_bytes = kJournalRotateBytes);
// After a pass has drawn.
void JournalAfterPass(int64_t session_us);
void JournalStop();

// The last entries, oldest first (at most kJournalKept).
constexpr size_t kJournalKept = 64;
const std::vector<JournalEntry>& JournalRecent();

// The entries since JournalStart that raised something, by code and kind.
const AlarmTally& JournalTally();

// "error 50: ERROR 50: Value passes over / expected limits." and the like,
// without the time; the code alone for a code with an empty text; "none
// (was error 50)" for the way back.
std::string JournalText(const JournalEntry& e);
