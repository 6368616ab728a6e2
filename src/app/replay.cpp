#include "app/replay.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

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

// The link's side of the recording, one byte or one tick at a time, in the
// order the receiver saw them.
class LinkCursor {
 public:
  explicit LinkCursor(const Recording& r) : r_(r) {}

  // Runs the receiver until the counts reach the pass's; false when they
  // pass it or the recording ends first.
  bool AdvanceTo(const PassPoint& p) {
    for (;;) {
      const LinkStats s = TakeLinkStats();
      if (s.Frames() > p.frames || s.ticks > p.ticks) return false;
      if (s.Frames() == p.frames && s.ticks == p.ticks) return true;
      if (!Step()) return false;
    }
  }

 private:
  // One unit of the link: false when none is left.
  bool Step() {
    while (event_ < r_.events.size()) {
      const RecEvent& e = r_.events[event_];
      switch (e.kind) {
        case RecKind::Rx:
          if (unit_ < e.count) {
            std::lock_guard<std::mutex> hold(LinkLock);
            ComBytes(&r_.bytes[e.first + unit_++], 1);
            return true;
          }
          break;
        case RecKind::Ticks:
          if (unit_ < e.count) {
            ++unit_;
            std::lock_guard<std::mutex> hold(LinkLock);
            Timer();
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
      ++event_;
      unit_ = 0;
    }
    return false;
  }

  const Recording& r_;
  size_t event_ = 0;
  uint64_t unit_ = 0;
};

std::string At(const RecEvent& e, const char* why) {
  return "offset " + std::to_string(e.offset) + ": " + why;
}

}  // namespace

bool PlayRecording(const Recording& rec, bool draw, std::string* error) {
  ComInitState();
  ClearRecords();
  InitKbd();
  InitScr();
  LinkCursor link(rec);
  for (const RecEvent& e : rec.events) {
    if (e.kind != RecKind::Pass) continue;
    const PassPoint& p = e.pass;
    if (!link.AdvanceTo(p)) {
      *error = At(e, "the recorded bytes and ticks do not lead to this pass");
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
  return true;
}

int RunReplay(const std::string& file, const std::string& shots_dir) {
  std::string text, error;
  if (!ReadWholeFile(file.c_str(), &text, &error)) {
    std::fprintf(stderr, "r94panel: %s: %s\n", file.c_str(), error.c_str());
    return 2;
  }
  Recording rec;
  if (!ParseRecording(text, &rec, &error) || !PlayRecording(rec, false, &error)) {
    std::fprintf(stderr, "r94panel: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  if (InitGraph() != 0) {
    std::fprintf(stderr, "r94panel: %s\n", GraphError());
    return 1;
  }
  ShotsStart(shots_dir);
  JournalStart("", file);
  const bool played = PlayRecording(rec, true, &error);
  JournalStop();
  CloseGraph();
  if (!played) {
    std::fprintf(stderr, "r94panel: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
