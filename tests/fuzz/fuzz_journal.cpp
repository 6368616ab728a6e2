// Fuzzes /journal's reading: the query's arguments and the journal's lines
// as they come from disk, which anyone who can write the terminal's folder
// (or a damaged disk) may have made anything.
//
// Input: the first line is the query ("format=csv&from=...&code=50"), the
// rest the log's lines.
//
// Checked: a page holds at most its limit; every entry is in the range and
// has a chosen code; JSON and CSV are made without an exception, the JSON
// parses back with every entry; and the next page's link is a query this
// same reader takes, whose page begins after this one's last entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "fleet/journal_view.h"

namespace {

std::map<std::string, std::string> Args(std::string_view q) {
  std::map<std::string, std::string> out;
  while (!q.empty()) {
    const size_t amp = q.find('&');
    const std::string_view kv = q.substr(0, amp);
    const size_t eq = kv.find('=');
    std::string value(eq == std::string_view::npos ? "" : kv.substr(eq + 1));
    for (size_t at; (at = value.find("%2C")) != std::string::npos;) value.replace(at, 3, ",");
    out[std::string(kv.substr(0, eq))] = value;
    if (amp == std::string_view::npos) break;
    q.remove_prefix(amp + 1);
  }
  return out;
}

bool Query(const std::map<std::string, std::string>& a, JournalQuery* q) {
  const auto get = [&](const char* k) {
    const auto it = a.find(k);
    return it == a.end() ? nullptr : it->second.c_str();
  };
  JournalArgs args;
  args.format = get("format");
  args.from = get("from");
  args.to = get("to");
  args.code = get("code");
  args.limit = get("limit");
  args.after = get("after");
  std::string why;
  return ParseJournalQuery(args, q, &why);
}

JournalPage Page(std::string_view log, const JournalQuery& q) {
  JournalSelector pick(q);
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string_view::npos; at = end + 1)
    if (!pick.Feed(log.substr(at, end - at))) break;
  return pick.Take();
}

bool HasCode(MsgLine l) { return l.kind == MsgLineKind::Error || l.kind == MsgLineKind::Warning; }

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nl = all.find('\n');
  if (nl == std::string_view::npos) return 0;
  const std::string_view log = all.substr(nl + 1);
  JournalQuery q;
  if (!Query(Args(all.substr(0, nl)), &q)) return 0;
  const JournalPage page = Page(log, q);
  Check(page.entries.size() <= q.limit);
  for (const JournalRecord& r : page.entries) {
    Check(!q.has_from || r.unix_ms >= q.from_ms);
    Check(!q.has_to || r.unix_ms < q.to_ms);
    Check(!q.by_code || (HasCode(r.line) && q.codes[r.line.code]) ||
          (HasCode(r.was) && q.codes[r.was.code]));
  }
  const nlohmann::json j = nlohmann::json::parse(JournalJson(page));
  Check(j["entries"].size() == page.entries.size());
  Check(JournalCsv(page).starts_with("time,"));
  if (page.next.empty()) return 0;
  Check(page.entries.size() == q.limit);
  JournalQuery next;
  Check(page.next.starts_with("/journal?") &&
        Query(Args(std::string_view(page.next).substr(9)), &next));
  const JournalPage after = Page(log, next);
  // Times only grow in a log whose clock never stepped back: there the next
  // page starts no earlier than this one ended.
  bool sorted = true;
  int64_t last = INT64_MIN;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string_view::npos; at = end + 1) {
    JournalRecord r;
    if (!ParseJournalLine(log.substr(at, end - at), &r)) continue;
    sorted = sorted && r.unix_ms >= last;
    last = r.unix_ms;
  }
  if (sorted && !after.entries.empty())
    Check(after.entries.front().unix_ms >= page.entries.back().unix_ms);
  return 0;
}
