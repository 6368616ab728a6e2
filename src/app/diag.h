// The link's diagnosis as the terminal runs it: once a pass the counters
// are read (link/link_stats.h), the state worked out (link/diagnosis.h), and
// every change said once on stderr with its time. The same state, the
// counters and the frame rate are here for the monitor, the summary that
// SIGUSR1 asks for, and anyone else who shows the link. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/diagnosis.h"
#include "link/link_stats.h"

// The device's name as the lines say it; the state starts as missing.
void DiagStart(const std::string& device);
// Reads the counters at `now_us` (monotonic) and says what changed.
void DiagPass(int64_t now_us);

struct LinkReport {
  LinkState state = LinkState::Missing;
  int64_t state_since_us = 0;
  LinkStats stats;
  double frames_per_s = 0;
  int64_t now_us = 0;
  // While the device is missing: why it is not open, in the operator's
  // words (empty when unknown).
  std::string problem;
  bool ever_up = false;  // the link came up since DiagStart
};
// As of the last pass.
const LinkReport& DiagReport();
const std::string& DiagDevice();

// "link up", "no frames for 7 s", "bytes but no valid frame for 9 s"; for
// a missing device why it is missing ("in use by another program"), or
// "device missing".
std::string StateText(const LinkReport& r);
// The monitor's short form: state, frames a second, rejections since start.
std::string MonitorLine(const LinkReport& r);
// Every counter, a line each group, for SIGUSR1 and the monitor's page.
std::vector<std::string> SummaryLines(const LinkReport& r);
// The summary on stderr, stamped.
void DiagPrintSummary();
