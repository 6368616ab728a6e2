#include "fleet/journal_view.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "fleet/state.h"
#include "platform/small_file.h"

using nlohmann::json;

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool LeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int64_t y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && LeapYear(y) ? 29 : kDays[m - 1];
}

// A left-to-right reader of fixed-width numbers and literal characters.
class Scan {
 public:
  explicit Scan(std::string_view s) : s_(s) {}
  bool Digits(int n, int* v) {
    if (at_ + static_cast<size_t>(n) > s_.size()) return false;
    int x = 0;
    for (int i = 0; i < n; ++i) {
      const char c = s_[at_ + static_cast<size_t>(i)];
      if (c < '0' || c > '9') return false;
      x = x * 10 + (c - '0');
    }
    at_ += static_cast<size_t>(n);
    *v = x;
    return true;
  }
  bool Lit(char c) {
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool AnyOf(std::string_view chars, char* got) {
    if (at_ >= s_.size() || chars.find(s_[at_]) == std::string_view::npos) return false;
    *got = s_[at_++];
    return true;
  }
  // ".ddd...": milliseconds, digits past the third ignored.
  bool Fraction(int* ms) {
    if (!Lit('.')) return false;
    int v = 0, n = 0;
    while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') {
      if (n < 3) v = v * 10 + (s_[at_] - '0');
      ++n;
      ++at_;
    }
    if (n == 0 || n > 9) return false;
    for (int k = n; k < 3; ++k) v *= 10;
    *ms = v;
    return true;
  }
  bool End() const { return at_ == s_.size(); }

 private:
  std::string_view s_;
  size_t at_ = 0;
};

bool ValidTime(int64_t y, int mo, int d, int h, int mi, int s) {
  return y >= 1970 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysIn(y, mo) && h <= 23 && mi <= 59 &&
         s <= 60;
}

int64_t UnixMs(int64_t y, int mo, int d, int h, int mi, int s, int ms, int offset_min) {
  const int64_t secs = DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offset_min * 60;
  return secs * 1000 + ms;
}

// "error 50", "warning 106", "attention", "link lost", "none".
bool ParseNamed(std::string_view s, MsgLine* out) {
  const auto coded = [&](std::string_view word, MsgLineKind kind) {
    if (!s.starts_with(word)) return false;
    const std::string_view num = s.substr(word.size());
    if (num.empty() || num.size() > 3) return false;
    int v = 0;
    for (char c : num) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return false;
    *out = {kind, static_cast<uint8_t>(v)};
    return true;
  };
  if (s == "none")
    *out = {MsgLineKind::None, 0};
  else if (s == "attention")
    *out = {MsgLineKind::Attention, 0};
  else if (s == "link lost")
    *out = {MsgLineKind::LinkLost, 0};
  else
    return coded("error ", MsgLineKind::Error) || coded("warning ", MsgLineKind::Warning);
  return true;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool HasCode(MsgLine l) { return l.kind == MsgLineKind::Error || l.kind == MsgLineKind::Warning; }

const char* EventName(const JournalRecord& r) {
  if (r.line.kind == MsgLineKind::LinkLost) return "link lost";
  if (r.line.kind != MsgLineKind::None) return "raised";
  return r.was.kind == MsgLineKind::LinkLost ? "link back" : "cleared";
}

// The kind as the state document names it.
std::string KindOf(MsgLine l) { return LineJson(l)["kind"].get<std::string>(); }

// Seconds since 1970 with their milliseconds, as a time argument takes them.
std::string EpochArg(int64_t ms) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%" PRId64 ".%03d", ms / 1000, static_cast<int>(ms % 1000));
  return buf;
}

std::string NextPath(const JournalQuery& q, int64_t after_ms, uint32_t after_n) {
  std::string p = "/journal?";
  if (q.csv) p += "format=csv&";
  if (q.has_from) p += "from=" + EpochArg(q.from_ms) + "&";
  if (q.has_to) p += "to=" + EpochArg(q.to_ms) + "&";
  if (q.by_code) {
    std::string list;
    for (int c = 0; c < 256; ++c)
      if (q.codes[c]) list += (list.empty() ? "" : "%2C") + std::to_string(c);
    p += "code=" + list + "&";
  }
  if (q.limit != kJournalPageDefault) p += "limit=" + std::to_string(q.limit) + "&";
  char cursor[48];
  std::snprintf(cursor, sizeof cursor, "%" PRId64 "-%" PRIu32, after_ms, after_n);
  return p + "after=" + cursor;
}

bool ParseUnsigned(std::string_view s, uint64_t max, uint64_t* v) {
  if (s.empty() || s.size() > 19) return false;
  uint64_t x = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    x = x * 10 + static_cast<uint64_t>(c - '0');
  }
  if (x > max) return false;
  *v = x;
  return true;
}

}  // namespace

bool ParseLocalStamp(std::string_view stamp, int64_t* unix_ms) {
  Scan s(stamp);
  int y, mo, d, h, mi, sec, ms = 0, oh, om;
  char sign;
  if (!(s.Digits(4, &y) && s.Lit('-') && s.Digits(2, &mo) && s.Lit('-') && s.Digits(2, &d) &&
        s.Lit(' ') && s.Digits(2, &h) && s.Lit(':') && s.Digits(2, &mi) && s.Lit(':') &&
        s.Digits(2, &sec) && s.Fraction(&ms) && s.Lit(' ') && s.AnyOf("+-", &sign) &&
        s.Digits(2, &oh) && s.Digits(2, &om) && s.End()))
    return false;
  if (!ValidTime(y, mo, d, h, mi, sec) || oh > 23 || om > 59) return false;
  const int offset = (sign == '-' ? -1 : 1) * (oh * 60 + om);
  *unix_ms = UnixMs(y, mo, d, h, mi, sec, ms, offset);
  return *unix_ms >= 0;
}

bool ParseTimeArg(std::string_view text, int64_t* unix_ms) {
  if (!text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos) {
    const size_t dot = text.find('.');
    uint64_t secs = 0;
    if (!ParseUnsigned(text.substr(0, dot), 1ULL << 40, &secs)) return false;
    int ms = 0;
    if (dot != std::string_view::npos) {
      Scan frac(text.substr(dot));
      if (!frac.Fraction(&ms) || !frac.End()) return false;
    }
    *unix_ms = static_cast<int64_t>(secs) * 1000 + ms;
    return true;
  }
  Scan s(text);
  int y, mo, d, h, mi, sec = 0, ms = 0;
  char t, zone;
  if (!(s.Digits(4, &y) && s.Lit('-') && s.Digits(2, &mo) && s.Lit('-') && s.Digits(2, &d) &&
        s.AnyOf("Tt", &t) && s.Digits(2, &h) && s.Lit(':') && s.Digits(2, &mi)))
    return false;
  if (s.Lit(':')) {
    if (!s.Digits(2, &sec)) return false;
    s.Fraction(&ms);
  }
  int offset = 0;
  if (!s.AnyOf("Zz+- ", &zone)) return false;
  if (zone != 'Z' && zone != 'z') {
    int oh, om = 0;
    if (!s.Digits(2, &oh)) return false;
    if (!s.End()) {
      s.Lit(':');
      if (!s.Digits(2, &om)) return false;
    }
    if (oh > 23 || om > 59) return false;
    offset = (zone == '-' ? -1 : 1) * (oh * 60 + om);
  }
  if (!s.End() || !ValidTime(y, mo, d, h, mi, sec)) return false;
  // Before 1970 UTC no journal was written, and the next links could not
  // say it.
  *unix_ms = UnixMs(y, mo, d, h, mi, sec, ms, offset);
  return *unix_ms >= 0;
}

bool ParseJournalLine(std::string_view line, JournalRecord* out) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // The journal's texts are a display line or two: a longer line is not its.
  if (line.size() > 1024) return false;
  constexpr size_t kStamp = 29;  // "2024-05-07 09:13:02.250 +0200"
  if (line.size() < kStamp + 2 || line[kStamp] != ' ') return false;
  JournalRecord r;
  if (!ParseLocalStamp(line.substr(0, kStamp), &r.unix_ms)) return false;
  r.logged = std::string(line.substr(0, kStamp));
  std::string_view what = line.substr(kStamp + 1);
  // The mode at the end, " [mode 1B]".
  constexpr std::string_view kMode = " [mode ";
  const size_t m = what.rfind(kMode);
  if (m != std::string_view::npos && what.size() == m + kMode.size() + 3 && what.back() == ']') {
    const int hi = Hex(what[m + kMode.size()]), lo = Hex(what[m + kMode.size() + 1]);
    if (hi >= 0 && lo >= 0) {
      r.mode = hi * 16 + lo;
      what = what.substr(0, m);
    }
  }
  constexpr std::string_view kNone = "none (was ";
  if (what.starts_with(kNone)) {
    if (what.back() != ')') return false;
    if (!ParseNamed(what.substr(kNone.size(), what.size() - kNone.size() - 1), &r.was) ||
        r.was.kind == MsgLineKind::None)
      return false;
  } else {
    const size_t colon = what.find(": ");
    if (!ParseNamed(what.substr(0, colon), &r.line) || r.line.kind == MsgLineKind::None)
      return false;
    if (colon != std::string_view::npos) r.text = std::string(what.substr(colon + 2));
  }
  *out = std::move(r);
  return true;
}

bool ParseJournalQuery(const JournalArgs& a, JournalQuery* out, std::string* error) {
  JournalQuery q;
  if (a.format) {
    const std::string_view f(a.format);
    if (f != "json" && f != "csv") return *error = "format is json or csv", false;
    q.csv = f == "csv";
  }
  constexpr const char* kTimeForms =
      " is seconds since 1970 (1714979582) or an ISO 8601 time with its zone "
      "(2024-05-07T09:13:02Z, 2024-05-07T11:13:02+02:00)";
  if (a.from) {
    if (!ParseTimeArg(a.from, &q.from_ms)) return *error = std::string("from") + kTimeForms, false;
    q.has_from = true;
  }
  if (a.to) {
    if (!ParseTimeArg(a.to, &q.to_ms)) return *error = std::string("to") + kTimeForms, false;
    q.has_to = true;
  }
  if (a.code) {
    std::string_view list(a.code);
    for (;;) {
      const size_t comma = list.find(',');
      uint64_t c = 0;
      if (!ParseUnsigned(list.substr(0, comma), 255, &c) || c == 0)
        return *error = "code is a list of codes 1..255, as 50 or 50,106", false;
      q.codes[c] = true;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
    q.by_code = true;
  }
  if (a.limit) {
    uint64_t n = 0;
    if (!ParseUnsigned(a.limit, kJournalPageMax, &n) || n == 0)
      return *error = "limit is 1.." + std::to_string(kJournalPageMax), false;
    q.limit = n;
  }
  if (a.after) {
    const std::string_view s(a.after);
    const size_t dash = s.find('-');
    uint64_t ms = 0, n = 0;
    if (dash == std::string_view::npos || !ParseUnsigned(s.substr(0, dash), INT64_MAX, &ms) ||
        !ParseUnsigned(s.substr(dash + 1), UINT32_MAX, &n))
      return *error = "after is the cursor a page's next link gives", false;
    q.has_after = true;
    q.after_ms = static_cast<int64_t>(ms);
    q.after_n = static_cast<uint32_t>(n);
  }
  *out = q;
  return true;
}

bool JournalSelector::Matches(const JournalRecord& r) const {
  if (q_.has_from && r.unix_ms < q_.from_ms) return false;
  if (q_.has_to && r.unix_ms >= q_.to_ms) return false;
  if (!q_.by_code) return true;
  return (HasCode(r.line) && q_.codes[r.line.code]) || (HasCode(r.was) && q_.codes[r.was.code]);
}

// A power cut can leave the log's last line cut short, and the next start
// appends its first entry to it: that entry is the line's end.
bool ParseCutLine(std::string_view line, JournalRecord* out) {
  for (size_t i = 1; i + 30 < line.size(); ++i)
    if (line[i] >= '0' && line[i] <= '9' && line[i + 4] == '-' && line[i + 10] == ' ' &&
        line[i + 23] == ' ' && ParseJournalLine(line.substr(i), out))
      return true;
  return false;
}

bool JournalSelector::Feed(std::string_view line) {
  if (more_) return false;
  JournalRecord r;
  if ((!ParseJournalLine(line, &r) && !ParseCutLine(line, &r)) || !Matches(r)) return true;
  if (q_.has_after && !passed_) {
    if (r.unix_ms < q_.after_ms) return true;
    if (r.unix_ms == q_.after_ms && seen_at_after_ < q_.after_n) {
      ++seen_at_after_;
      run_ms_ = r.unix_ms;
      run_n_ = seen_at_after_;
      return true;
    }
    passed_ = true;
  }
  if (page_.entries.size() == q_.limit) {
    more_ = true;
    page_.next = NextPath(q_, run_ms_, run_n_);
    return false;
  }
  if (r.unix_ms == run_ms_ && (run_n_ > 0)) {
    ++run_n_;
  } else {
    run_ms_ = r.unix_ms;
    run_n_ = 1;
  }
  page_.entries.push_back(std::move(r));
  return true;
}

JournalPage JournalSelector::Take() { return std::move(page_); }

JournalPage ReadJournalPage(const std::string& log, const JournalQuery& q) {
  JournalSelector pick(q);
  for (const std::string& path : {log + ".1", log}) {
    // A regular file only (a FIFO put in its place would hold the server's
    // thread), and none larger than the journal ever makes one.
    SmallFile f;
    std::string why;
    if (ReadSmallFile(path, kJournalReadBytes, &f, &why) != SmallRead::Ok) continue;
    const std::string_view all(f.text);
    bool going = true;
    // What follows the last line end is a line still being written.
    for (size_t at = 0, end; going && (end = all.find('\n', at)) != std::string_view::npos;
         at = end + 1)
      going = pick.Feed(all.substr(at, end - at));
    if (!going) break;
  }
  return pick.Take();
}

std::string JournalJson(const JournalPage& page) {
  json entries = json::array();
  for (const JournalRecord& r : page.entries) {
    json line = LineJson(r.line);
    if (r.line.kind != MsgLineKind::None) {
      if (r.text.empty())
        line.erase("text");
      else
        line["text"] = r.text;
    }
    json e = {{"time", IsoTime(r.unix_ms)},
              {"logged", r.logged},
              {"event", EventName(r)},
              {"line", line},
              {"mode", r.mode < 0 ? json(nullptr) : json(r.mode)}};
    if (r.line.kind == MsgLineKind::None) e["previous"] = LineJson(r.was);
    entries.push_back(std::move(e));
  }
  // A byte that is no UTF-8 (a damaged file) becomes U+FFFD, not an
  // exception on the server's thread.
  return json{{"entries", entries}, {"next", page.next.empty() ? json(nullptr) : json(page.next)}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string JournalCsv(const JournalPage& page) {
  std::string out = "time,logged,event,kind,code,text,previous_kind,previous_code,mode\r\n";
  for (const JournalRecord& r : page.entries) {
    const bool cleared = r.line.kind == MsgLineKind::None;
    const std::string fields[] = {
        IsoTime(r.unix_ms),
        r.logged,
        EventName(r),
        KindOf(r.line),
        HasCode(r.line) ? std::to_string(r.line.code) : "",
        r.text,
        cleared ? KindOf(r.was) : "",
        cleared && HasCode(r.was) ? std::to_string(r.was.code) : "",
        r.mode < 0 ? "" : std::to_string(r.mode),
    };
    bool first = true;
    for (const std::string& f : fields) {
      if (!first) out += ',';
      first = false;
      out += CsvField(f);
    }
    out += "\r\n";
  }
  return out;
}
