// The Windows build has no network publishing (its libraries come only for
// Linux): the options are still known, and naming one says so at start.
#include "fleet/fleet.h"
#include "fleet/options.h"

bool FleetBuilt() { return false; }

bool FleetConfigure(const FleetOptions& options, std::string* error) {
  if (options.mqtt.empty() && options.http.empty()) return true;
  *error = "network publishing (--mqtt, --http) is not in the Windows build";
  return false;
}

void FleetStart(FleetCaptureFn) {}
void FleetPass(int, int, int, int, uint8_t) {}
void FleetStop() {}
