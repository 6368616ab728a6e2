// Index of this file:
// [SECTION] Pacing of the state
// [SECTION] The session with the broker
// [SECTION] The thread: network loop, reconnection, publishing
// [SECTION] Start and stop
//
// The library's own loop thread (mosquitto_loop_start) gives up for good on
// a TLS error or a failed name lookup, so a broker renamed or a certificate
// renewed at the wrong moment would end publishing until a restart. This
// thread runs the same loop by hand (mosquitto_loop_read/write/misc over
// poll) and keeps trying whatever the failure.
#include "fleet/mqtt.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "platform/net.h"

//-----------------------------------------------------------------------------
// [SECTION] Pacing of the state
//-----------------------------------------------------------------------------

bool StatePacer::Due(int64_t now_ms, bool changed, int64_t* wake_ms) const {
  if (!sent_) return true;
  const int64_t soonest = last_ms_ + kMinGapMs, latest = last_ms_ + kMaxGapMs;
  if (now_ms >= latest || (changed && now_ms >= soonest)) return true;
  *wake_ms = changed ? soonest : latest;
  return false;
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] The session with the broker
//-----------------------------------------------------------------------------

constexpr int kKeepaliveS = 15;
constexpr int64_t kFirstRetryMs = 500, kLastRetryMs = 30000;
constexpr int64_t kMiscEveryMs = 1000;  // keepalive pings and time-outs
constexpr int64_t kStopFlushMs = 500;
constexpr size_t kUnsentMax = 256;

struct Session {
  MqttConfig cfg;
  Board* board = nullptr;
  mosquitto* m = nullptr;
  int wake_fd = -1;
  std::thread thread;
  std::atomic<bool> stop{false};

  // Thread only.
  bool up = false;         // CONNACK accepted
  bool first = true;       // never connected yet
  bool attempted = false;  // connect_async done: the library knows the broker
  bool was_up = false;     // the socket that just closed had a session
  std::string refusal;     // the broker's answer to the last CONNECT, if it refused
  std::string reported;    // the reason last printed; empty while up
  int64_t backoff_ms = kFirstRetryMs;
  int64_t retry_at_ms = 0;
  uint64_t events_seen = 0;
  std::deque<LineEvent> unsent;
  std::string last_state;
  StatePacer pacer;
};

Session* g = nullptr;

std::string Where() { return g->cfg.broker.host + ":" + std::to_string(g->cfg.broker.port); }

std::string Reason(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

// One line per reason: a broker that stays away is reported once.
void Report(std::string reason) {
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  if (reason == g->reported) return;
  g->reported = reason;
  std::fprintf(stderr, "r94panel: mqtt: %s: %s; trying again\n", Where().c_str(), reason.c_str());
}

void Publish(const std::string& sub, const std::string& payload, int qos, bool retain) {
  const std::string topic = g->cfg.prefix + "/" + sub;
  mosquitto_publish(g->m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                    qos, retain);
}

void OnConnect(mosquitto*, void*, int rc) {
  if (rc != 0) {
    g->refusal = mosquitto_connack_string(rc);
    return;
  }
  g->up = true;
  g->backoff_ms = kFirstRetryMs;
  g->refusal.clear();
  if (!g->reported.empty() || g->first) {
    std::fprintf(stderr, "r94panel: mqtt: connected to %s, topics %s/...\n", Where().c_str(),
                 g->cfg.prefix.c_str());
  }
  g->first = false;
  g->reported.clear();
  Publish("status", "online", 1, true);
  g->pacer.Reset();
}

void OnDisconnect(mosquitto*, void*, int rc) {
  g->was_up = g->up;
  g->up = false;
  if (g->refusal.empty() && !g->was_up) g->refusal = Reason(rc);
}

bool Setup() {
  mosquitto_lib_init();
  const MqttConfig& c = g->cfg;
  g->m = mosquitto_new(c.client_id.c_str(), true, nullptr);
  if (!g->m) return false;
  mosquitto_int_option(g->m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  const std::string will = c.prefix + "/status";
  if (mosquitto_will_set(g->m, will.c_str(), 7, "offline", 1, true) != MOSQ_ERR_SUCCESS)
    return false;
  if (!c.user.empty() && mosquitto_username_pw_set(
                             g->m, c.user.c_str(),
                             c.password.empty() ? nullptr : c.password.c_str()) != MOSQ_ERR_SUCCESS)
    return false;
  if (c.broker.tls) {
    // No CA file: the system's certificate folder. A key file must not be
    // encrypted: the library would otherwise ask for its pass phrase on the
    // console and wait.
    auto no_pass = [](char*, int, int, void*) { return 0; };
    const char* ca = c.ca_file.empty() ? nullptr : c.ca_file.c_str();
    const char* cert = c.cert_file.empty() ? nullptr : c.cert_file.c_str();
    const char* key = c.key_file.empty() ? nullptr : c.key_file.c_str();
    if (mosquitto_tls_set(g->m, ca, ca ? nullptr : "/etc/ssl/certs", cert, key, no_pass) !=
        MOSQ_ERR_SUCCESS)
      return false;
  }
  mosquitto_connect_callback_set(g->m, OnConnect);
  mosquitto_disconnect_callback_set(g->m, OnDisconnect);
  return true;
}

//-----------------------------------------------------------------------------
// [SECTION] The thread: network loop, reconnection, publishing
//-----------------------------------------------------------------------------

// The next attempt after the pause, which doubles up to its limit.
void Later(int64_t now) {
  g->retry_at_ms = now + g->backoff_ms;
  g->backoff_ms = std::min(g->backoff_ms * 2, kLastRetryMs);
}

void Attempt(int64_t now) {
  g->refusal.clear();
  g->was_up = false;
  const MqttConfig& c = g->cfg;
  const int rc = g->attempted ? mosquitto_reconnect_async(g->m)
                              : mosquitto_connect_async(g->m, c.broker.host.c_str(), c.broker.port,
                                                        kKeepaliveS);
  g->attempted = true;
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(g->m) >= 0) return;
  Report(rc == MOSQ_ERR_SUCCESS ? "no connection" : Reason(rc));
  Later(now);
}

// The socket closed under the loop: a session that ends is tried again at
// once (a broker restarting is back in a moment), a failed attempt after
// the pause.
void Closed(int64_t now) {
  if (g->was_up) {
    g->retry_at_ms = now;
    g->reported.clear();
    g->was_up = false;
    return;
  }
  Report(g->refusal.empty() ? "connection closed" : g->refusal);
  Later(now);
}

// New events from the board, and the state when it is due.
void Publishing(int64_t now, int64_t* wake) {
  BoardCopy b;
  std::vector<LineEvent> fresh;
  ReadBoard(*g->board, &b, g->events_seen, &fresh);
  g->events_seen = b.event_count;
  for (const LineEvent& e : fresh) {
    g->unsent.push_back(e);
    if (g->unsent.size() > kUnsentMax) g->unsent.pop_front();
  }
  if (!g->up) return;
  while (!g->unsent.empty()) {
    Publish("events", EventJson(g->unsent.front()).dump(), 1, false);
    g->unsent.pop_front();
  }
  // A broker that takes nothing more has the last state queued already: a
  // newer one waits instead of piling up in memory.
  if (mosquitto_want_write(g->m) || b.view_seq == 0) return;  // (0: no pass yet)
  nlohmann::json doc = StateJson(b.view, b.recent, b.recent_count);
  const std::string body = doc.dump();
  if (!g->pacer.Due(now, body != g->last_state, wake)) return;
  doc["time"] = IsoTime(UnixTimeMs());
  Publish("state", doc.dump(), 0, true);
  g->last_state = body;
  g->pacer.Sent(now);
}

int MsUntil(int64_t now, int64_t t) { return t <= now ? 0 : static_cast<int>(t - now); }

void Run() {
  int64_t next_misc = MonotonicMs();
  while (!g->stop.load()) {
    int64_t now = MonotonicMs();
    if (mosquitto_socket(g->m) < 0 && now >= g->retry_at_ms) Attempt(now);
    const int sock = mosquitto_socket(g->m);

    int64_t wake = sock < 0 ? g->retry_at_ms : now + kMiscEveryMs;
    Publishing(now, &wake);
    if (sock >= 0) wake = std::min(wake, next_misc);

    const NetReady r =
        NetWait(g->wake_fd, sock, sock >= 0 && mosquitto_want_write(g->m), MsUntil(now, wake));
    if (sock < 0) continue;
    if (r.readable) mosquitto_loop_read(g->m, 1);
    if (mosquitto_socket(g->m) >= 0 && r.writable) mosquitto_loop_write(g->m, 1);
    now = MonotonicMs();
    if (mosquitto_socket(g->m) >= 0 && now >= next_misc) {
      mosquitto_loop_misc(g->m);
      next_misc = now + kMiscEveryMs;
    }
    if (mosquitto_socket(g->m) < 0) Closed(now);
  }
  // An orderly end says so itself: a clean disconnect drops the will.
  if (g->up) {
    Publish("status", "offline", 1, true);
    mosquitto_disconnect(g->m);
    const int64_t end = MonotonicMs() + kStopFlushMs;
    while (mosquitto_socket(g->m) >= 0 && mosquitto_want_write(g->m) && MonotonicMs() < end) {
      if (NetWait(-1, mosquitto_socket(g->m), true, MsUntil(MonotonicMs(), end)).writable)
        mosquitto_loop_write(g->m, 1);
    }
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Start and stop
//-----------------------------------------------------------------------------

bool MqttStart(const MqttConfig& config, Board* board) {
  g = new Session;
  g->cfg = config;
  g->board = board;
  g->wake_fd = NetWakeOpen();
  if (g->wake_fd < 0 || !Setup()) {
    std::fprintf(stderr, "r94panel: mqtt: cannot set up the client: %s\n", std::strerror(errno));
    MqttStop();
    return false;
  }
  g->thread = std::thread(Run);
  return true;
}

void MqttWake() {
  if (g && g->wake_fd >= 0) NetWake(g->wake_fd);
}

void MqttStop() {
  if (!g) return;
  g->stop.store(true);
  MqttWake();
  if (g->thread.joinable()) g->thread.join();
  if (g->m) mosquitto_destroy(g->m);
  mosquitto_lib_cleanup();
  NetWakeClose(g->wake_fd);
  delete g;
  g = nullptr;
}
