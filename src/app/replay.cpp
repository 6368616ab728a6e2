#include "app/replay.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "app/journal.h"
#include "app/keys.h"
#include "app/shots.h"
#include "graphics/panel.h"
#include "link/com.h"
#include "link/link_stats.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "platform/stream_file.h"
#include "screens/screen.h"

namespace {

// A recording's entries in file order, each with its bytes (Rx, Tx).
class Entries {
 public:
  virtual ~Entries() = default;
  // False at the end of what is whole, or on a refusal (error() says it).
  virtual bool Next(RecEvent* e, const uint8_t** bytes) = 0;
  // Once Next has said the end: the recording was cut off at whole().
  virtual bool cut() const = 0;
  virtual uint64_t whole() const = 0;
  virtual const std::string& error() const = 0;
};

using OpenEntries = std::function<std::unique_ptr<Entries>()>;

class MemoryEntries : public Entries {
 public:
  explicit MemoryEntries(const Recording& r) : r_(r) {}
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

// The file read a piece at a time and never held whole: a replay takes
// the same memory for an hour's recording as for a minute's.
class FileEntries : public Entries {
 public:
  ~FileEntries() override {
    if (fd_ >= 0) StreamClose(fd_, false);
  }
  bool Open(const std::string& path, std::string* error) {
    fd_ = StreamOpenRead(path.c_str(), error);
    return fd_ >= 0;
  }
  bool Next(RecEvent* e, const uint8_t** bytes) override {
    for (;;) {
      const size_t eol = buf_.find('\n', at_);
      if (eol == std::string::npos) {
        if (!More()) return false;
        continue;
      }
      const std::string_view line(buf_.data() + at_, eol - at_);
      const uint64_t offset = base_ + at_;
      at_ = eol + 1;
      if (!header_) {
        if (!lines_.Header(line, &error_)) return false;
        header_ = true;
        continue;
      }
      bool entry = false;
      bytes_.clear();
      if (!lines_.Line(line, offset, &bytes_, e, &entry, &error_)) return false;
      if (!entry) continue;
      *bytes = bytes_.data() + e->first;
      return true;
    }
  }
  bool cut() const override { return cut_; }
  uint64_t whole() const override { return whole_; }
  const std::string& error() const override { return error_; }

 private:
  static constexpr size_t kPiece = 64 * 1024;

  // The next piece after what is left of the last one; false at the end.
  bool More() {
    buf_.erase(0, at_);
    base_ += at_;
    at_ = 0;
    if (!eof_) {
      if (buf_.size() > kPiece) return Refuse(base_, "a line longer than any entry");
      const size_t had = buf_.size();
      buf_.resize(had + kPiece);
      const long n = StreamRead(fd_, buf_.data() + had, kPiece, &error_);
      buf_.resize(had + static_cast<size_t>(n > 0 ? n : 0));
      if (n < 0) return Refuse(base_, error_);
      if (n > 0) return true;
      eof_ = true;
    }
    if (!header_) {
      if (lines_.Header(buf_, &error_)) Refuse(base_ + buf_.size(), "cut off after the first line");
      return false;
    }
    if (lines_.Ended() && !buf_.empty()) return Refuse(base_, "an entry after the end");
    cut_ = !lines_.Ended();
    whole_ = base_;
    return false;
  }
  bool Refuse(uint64_t offset, const std::string& why) {
    error_ = "offset " + std::to_string(offset) + ": " + why;
    return false;
  }

  int fd_ = -1;
  std::string buf_;
  size_t at_ = 0;      // the next line's start in buf_
  uint64_t base_ = 0;  // buf_[0]'s offset in the file
  bool eof_ = false, header_ = false, cut_ = false;
  uint64_t whole_ = 0;
  RecordingLines lines_;
  std::vector<uint8_t> bytes_;
  std::string error_;
};

enum class Advance : uint8_t { Reached, PassedBy, RanOut };

// The link's side of the recording, in the order the receiver saw it, on
// entries of its own (the passes are read apart from it).
class LinkCursor {
 public:
  explicit LinkCursor(std::unique_ptr<Entries> entries) : entries_(std::move(entries)) {}

  // Runs the receiver until the counts reach the pass's.
  Advance AdvanceTo(const PassPoint& p) {
    for (;;) {
      const LinkStats s = TakeLinkStats();
      if (s.Frames() > p.frames || s.ticks > p.ticks) return Advance::PassedBy;
      if (s.Frames() == p.frames && s.ticks == p.ticks) return Advance::Reached;
      // Ticks go at once up to the pass's count: an idle gap of any length
      // takes no longer than a short one.
      if (!Step(p.ticks > s.ticks ? p.ticks - s.ticks : 1)) return Advance::RanOut;
    }
  }
  const Entries& entries() const { return *entries_; }

 private:
  // One byte, an opening, or up to `ticks` ticks: false when none is left.
  bool Step(uint64_t ticks) {
    for (;;) {
      if (has_) {
        switch (e_.kind) {
          case RecKind::Rx:
            if (unit_ < e_.count) {
              std::lock_guard<std::mutex> hold(LinkLock);
              ComBytes(bytes_ + unit_++, 1);
              return true;
            }
            break;
          case RecKind::Ticks:
            if (unit_ < e_.count) {
              const uint64_t n = std::min(ticks, e_.count - unit_);
              unit_ += n;
              std::lock_guard<std::mutex> hold(LinkLock);
              TimerRun(n);
              return true;
            }
            break;
          case RecKind::Opened:
            if (unit_ == 0) {
              ++unit_;
              std::lock_guard<std::mutex> hold(LinkLock);
              ComConnected();
              return true;
            }
            break;
          default: break;  // the main loop's entries, and the device gone
        }
      }
      has_ = entries_->Next(&e_, &bytes_);
      unit_ = 0;
      if (!has_) return false;
    }
  }

  std::unique_ptr<Entries> entries_;
  RecEvent e_;
  bool has_ = false;
  const uint8_t* bytes_ = nullptr;  // the entries', until their next one
  uint64_t unit_ = 0;
};

std::string At(const RecEvent& e, const char* why) {
  return "offset " + std::to_string(e.offset) + ": " + why;
}

// Where a play ended: the end entry, or, for a recording cut off, the
// first byte not played.
struct PlayEnd {
  bool cut = false;
  uint64_t at = UINT64_MAX;
};

// Plays the passes before `stop_at`. In a recording cut off, a pass whose
// link entries were lost with the cut ends the play there.
bool Play(const OpenEntries& open, bool draw, uint64_t stop_at, PlayEnd* end, std::string* error) {
  ComInitState();
  ClearRecords();
  InitKbd();
  InitScr();
  LinkCursor link(open());
  std::unique_ptr<Entries> entries = open();
  RecEvent e;
  const uint8_t* bytes = nullptr;
  while (entries->Next(&e, &bytes)) {
    if (e.kind != RecKind::Pass) continue;
    if (e.offset >= stop_at) return true;
    const PassPoint& p = e.pass;
    const Advance reached = link.AdvanceTo(p);
    if (reached == Advance::RanOut && link.entries().error().empty() && link.entries().cut()) {
      *end = {true, e.offset};
      return true;
    }
    if (reached != Advance::Reached) {
      *error = link.entries().error().empty()
                   ? At(e, "the recorded bytes and ticks do not lead to this pass")
                   : link.entries().error();
      return false;
    }
    Prep = p.prep;
    Fn1 = p.keys & 1;
    Fn2 = p.keys >> 1 & 1;
    Fn3 = p.keys >> 2 & 1;
    Fn4 = p.keys >> 3 & 1;
    LCDOn = p.lcd;
    RecvSts(LEN);
    if (!draw) continue;
    ComErr = p.lost;
    bflag = p.blink ? 0xFF : 0x00;
    Screen();
    ShotsAfterPass(e.t_us);
    JournalAfterPass(e.t_us);
  }
  if (!entries->error().empty()) {
    *error = entries->error();
    return false;
  }
  if (entries->cut()) *end = {true, entries->whole()};
  return true;
}

}  // namespace

bool PlayRecording(const Recording& rec, bool draw, std::string* error, uint64_t* cut_at) {
  PlayEnd end;
  const bool played =
      Play([&rec] { return std::make_unique<MemoryEntries>(rec); }, draw, UINT64_MAX, &end, error);
  if (cut_at) *cut_at = end.cut ? end.at : UINT64_MAX;
  return played;
}

int RunReplay(const std::string& file, const std::string& shots_dir) {
  std::string error;
  const auto fail = [&file](const std::string& why, int status) {
    std::fprintf(stderr, "r94panel: %s: %s\n", file.c_str(), why.c_str());
    return status;
  };
  // Two readers of the file at a time (the link's entries and the passes).
  const OpenEntries open = [&file] {
    auto f = std::make_unique<FileEntries>();
    std::string ignored;
    f->Open(file, &ignored);
    return f;
  };
  {
    FileEntries probe;
    if (!probe.Open(file, &error)) return fail(error, 2);
  }
  // The whole recording checked before anything is written.
  PlayEnd end;
  if (!Play(open, false, UINT64_MAX, &end, &error)) return fail(error, 1);
  if (end.cut)
    std::fprintf(stderr,
                 "r94panel: %s: recording ends early at byte %" PRIu64
                 " (cut off); replaying what is whole\n",
                 file.c_str(), end.at);
  if (InitGraph() != 0) {
    std::fprintf(stderr, "r94panel: %s\n", GraphError());
    return 1;
  }
  ShotsStart(shots_dir);
  JournalStart("", file);
  PlayEnd again;
  const bool played = Play(open, true, end.at, &again, &error);
  JournalStop();
  CloseGraph();
  return played ? 0 : fail(error, 1);
}
