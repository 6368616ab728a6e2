/*
 * Builds the metrics text in one pass, family by family, from a machine view and a copy of the
 * counters. MetricsText announces each family through Writer and then adds its samples, with label
 * values escaped on the way by Label and LabelValue. Everything collects in one string, which is
 * handed over at the end. Nothing is kept between calls, so the totals come from the counters
 * passed in.
 */
#include "fleet/metrics.h"

#include <cinttypes>
#include <cstdio>

namespace {

// Appends to one buffer in call order. The text format wants a family's samples together under its
// header, so call Family first and finish its samples before starting the next.
class Writer {
 public:
  void Family(const char* name, const char* type, const char* help) {
    out_ += "# HELP ";
    out_ += name;
    out_ += ' ';
    out_ += help;
    out_ += "\n# TYPE ";
    out_ += name;
    out_ += ' ';
    out_ += type;
    out_ += '\n';
  }
  // Integers are printed as such: through a double, a counter above 2^53 would lose its last
  // digits.
  void Count(const char* name, const std::string& labels, uint64_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%" PRIu64, v);
    Sample(name, labels, buf);
  }
  // The format must take exactly one double, since it goes to snprintf as it is.
  void Value(const char* name, const std::string& labels, double v, const char* fmt = "%.6f") {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    Sample(name, labels, buf);
  }
  // Moves the buffer out, so this is the last call on a Writer.
  std::string Take() { return std::move(out_); }

 private:
  // The labels arrive already joined and escaped, without braces; with an empty string the braces
  // are left out too.
  void Sample(const char* name, const std::string& labels, const char* value) {
    out_ += name;
    if (!labels.empty()) out_ += "{" + labels + "}";
    out_ += ' ';
    out_ += value;
    out_ += '\n';
  }
  std::string out_;
};

// Gives one pair such as kind="error"; a caller with several labels puts the commas between them.
std::string Label(const char* name, const std::string& value) {
  return std::string(name) + "=\"" + LabelValue(value) + "\"";
}

// The lowest code that counts as a warning; codes from 1 to 99 are errors.
constexpr uint8_t kWarnFirst = 100;

}  // namespace

std::string LabelValue(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  // One pass over the original characters, so a backslash added here is not escaped again: a"b
  // becomes a\"b.
  for (char c : value) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string MetricsText(const MachineView& view, const OpsCounters& ops,
                        const std::string& version) {
  Writer w;
  const LinkStats& s = ops.link.stats;
  const data3& d = view.status;

  w.Family("r94_build_info", "gauge", "The terminal's version, as a label; always 1.");
  w.Count("r94_build_info", Label("version", version), 1);
  w.Family("r94_start_time_seconds", "gauge", "When the terminal started, seconds since 1970 UTC.");
  // Dividing by 1000.0 keeps the fraction: 1714979582250 ms is written as 1714979582.250.
  w.Value("r94_start_time_seconds", "", static_cast<double>(ops.start_unix_ms) / 1000.0, "%.3f");

  w.Family("r94_link_up", "gauge",
           "1 while the controller's frames come (one in the last 5 s), else 0.");
  w.Count("r94_link_up", "", ops.link.state == LinkState::Up ? 1 : 0);
  w.Family("r94_link_state", "gauge",
           "The link's state: 1 for the one it is in (missing: no device open; opened: no frame "
           "yet; silent: no byte for 5 s; garbled: bytes but no valid frame for 5 s).");
  // Each listed state gets a sample, zeros included, so a change shows as one series falling to 0
  // and another rising to 1.
  for (LinkState st : kLinkStates)
    w.Count("r94_link_state", Label("state", LinkStateLabel(st)), ops.link.state == st ? 1 : 0);
  w.Family("r94_link_frames_per_second", "gauge",
           "Frames accepted a second, over the last second or more.");
  w.Value("r94_link_frames_per_second", "", ops.link.frames_per_s, "%.3f");
  w.Family("r94_link_frames_total", "counter", "Frames accepted, by type.");
  for (int t = 0; t < kFrameTypes; ++t)
    w.Count("r94_link_frames_total", Label("type", std::string(1, static_cast<char>('U' + t))),
            s.accepted[t]);
  w.Family("r94_link_frames_replaced_total", "counter",
           "Frames accepted over one the main loop had not taken yet.");
  w.Count("r94_link_frames_replaced_total", "", s.replaced);
  w.Family("r94_link_rejected_frames_total", "counter", "Frame attempts rejected, by cause.");
  for (int i = 0; i < kRejectCauses; ++i)
    w.Count("r94_link_rejected_frames_total", Label("cause", RejectName(kRejectOrder[i])),
            s.rejected[i]);
  w.Family("r94_link_stray_bytes_total", "counter",
           "Bytes between frames that were no start byte.");
  w.Count("r94_link_stray_bytes_total", "", s.stray);
  w.Family("r94_link_received_bytes_total", "counter", "Bytes received from the controller.");
  w.Count("r94_link_received_bytes_total", "", s.bytes_in);
  w.Family("r94_link_sent_bytes_total", "counter", "Bytes sent to the controller.");
  w.Count("r94_link_sent_bytes_total", "", s.bytes_out);
  w.Family("r94_link_dropped_messages_total", "counter",
           "Panel messages the device could not take in time.");
  w.Count("r94_link_dropped_messages_total", "", s.sends_dropped);
  w.Family("r94_link_reconnects_total", "counter",
           "Times the device was opened again after the first.");
  w.Count("r94_link_reconnects_total", "", s.Reconnects());

  w.Family("r94_mode", "gauge", "The controller's mode code; 255 until the first status record.");
  w.Count("r94_mode", "", d.REZIM);
  w.Family("r94_cycle_phase", "gauge", "The automatic cycle's phase; 0 when no cycle runs.");
  w.Count("r94_cycle_phase", "", d.AUT_STAV);
  w.Family("r94_cycle_phase_seconds_total", "counter",
           "Time the controller's status showed each cycle phase (0: no cycle running), while "
           "the link was up.");
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never end.
  for (int p = 0; p < 256; ++p) {
    const auto phase = static_cast<uint8_t>(p);
    // Only phases seen so far get a series, which keeps up to 256 mostly empty ones out. Times are
    // held in microseconds: 2500000 is written as 2.500000.
    if (ops.phases.Seen(phase))
      w.Value("r94_cycle_phase_seconds_total", Label("phase", std::to_string(p)),
              static_cast<double>(ops.phases.Us(phase)) / 1e6);
  }
  w.Family("r94_error_code", "gauge", "The error the controller reports (1..99); 0 when none.");
  // One status field carries both kinds: 50 gives error 50 and warning 0, 106 gives error 0 and
  // warning 106, and 0 leaves both at 0.
  w.Count("r94_error_code", "", d.ERROD >= 1 && d.ERROD < kWarnFirst ? d.ERROD : 0);
  w.Family("r94_warning_code", "gauge",
           "The warning the controller reports (100..255); 0 when none.");
  w.Count("r94_warning_code", "", d.ERROD >= kWarnFirst ? d.ERROD : 0);
  w.Family("r94_attention", "gauge", "1 while the controller's attention flag is set.");
  // Only the lowest bit is the attention flag; the other bits of BITY are masked off.
  w.Count("r94_attention", "", (d.BITY & 0x01) ? 1 : 0);

  w.Family("r94_alarms_raised_total", "counter",
           "Alarms the journal wrote since the start: errors and warnings by code, the "
           "attention flag and the link lost.");
  const AlarmTally& a = ops.alarms;
  // Starts at 1 because code 0 stands for no alarm. A code without a count is skipped, so its
  // series first appears with its first alarm.
  for (int code = 1; code < 256; ++code) {
    if (a.coded[code] == 0) continue;
    const char* kind = code < kWarnFirst ? "error" : "warning";
    w.Count("r94_alarms_raised_total",
            Label("kind", kind) + "," + Label("code", std::to_string(code)), a.coded[code]);
  }
  // These two have no code label and are written even at 0.
  w.Count("r94_alarms_raised_total", Label("kind", "attention"), a.attention);
  w.Count("r94_alarms_raised_total", Label("kind", "link"), a.link_lost);
  return w.Take();
}
