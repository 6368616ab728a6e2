// The recording of a session, as text: every byte in both directions with
// its time, the link thread's ticks, the device coming and going, the
// operator's input, and each pass of the main loop with what it took from
// the link. One entry a line, so grep, awk, less and diff read it; the
// format is written out in docs/recording.md. Plain code: lines in, lines
// out, no file.
//
//   # r94panel recording 1                first line: the format's version
//   # ...                                 comments
//   <us> O                                the device opened
//   <us> X <why>                          the device went away
//   <us> R AA 5A 00 FC                    bytes from the controller (up to 32)
//   <us> S 0F 04                          bytes to the controller
//   <us> T <n>                            n ticks of the 18.2 Hz timer ran
//   <us> K <what>                         the operator's input ("down F1", ...)
//   <us> Q <frames> <ticks> <prep> <keys> <lcd> <lost> <blink>
//                                         a pass of the main loop (below)
//   <us> E                                the recording ended in order (last)
//
// <us>: microseconds of the monotonic clock since the recording began. The
// entries O, X, R and T come from the link thread in the order the receiver
// saw them, the others from the main loop; each of the two keeps its own
// times in order, and the two may interleave a little out of order. A pass
// names the link's state it took by counts (frames accepted and ticks run
// since the start), not by its place in the file, and the panel state it
// drew with: the switch position, the held keys (bit 0 F1 .. bit 3 F4), the
// old LCD overlay, the link-lost flag and the blink phase (0 or 1).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr int kRecordingVersion = 1;
constexpr size_t kRecordingBytesPerLine = 32;

enum class RecKind : uint8_t { Opened, Lost, Rx, Tx, Ticks, Input, Pass, End };

struct PassPoint {
  uint64_t frames = 0;  // frames accepted since the start
  uint64_t ticks = 0;   // ticks run since the start
  uint8_t prep = 0;
  uint8_t keys = 0;
  uint8_t lcd = 0;
  uint8_t lost = 0;   // ComErr as the pass drew it
  uint8_t blink = 0;  // bflag as the pass drew it: 0 for 0x00, 1 for 0xFF
  bool operator==(const PassPoint&) const = default;
};

struct RecEvent {
  RecKind kind = RecKind::End;
  int64_t t_us = 0;
  uint64_t offset = 0;  // where its line begins in the file
  // Rx, Tx: bytes [first, first + count) of Recording::bytes; Ticks: count.
  uint64_t first = 0;
  uint64_t count = 0;
  PassPoint pass;    // Pass
  std::string text;  // Lost, Input
};

// No entry's line is longer: a longer one is refused.
constexpr size_t kRecordingLineMax = 4096;

struct Recording {
  int version = 0;
  std::vector<std::string> comments;  // the header's, without "# "
  std::vector<RecEvent> events;       // in file order
  std::vector<uint8_t> bytes;         // the Rx and Tx bytes, one after the other
  // Cut off (a full disk, a crash): no end entry, or a last line without
  // its line break. The entries are those before whole_bytes, the offset
  // of the first byte that is not part of a whole line.
  bool cut = false;
  uint64_t whole_bytes = 0;
};

// The whole file. False with "offset N: why" in *error for a recording that
// is not one, is of a newer version, or has an entry that does not parse; a
// recording cut off is taken up to its last whole line.
bool ParseRecording(std::string_view text, Recording* out, std::string* error);

// The reader behind ParseRecording, for a recording read a line at a time
// (a file streamed from the disk, never held whole): the same checks.
class RecordingLines {
 public:
  RecordingLines();
  ~RecordingLines();
  RecordingLines(const RecordingLines&) = delete;
  RecordingLines& operator=(const RecordingLines&) = delete;

  // The first line, without its break.
  bool Header(std::string_view first, std::string* error);
  // The line at `offset`, without its break: false with "offset N: why";
  // otherwise *entry says whether *e is an entry (a comment is none), its
  // Rx or Tx bytes appended to *bytes from e->first on.
  bool Line(std::string_view line, uint64_t offset, std::vector<uint8_t>* bytes, RecEvent* e,
            bool* entry, std::string* error);
  // The end entry has come.
  bool Ended() const;
  int version() const { return version_; }
  const std::vector<std::string>& Comments() const;

 private:
  struct Parser;
  Parser* p_;
  int version_ = 0;
};

// A recording's entries in file order, each with its bytes (Rx, Tx), from
// wherever it is kept (platform/recording_file.h reads a file).
class RecordingEntries {
 public:
  virtual ~RecordingEntries() = default;
  // False at the end of what is whole, or on a refusal (error() says it).
  virtual bool Next(RecEvent* e, const uint8_t** bytes) = 0;
  // Once Next has said the end: the recording was cut off at whole().
  virtual bool cut() const = 0;
  virtual uint64_t whole() const = 0;
  virtual const std::string& error() const = 0;
};

// The entries of a parsed recording, which must outlive them.
class RecordingInMemory : public RecordingEntries {
 public:
  explicit RecordingInMemory(const Recording& r) : r_(r) {}
  bool Next(RecEvent* e, const uint8_t** bytes) override {
    if (next_ == r_.events.size()) return false;
    *e = r_.events[next_++];
    *bytes = r_.bytes.data() + e->first;
    return true;
  }
  bool cut() const override { return r_.cut; }
  uint64_t whole() const override { return r_.whole_bytes; }
  const std::string& error() const override { return error_; }

 private:
  const Recording& r_;
  size_t next_ = 0;
  std::string error_;
};

// The writer's side: each appends whole lines to *out.
void FormatRecordingHeader(std::string* out, const std::vector<std::string>& comments);
void FormatBytes(std::string* out, int64_t t_us, char tag, const uint8_t* bytes, size_t n);
void FormatTicks(std::string* out, int64_t t_us, uint64_t n);
void FormatText(std::string* out, int64_t t_us, char tag, std::string_view text);
void FormatPass(std::string* out, int64_t t_us, const PassPoint& p);
