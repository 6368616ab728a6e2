// The table of publishers: the one place that names them.
#include "fleet/publisher.h"

extern const Publisher kMqttPublisher, kHttpPublisher;
#ifndef R94_NO_MTCONNECT
extern const Publisher kMtconnectPublisher;
#endif

namespace {

const Publisher* const kPublishers[] = {
    &kMqttPublisher,
    &kHttpPublisher,
#ifndef R94_NO_MTCONNECT
    &kMtconnectPublisher,
#endif
};

}  // namespace

std::span<const Publisher* const> FleetPublishers() { return kPublishers; }
