// Windows has no such manager for a desktop program: nothing to tell.
#include "platform/service.h"

void ServiceStart(int64_t, uint64_t) {}
void ServiceReady() {}
void ServiceStatus(const std::string&) {}
void ServiceAlive(int64_t, uint64_t) {}
void ServiceStopping() {}
