// /journal: the alarm journal's entries as the terminal wrote them to its
// log and the rotated log before it (r94alarms.log.1, then r94alarms.log),
// read from disk on the server's thread, chosen by a time range and codes,
// and served a page at a time as JSON or CSV.
//
// A log line is "2024-05-07 09:13:02.250 +0200 <what> [mode 1B]", <what>
// as the journal says it (app/journal.h): "error 50: <text>", "warning
// 106: <text>", "attention: <text>", "link lost: <text>", "none (was
// error 50)". Lines that are not in this form (a line still being
// written, a foreign one, one longer than 1 KiB) are left out; a line cut
// short by a power cut, with the next start's first entry appended to it,
// gives that entry.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "messages/msg.h"

struct JournalRecord {
  int64_t unix_ms = 0;
  std::string logged;  // the stamp as written: local time with its offset
  MsgLine line;        // what the line showed from then on
  MsgLine was;         // for a clearing (line None): what it had shown; else None
  int mode = -1;       // DATA3.REZIM at the change; -1 when the line does not say
  std::string text;    // the line's text as written, "" without one
};

bool ParseJournalLine(std::string_view line, JournalRecord* out);

// "2024-05-07 09:13:02.250 +0200" to milliseconds since 1970 UTC.
bool ParseLocalStamp(std::string_view stamp, int64_t* unix_ms);

// A time argument: seconds since 1970 UTC ("1714979582", "1714979582.25"),
// or an ISO 8601 date and time with its zone ("2024-05-07T09:13:02Z",
// "2024-05-07T11:13:02.250+02:00"; seconds and fraction optional; a blank
// stands for the '+' that a query string turns into one).
bool ParseTimeArg(std::string_view text, int64_t* unix_ms);

// The query's arguments as the request gave them; null when absent.
struct JournalArgs {
  const char* format = nullptr;  // json (default) or csv
  const char* from = nullptr;    // entries at or after
  const char* to = nullptr;      // entries before
  const char* code = nullptr;    // "50" or "50,106": entries raising or clearing these codes
  const char* limit = nullptr;   // entries a page, 1..kJournalPageMax
  const char* after = nullptr;   // the cursor of the page before ("<unix_ms>-<n>")
};

constexpr size_t kJournalPageDefault = 100, kJournalPageMax = 1000;

struct JournalQuery {
  bool csv = false;
  bool has_from = false, has_to = false;
  int64_t from_ms = 0, to_ms = 0;
  std::array<bool, 256> codes{};  // any code when none is set
  bool by_code = false;
  size_t limit = kJournalPageDefault;
  // The cursor: past the first `after_n` matching entries of `after_ms`,
  // and every matching entry before that time.
  bool has_after = false;
  int64_t after_ms = 0;
  uint32_t after_n = 0;
};

// False with the reason (one line) for an argument out of its form.
bool ParseJournalQuery(const JournalArgs& args, JournalQuery* out, std::string* error);

struct JournalPage {
  std::vector<JournalRecord> entries;  // oldest first
  std::string next;                    // the next page's path and query; "" on the last page
};

// Picks a page from the log's lines in the order written; fed line by line,
// so that no more than a page is ever kept.
class JournalSelector {
 public:
  explicit JournalSelector(const JournalQuery& q) : q_(q) {}
  // False once the page is full and one more entry is known to follow.
  bool Feed(std::string_view line);
  JournalPage Take();

 private:
  bool Matches(const JournalRecord& r) const;
  JournalQuery q_;
  JournalPage page_;
  bool passed_ = false;  // past the cursor
  uint32_t seen_at_after_ = 0;
  int64_t run_ms_ = 0;  // the time of the last entry taken, and how many had it
  uint32_t run_n_ = 0;
  bool more_ = false;
};

// The page of a log (its rotated file first). A file larger than
// kJournalReadBytes is not the journal's (it rotates at 1 MiB) and is not
// read, nor anything but a regular file.
constexpr size_t kJournalReadBytes = 4 << 20;
JournalPage ReadJournalPage(const std::string& log, const JournalQuery& q);

std::string JournalJson(const JournalPage& page);
std::string JournalCsv(const JournalPage& page);

// A CSV field as RFC 4180 writes it: quoted, with its quotes doubled, when
// it holds a comma, a quote or a line break.
std::string CsvField(std::string_view text);
