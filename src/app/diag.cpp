/*
 * Keeps a running report on the serial link and words it for the log and the monitor. DiagStart
 * names the device and clears the state; each DiagPass then takes the link's counters, derives the
 * frame rate and the link state from them, and logs the changes. The text functions only read a
 * report. The shared state has no lock here, and DiagReport returns a reference to it, so its
 * contents change with the next pass.
 */
#include "app/diag.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "platform/link_thread.h"
#include "platform/log.h"

namespace {

std::string device;
LinkDiagnosis diagnosis;
FrameRate rate;
LinkReport report;

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 255 characters is cut off, so long strings such as device names are joined outside
// it.
std::string Printf(const char* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Whole seconds, as a person reads an age.
std::string Age(int64_t us) { return Printf("%" PRId64 " s", us < 0 ? 0 : us / 1000000); }

}  // namespace

void DiagStart(const std::string& dev) {
  device = dev;
  diagnosis = LinkDiagnosis{};
  rate = FrameRate{};
  report = LinkReport{};
}

void DiagPass(int64_t now_us) {
  // The counters come first because both the rate and the diagnosis are worked out from this one
  // snapshot.
  report.stats = TakeLinkStats();
  report.now_us = now_us;
  rate.Sample(report.stats.Frames(), now_us);
  report.frames_per_s = rate.PerSecond();
  const LinkDiagnosis::Changes c = diagnosis.Update(report.stats, now_us);
  report.state = diagnosis.state();
  report.state_since_us = diagnosis.since_us();
  // Depends on the state set just above; in any state but Missing the old reason is wiped.
  report.problem = report.state == LinkState::Missing ? LinkDeviceProblem() : std::string();
  // Once true it stays true through later losses of the link, until DiagStart.
  report.ever_up = report.ever_up || report.state == LinkState::Up;
  for (int i = 0; i < c.n; ++i) {
    // The link thread says why a device is missing, once per reason.
    if (c.event[i] == LinkEvent::DeviceMissing) continue;
    LogLine(device + ": " + LinkEventText(c.event[i]));
  }
}

const LinkReport& DiagReport() { return report; }
const std::string& DiagDevice() { return device; }

std::string StateText(const LinkReport& r) {
  switch (r.state) {
    case LinkState::Missing: return r.problem.empty() ? "device missing" : r.problem;
    case LinkState::Opened: return "device opened, no frame yet";
    case LinkState::Up: return "link up";
    case LinkState::Silent:
    case LinkState::Garbled: {
      const LinkStats& s = r.stats;
      // A frame from before the latest opening does not count. Opened at 10 s, last frame at 4 s,
      // now 13 s: the quiet time is 3 s, not 9.
      const bool framed = s.last_frame_us >= s.opened_us;
      const int64_t quiet = r.now_us - (framed ? s.last_frame_us : s.opened_us);
      return std::string(r.state == LinkState::Silent ? "no frames for "
                                                      : "bytes but no valid frame for ") +
             Age(quiet);
    }
  }
  // Each state listed above returns, so this serves only a value outside them.
  return "?";
}

std::string MonitorLine(const LinkReport& r) {
  const LinkStats& s = r.stats;
  return StateText(r) + Printf("   %.1f frames/s   rejected %" PRIu64 " (checksum %" PRIu64
                               ", time-out %" PRIu64 ", type %" PRIu64 ", start %" PRIu64 ")",
                               r.frames_per_s, s.Rejected(), s.rejected[0], s.rejected[1],
                               s.rejected[2], s.rejected[3]);
}

std::vector<std::string> SummaryLines(const LinkReport& r) {
  const LinkStats& s = r.stats;
  std::vector<std::string> out;
  out.push_back(device + ": " + StateText(r) + Printf(", %.1f frames/s", r.frames_per_s));
  out.push_back(Printf("frames %" PRIu64 ": U %" PRIu64 " V %" PRIu64 " W %" PRIu64 " X %" PRIu64
                       " Y %" PRIu64 " Z %" PRIu64 "; replaced before the loop took them %" PRIu64,
                       s.Frames(), s.accepted[0], s.accepted[1], s.accepted[2], s.accepted[3],
                       s.accepted[4], s.accepted[5], s.replaced));
  out.push_back(
      Printf("rejected %" PRIu64 ": checksum %" PRIu64 ", time-out %" PRIu64 ", type %" PRIu64
             ", start byte in a frame %" PRIu64 "; stray bytes %" PRIu64,
             s.Rejected(), s.rejected[0], s.rejected[1], s.rejected[2], s.rejected[3], s.stray));
  out.push_back(Printf("bytes in %" PRIu64 ", out %" PRIu64 " (%" PRIu64
                       " messages dropped); opens %" PRIu64 ", reconnects %" PRIu64,
                       s.bytes_in, s.bytes_out, s.sends_dropped, s.opens, s.Reconnects()));
  // A negative time means that no frame has arrived; otherwise an age of 2500000 us reads "2.50 s
  // ago".
  out.push_back(
      s.last_frame_us < 0
          ? std::string("no frame yet")
          : "last frame " +
                Printf("%.2f s ago", static_cast<double>(r.now_us - s.last_frame_us) / 1e6));
  return out;
}

// Prints the report as the last DiagPass left it, so counters and ages are those of that pass.
void DiagPrintSummary() {
  for (const std::string& line : SummaryLines(report)) LogLine(line);
}
