// /metrics: the terminal's state and counters in Prometheus's text format
// (version 0.0.4), made from a copy of the hand-over. Every family has its
// HELP and TYPE lines; counters end in _total and count from the start;
// times are seconds. docs/fleet.md lists the families.
#pragma once
#include <string>

#include "fleet/ops.h"
#include "fleet/view.h"

constexpr const char* kMetricsType = "text/plain; version=0.0.4; charset=utf-8";

std::string MetricsText(const MachineView& view, const OpsCounters& ops,
                        const std::string& version);

// A label value as the format writes it: backslash, double quote and line
// feed escaped.
std::string LabelValue(const std::string& value);
