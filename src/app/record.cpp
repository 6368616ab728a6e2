/*
 * Formats the session's events as text entries and appends them to one BackgroundFile. RecordStart
 * opens the file, sets the time origin and writes the header; after that each event function
 * returns at once if the file is not on, and otherwise stamps its entry with SessionTime, formats
 * it and appends it. RecordStop adds the end entry before it closes the file. The time origin can
 * also be set without a recording, so SessionTime works either way.
 */
#include "app/record.h"

#include <cstdlib>

#include "platform/background_file.h"
#include "platform/clock.h"
#include "platform/log.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

namespace {

constexpr size_t kMaxPendingBytes = 32u << 20;
// How long the end waits for a disk that does not take the rest: the
// shutdown after it (the switch position saved, "offline" published) must
// not wait for ever.
constexpr int kEndWaitMs = 3000;

BackgroundFile file;
std::string path;
int64_t start_us = 0;
bool atExit = false;

// The main loop's last pass written.
PassPoint lastPass;
bool anyPass = false;

void Stopped(const std::string& why) {
  LogLine("recording stopped: " + path + ": " + why + "; the terminal goes on without it");
}

void Append(const std::string& lines) { file.Append(lines.data(), lines.size()); }

// Each thread formats into its own line buffer.
std::string& Scratch() {
  // The text returned lasts until the same thread's next Scratch call, which empties it; it must
  // be appended before that.
  thread_local std::string s;
  s.clear();
  return s;
}

}  // namespace

bool RecordStart(const std::string& to, const std::string& device, std::string* error) {
  BackgroundFile::Setup setup;
  setup.max_pending = kMaxPendingBytes;
  setup.failed = Stopped;
  // A failed Open returns before the path, the clock and the memory of the last pass are touched.
  if (!file.Open(to, setup, error)) return false;
  path = to;
  start_us = MonotonicUs();
  // The first pass of a new recording is written even if it equals the last one of the recording
  // before.
  anyPass = false;
  std::string header;
  FormatRecordingHeader(&header, {"started " + LocalTimeText(WallMs()) + " (monotonic " +
                                      std::to_string(start_us) + " us)",
                                  "device " + device + ", r94panel " + R94_VERSION,
                                  "entries: <us> O|X|R|S|T|K|Q|E ... (docs/recording.md)"});
  Append(header);
  // RecordStart may run more than once, but RecordStop is registered with atexit a single time.
  if (!atExit) {
    atExit = true;
    std::atexit(RecordStop);
  }
  return true;
}

void RecordStop() {
  if (file.On()) {
    std::string& s = Scratch();
    FormatText(&s, SessionTime(MonotonicUs()), 'E', "");
    Append(s);
  }
  if (!file.Close(kEndWaitMs))
    LogLine("recording " + path + ": the disk took no more for " +
            std::to_string(kEndWaitMs / 1000) + " s; the file ends where it stopped");
}

bool RecordingOn() { return file.On(); }

void SetSessionStart(int64_t mono_us) { start_us = mono_us; }

// A time before the origin counts as 0: with start_us 5000000, 5250000 gives 250000 and 4999000
// gives 0.
int64_t SessionTime(int64_t mono_us) { return mono_us > start_us ? mono_us - start_us : 0; }

void RecordPass(const PassPoint& p, int64_t mono_us) {
  // An unchanged pass is left out, so its entry carries the time at which that state was first
  // seen.
  if (!file.On() || (anyPass && p == lastPass)) return;
  lastPass = p;
  anyPass = true;
  std::string& s = Scratch();
  FormatPass(&s, SessionTime(mono_us), p);
  Append(s);
}

void RecordInput(const std::string& what, int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatText(&s, SessionTime(mono_us), 'K', what);
  Append(s);
}

void RecordReceived(const uint8_t* bytes, size_t n, int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatBytes(&s, SessionTime(mono_us), 'R', bytes, n);
  Append(s);
}

void RecordSent(const uint8_t* bytes, size_t n, int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatBytes(&s, SessionTime(mono_us), 'S', bytes, n);
  Append(s);
}

void RecordTicks(uint64_t n, int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatTicks(&s, SessionTime(mono_us), n);
  Append(s);
}

void RecordOpened(int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatText(&s, SessionTime(mono_us), 'O', "");
  Append(s);
}

void RecordLost(const char* why, int64_t mono_us) {
  if (!file.On()) return;
  std::string& s = Scratch();
  FormatText(&s, SessionTime(mono_us), 'X', why);
  Append(s);
}
