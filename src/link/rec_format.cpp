/*
 * Reads the lines of a recording into entries and writes entries as lines. On the reading side,
 * RecordingLines hands each line to its Parser, which splits it into words, checks them by the
 * entry's tag and fills a RecEvent; ParseRecording drives this over a text held whole. Header
 * comes first, as the one check of the version, and the lines must follow in file order, because
 * the Parser carries times, pass counts and the end mark from line to line. The Format functions
 * keep no state between calls.
 */
#include "link/rec_format.h"

#include <cinttypes>
#include <cstdio>

namespace {

constexpr std::string_view kMagic = "# r94panel recording ";
// Times above this (285 years) are no times of a recording.
constexpr uint64_t kMaxNumber = uint64_t{1} << 53;

constexpr char kHex[] = "0123456789ABCDEF";

// A negative time is written as 0, since the reader takes digits only. No blank follows the tag,
// so each caller puts one before what it adds.
void AppendTime(std::string* out, int64_t t_us, char tag) {
  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%" PRId64 " %c", t_us < 0 ? 0 : t_us, tag);
  out->append(buf, static_cast<size_t>(n));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The words of one line, split at single blanks.
class Words {
 public:
  explicit Words(std::string_view line) : rest_(line) {}
  // Two blanks in a row give an empty word, which the number, byte and tag checks refuse. One
  // blank at the end of the line leaves nothing behind, so Done() is then true.
  bool Next(std::string_view* w) {
    if (rest_.empty()) return false;
    const size_t sp = rest_.find(' ');
    *w = rest_.substr(0, sp);
    rest_ = sp == std::string_view::npos ? std::string_view{} : rest_.substr(sp + 1);
    return true;
  }
  std::string_view Rest() const { return rest_; }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

bool Number(std::string_view w, uint64_t max, uint64_t* v) {
  // Sixteen digits stay below 2^64, so n cannot wrap before it is compared with max; 2^53 itself
  // has 16 digits.
  if (w.empty() || w.size() > 16) return false;
  uint64_t n = 0;
  for (char c : w) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<uint64_t>(c - '0');
  }
  if (n > max) return false;
  *v = n;
  return true;
}

}  // namespace

// The state kept between lines. bytes, error and offset are set anew by RecordingLines for each
// call and belong to the caller; the rest builds up over the recording.
struct RecordingLines::Parser {
  std::vector<uint8_t>* bytes = nullptr;
  std::vector<std::string> comments;
  bool any_entry = false;
  std::string* error = nullptr;
  uint64_t offset = 0;
  int64_t last_link_us = 0, last_main_us = 0;
  uint64_t last_frames = 0, last_ticks = 0;
  bool ended = false;

  // Always returns false, so a check can refuse and leave in one statement.
  bool Fail(const std::string& why) {
    if (!error) return false;
    *error = "offset " + std::to_string(offset) + ": " + why;
    return false;
  }

  // Appends to the store shared by all entries and notes the range: with 4 bytes already there,
  // "AA 5A" gives first 4 and count 2. On a refusal, the bytes appended so far stay in the store.
  bool Bytes(Words* w, RecEvent* e) {
    e->first = bytes->size();
    std::string_view b;
    while (w->Next(&b)) {
      // The length is tested before b[0] and b[1] are read; a word such as "A" or "AA5" gives -1
      // and is refused.
      const int hi = b.size() == 2 ? HexDigit(b[0]) : -1, lo = b.size() == 2 ? HexDigit(b[1]) : -1;
      if (hi < 0 || lo < 0) return Fail("'" + std::string(b) + "' is not a byte in hex");
      bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    e->count = bytes->size() - e->first;
    if (e->count == 0) return Fail("no bytes");
    if (e->count > kRecordingBytesPerLine) return Fail("more than 32 bytes on one line");
    return true;
  }

  bool Pass(Words* w, RecEvent* e) {
    // The limits in field order: frames, ticks, prep, keys (four bits, so 15), then three flags of
    // 0 or 1.
    static const uint64_t kMax[7] = {kMaxNumber, kMaxNumber, 255, 15, 1, 1, 1};
    uint64_t v[7];
    std::string_view x;
    for (int i = 0; i < 7; ++i)
      if (!w->Next(&x) || !Number(x, kMax[i], &v[i])) return Fail("a pass needs seven numbers");
    if (!w->Done()) return Fail("a pass needs seven numbers");
    e->pass = {v[0],
               v[1],
               static_cast<uint8_t>(v[2]),
               static_cast<uint8_t>(v[3]),
               static_cast<uint8_t>(v[4]),
               static_cast<uint8_t>(v[5]),
               static_cast<uint8_t>(v[6])};
    // Equal counts pass, as nothing need arrive between two passes.
    if (e->pass.frames < last_frames || e->pass.ticks < last_ticks)
      return Fail("a pass counts fewer frames or ticks than the one before");
    last_frames = e->pass.frames;
    last_ticks = e->pass.ticks;
    return true;
  }

  // False on a refusal; *e is an entry when *entry says so (a comment is none).
  bool Line(std::string_view line, RecEvent* out, bool* entry) {
    *entry = false;
    // Comments are handled ahead of the length and end checks, so those do not apply to them. Only
    // the ones before the first entry are kept.
    if (!line.empty() && line[0] == '#') {
      if (!any_entry) comments.emplace_back(line.substr(line.size() > 1 ? 2 : 1));
      return true;
    }
    if (line.size() > kRecordingLineMax) return Fail("a line longer than any entry");
    if (ended) return Fail("an entry after the end");
    Words w(line);
    std::string_view ts, tag;
    uint64_t t = 0;
    if (!w.Next(&ts) || !Number(ts, kMaxNumber, &t))
      return Fail("no time at the start of the line");
    if (!w.Next(&tag) || tag.size() != 1) return Fail("no entry after the time");
    RecEvent e;
    e.t_us = static_cast<int64_t>(t);
    e.offset = offset;
    // Marks the entries of the link thread, whose times are checked apart from the main loop's.
    bool link = false;
    switch (tag[0]) {
      case 'O':
        e.kind = RecKind::Opened;
        link = true;
        if (!w.Done()) return Fail("an opening takes nothing");
        break;
      case 'X':
        e.kind = RecKind::Lost;
        link = true;
        // The rest of the line is taken whole, blanks included, and may be empty here, unlike for
        // K.
        e.text = w.Rest();
        break;
      case 'R':
        e.kind = RecKind::Rx;
        link = true;
        if (!Bytes(&w, &e)) return false;
        break;
      case 'T': {
        e.kind = RecKind::Ticks;
        link = true;
        std::string_view n;
        if (!w.Next(&n) || !Number(n, kMaxNumber, &e.count) || e.count == 0 || !w.Done())
          return Fail("ticks need a count");
        break;
      }
      case 'S':
        e.kind = RecKind::Tx;
        if (!Bytes(&w, &e)) return false;
        break;
      case 'K':
        e.kind = RecKind::Input;
        e.text = w.Rest();
        if (e.text.empty()) return Fail("input needs what it was");
        break;
      case 'Q':
        e.kind = RecKind::Pass;
        if (!Pass(&w, &e)) return false;
        break;
      case 'E':
        e.kind = RecKind::End;
        if (!w.Done()) return Fail("the end takes nothing");
        ended = true;
        break;
      default: return Fail("unknown entry '" + std::string(tag) + "'");
    }
    // Each thread has its own last time. After "500 R AA" a "480 Q ..." is accepted if the main
    // loop's last time was 480 or less, but a following "490 R 5A" is refused. Equal times pass.
    int64_t& last = link ? last_link_us : last_main_us;
    if (e.t_us < last) return Fail("the time goes back");
    last = e.t_us;
    *out = std::move(e);
    *entry = any_entry = true;
    return true;
  }

  bool Header(std::string_view first, int* version) {
    if (first.substr(0, kMagic.size()) != kMagic) return Fail("not an r94panel recording");
    uint64_t v = 0;
    // Everything after the magic must be digits, so trailing text on the first line is refused
    // too.
    if (!Number(first.substr(kMagic.size()), 1000000, &v) || v == 0)
      return Fail("no format version on the first line");
    if (v > kRecordingVersion)
      return Fail("format " + std::to_string(v) + " is newer than this program reads (" +
                  std::to_string(kRecordingVersion) + ")");
    *version = static_cast<int>(v);
    return true;
  }
};

RecordingLines::RecordingLines() : p_(new Parser) {}
RecordingLines::~RecordingLines() { delete p_; }

bool RecordingLines::Header(std::string_view first, std::string* error) {
  p_->error = error;
  p_->offset = 0;
  return p_->Header(first, &version_);
}

bool RecordingLines::Line(std::string_view line, uint64_t offset, std::vector<uint8_t>* bytes,
                          RecEvent* e, bool* entry, std::string* error) {
  p_->bytes = bytes;
  p_->error = error;
  p_->offset = offset;
  return p_->Line(line, e, entry);
}

bool RecordingLines::Ended() const { return p_->ended; }
const std::vector<std::string>& RecordingLines::Comments() const { return p_->comments; }

bool ParseRecording(std::string_view text, Recording* out, std::string* error) {
  *out = Recording{};
  RecordingLines lines;
  const size_t eol = text.find('\n');
  if (!lines.Header(text.substr(0, eol), error)) return false;
  out->version = lines.version();
  if (eol == std::string_view::npos) {
    *error = "offset " + std::to_string(text.size()) + ": cut off after the first line";
    return false;
  }
  size_t at = eol + 1;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    // at stays at the start of the unfinished line and becomes whole_bytes. With the 23-byte first
    // line "# r94panel recording 1", its break included, then "0 O" and its break, then "5 R A"
    // without one, whole_bytes is 27.
    if (end == std::string_view::npos) break;  // cut in the middle of its last line
    RecEvent e;
    bool entry = false;
    if (!lines.Line(text.substr(at, end - at), at, &out->bytes, &e, &entry, error)) return false;
    if (entry) out->events.push_back(std::move(e));
    at = end + 1;
  }
  // Whole entries after the end are refused by Line; this catches a last piece without a line
  // break, which the loop leaves unread.
  if (lines.Ended() && at < text.size()) {
    *error = "offset " + std::to_string(at) + ": an entry after the end";
    return false;
  }
  out->comments = lines.Comments();
  out->cut = !lines.Ended();
  out->whole_bytes = at;
  return true;
}

// Each comment must be a single line: text after a break inside it would lack the "# " and be read
// as an entry.
void FormatRecordingHeader(std::string* out, const std::vector<std::string>& comments) {
  out->append(kMagic);
  out->append(std::to_string(kRecordingVersion));
  out->push_back('\n');
  for (const std::string& c : comments) {
    out->append("# ");
    out->append(c);
    out->push_back('\n');
  }
}

// Splits to the reader's limit: 70 bytes become lines of 32, 32 and 6, all with the same time.
// With n 0 nothing is written, as the reader refuses an entry without bytes.
void FormatBytes(std::string* out, int64_t t_us, char tag, const uint8_t* bytes, size_t n) {
  for (size_t at = 0; at < n; at += kRecordingBytesPerLine) {
    AppendTime(out, t_us, tag);
    const size_t end = at + kRecordingBytesPerLine < n ? at + kRecordingBytesPerLine : n;
    for (size_t i = at; i < end; ++i) {
      // Three characters without a NUL, hence the explicit length below; 0x5A becomes " 5A".
      const char hex[3] = {' ', kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
      out->append(hex, 3);
    }
    out->push_back('\n');
  }
}

// n must be at least 1, or the reader refuses the line.
void FormatTicks(std::string* out, int64_t t_us, uint64_t n) {
  AppendTime(out, t_us, 'T');
  out->push_back(' ');
  out->append(std::to_string(n));
  out->push_back('\n');
}

// An empty text leaves just time and tag, which reads back as an X entry but is refused for K.
void FormatText(std::string* out, int64_t t_us, char tag, std::string_view text) {
  AppendTime(out, t_us, tag);
  if (!text.empty()) {
    out->push_back(' ');
    // One line, whatever the text: line breaks become blanks.
    for (char c : text) out->push_back(c == '\n' || c == '\r' ? ' ' : c);
  }
  out->push_back('\n');
}

void FormatPass(std::string* out, int64_t t_us, const PassPoint& p) {
  AppendTime(out, t_us, 'Q');
  // Two 20-digit counts, five bytes of up to 3 digits, the blanks and the break make 63 characters
  // at most, so the text is never cut and n is its true length.
  char buf[96];
  const int n = std::snprintf(buf, sizeof buf, " %" PRIu64 " %" PRIu64 " %u %u %u %u %u\n",
                              p.frames, p.ticks, p.prep, p.keys, p.lcd, p.lost, p.blink);
  out->append(buf, static_cast<size_t>(n));
}
