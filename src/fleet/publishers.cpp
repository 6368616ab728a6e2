// The table of publishers: the one place that names them.
#include "fleet/publisher.h"

extern const Publisher kMqttPublisher, kHttpPublisher, kMtconnectPublisher;

namespace {

const Publisher* const kPublishers[] = {&kMqttPublisher, &kHttpPublisher, &kMtconnectPublisher};

}  // namespace

std::span<const Publisher* const> FleetPublishers() { return kPublishers; }
