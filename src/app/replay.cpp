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
#include "platform/recording_file.h"
#include "screens/screen.h"

namespace {

using Entries = RecordingEntries;
using OpenEntries = std::function<std::unique_ptr<Entries>()>;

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
  // Units of the current event already fed. It survives between calls because a pass may fall in
  // the middle of an event, and returns to 0 whenever event_ moves on.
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
  const bool played = Play([&rec] { return std::make_unique<RecordingInMemory>(rec); }, draw,
                           UINT64_MAX, &end, error);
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
    auto f = std::make_unique<RecordingFile>();
    std::string ignored;
    f->Open(file, &ignored);
    return f;
  };
  {
    RecordingFile probe;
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
