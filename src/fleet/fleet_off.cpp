// The terminal without network publishing: a build configured with
// -DR94_FLEET=OFF, or for a system whose network libraries the build has
// not got. No publisher, so no option of one: --mqtt and the like are
// unknown options there.
#include "fleet/fleet.h"

std::span<const OptionSpec> FleetOptionRows() { return {}; }

bool FleetConfigure(const FleetOptions&, std::string*, const SettingOrigins&,
                    std::vector<std::string>*) {
  return true;
}

void FleetStart(FleetCaptureFn) {}
void FleetPass(int, int, int, int, uint8_t) {}
void FleetStop() {}
void FleetTerminal(const std::string&, const std::string&) {}
void FleetCounters(const OpsLink&, const AlarmTally&) {}
