// /link: the link monitor's counters (the F12 page, the SIGUSR1 summary) and
// the last frame of each type the main loop took, as one JSON document made
// from a copy of the hand-over. docs/fleet.md shows it.
#pragma once
#include <string>

#include "fleet/ops.h"

std::string LinkDocument(const OpsCounters& ops, const std::string& device);
