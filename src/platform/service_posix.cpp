/*
 * Passes the program's state to systemd through sd_notify; ServiceStart comes first, since until
 * it sets `managed` the other calls send nothing.
 */
#include <systemd/sd-daemon.h>

#include <cstdlib>

#include "platform/service.h"

namespace {

bool managed = false;
WatchdogPacer pacer;
std::string lastStatus;

}  // namespace

void ServiceStart(int64_t now_us, uint64_t link_ticks) {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  managed = socket && *socket;
  uint64_t usec = 0;
  // Only for this process: WATCHDOG_PID, where set, names it.
  if (!managed || sd_watchdog_enabled(0, &usec) <= 0) usec = 0;
  // With usec 30000000 a ping falls due 15000000 after the last, if link_ticks has moved; 0 means
  // never.
  pacer.Start(static_cast<int64_t>(usec), now_us, link_ticks);
  lastStatus.clear();
}

void ServiceReady() {
  if (managed) sd_notify(0, "READY=1");
}

void ServiceStatus(const std::string& words) {
  if (!managed || words == lastStatus) return;
  // Kept whatever sd_notify returns, so a failed send is not repeated until the words change.
  lastStatus = words;
  sd_notify(0, ("STATUS=" + words).c_str());
}

void ServiceAlive(int64_t now_us, uint64_t link_ticks) {
  if (managed && pacer.Due(now_us, link_ticks)) sd_notify(0, "WATCHDOG=1");
}

void ServiceStopping() {
  if (managed) sd_notify(0, "STOPPING=1");
}
