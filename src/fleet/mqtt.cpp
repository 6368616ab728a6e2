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
#include <mqtt_protocol.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <thread>

#include "platform/log.h"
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
// A session that stood this long was a good one: the pause starts again
// from its first step. Longer than the longest pause, so that two
// terminals that take one session from each other never reset it.
constexpr int64_t kSteadyMs = 60000;
// Sessions in a row that the broker ended before they stood: the pattern
// of another client with the same id where the broker does not say so.
constexpr int kShortSessionsSaid = 3;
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
  int protocol = MQTT_PROTOCOL_V5;  // 3.1.1 for a broker that does not speak 5
  bool fall_back = false;           // the broker asked for an older protocol: again at once
  bool up = false;                  // CONNACK accepted
  bool first = true;                // never connected yet
  bool attempted = false;           // connect_async done: the library knows the broker
  bool was_up = false;              // the socket that just closed had a session
  int64_t up_since_ms = 0;
  int end_rc = 0;  // why the last socket closed, as the library said
  int end_errno = 0;
  int short_sessions = 0;     // ended by the broker before they stood, in a row
  bool said_same_id = false;  // the line on another client with our id, once
  std::string tls_error;      // what OpenSSL said during this attempt
  std::string refusal;        // the broker's answer to the last CONNECT, if it refused
  std::string reported;       // the reason last printed; empty while up
  int64_t backoff_ms = kFirstRetryMs;
  int64_t retry_at_ms = 0;
  std::minstd_rand jitter;
  uint64_t events_seen = 0;
  std::deque<LineEvent> unsent;
  std::string last_state;
  StatePacer pacer;
};

Session* g = nullptr;

std::string Where() { return g->cfg.broker.host + ":" + std::to_string(g->cfg.broker.port); }

// The library's words for a TLS failure are "A TLS error occurred" or a
// closed connection; OpenSSL's own reason comes through the log.
std::string TlsReason() {
  const std::string& e = g->tls_error;
  if (e.find("certificate verify failed") != std::string::npos)
    return "TLS: the broker's certificate did not verify against " +
           (g->cfg.ca_file.empty() ? std::string("the system's CAs") : g->cfg.ca_file) +
           " (another CA, expired, or not made for " + g->cfg.broker.host + ")";
  const size_t colon = e.rfind(':');
  return "TLS: " + (colon == std::string::npos ? e : e.substr(colon + 1));
}

// Why a connection failed or ended, in words.
std::string Reason(int rc, int err) {
  if (!g->tls_error.empty()) return TlsReason();
  switch (rc) {
    case MOSQ_ERR_ERRNO: return NetErrorText(err);
    case MOSQ_ERR_KEEPALIVE:
      return "the broker does not answer (nothing from it in " + std::to_string(kKeepaliveS) +
             " s)";
    case MOSQ_ERR_CONN_LOST: return "the broker closed the connection";
    case MOSQ_ERR_LOOKUP: return "cannot find the broker's address";
    case MOSQ_ERR_PROTOCOL: return "the other end does not speak MQTT";
    case MOSQ_ERR_TLS:
    case MOSQ_ERR_TLS_HANDSHAKE: return "TLS handshake failed";
    default: break;
  }
  // A broker's DISCONNECT (MQTT 5) gives a reason code of its own.
  if (rc >= 0x80)
    return std::string("the broker ended the session: ") + mosquitto_reason_string(rc);
  const std::string text = mosquitto_strerror(rc);
  return text.rfind("Unknown", 0) == 0 ? "error " + std::to_string(rc) + " of the MQTT library"
                                       : text;
}

// The broker's answer to CONNECT when it refused: an MQTT 5 reason code or,
// from a 3.1.1 broker, a CONNACK return code.
std::string Refusal(int rc) {
  if (rc >= 0x80) return std::string("refused: ") + mosquitto_reason_string(rc);
  std::string s = mosquitto_connack_string(rc);
  const std::string lead = "Connection Refused: ";
  return s.rfind(lead, 0) == 0 ? "refused: " + s.substr(lead.size()) : s;
}

// One line per reason: a broker that stays away is reported once.
void Report(std::string reason) {
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  if (reason == g->reported) return;
  g->reported = reason;
  LogPrintf("r94panel: mqtt: %s: %s; trying again\n", Where().c_str(), reason.c_str());
}

void Publish(const std::string& sub, const std::string& payload, int qos, bool retain) {
  const std::string topic = g->cfg.prefix + "/" + sub;
  mosquitto_publish(g->m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(),
                    qos, retain);
}

void OnConnect(mosquitto*, void*, int rc) {
  if (rc != 0) {
    // A broker of MQTT 3.1.1 answers a CONNECT of version 5 so.
    if (g->protocol == MQTT_PROTOCOL_V5 &&
        (rc == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION || rc == CONNACK_REFUSED_PROTOCOL_VERSION)) {
      g->protocol = MQTT_PROTOCOL_V311;
      mosquitto_int_option(g->m, MOSQ_OPT_PROTOCOL_VERSION, g->protocol);
      g->fall_back = true;
      return;
    }
    g->refusal = Refusal(rc);
    return;
  }
  g->up = true;
  g->up_since_ms = MonotonicMs();
  g->refusal.clear();
  if (!g->reported.empty() || g->first) {
    LogPrintf("r94panel: mqtt: connected to %s, topics %s/...\n", Where().c_str(),
              g->cfg.prefix.c_str());
  }
  g->first = false;
  g->reported.clear();
  Publish("status", "online", 1, true);
  g->pacer.Reset();
}

void OnDisconnect(mosquitto*, void*, int rc) {
  g->end_errno = errno;
  g->end_rc = rc;
  g->was_up = g->up;
  g->up = false;
  if (g->refusal.empty() && !g->was_up) g->refusal = Reason(rc, g->end_errno);
}

// OpenSSL's errors reach us only as the library's log lines.
void OnLog(mosquitto*, void*, int level, const char* text) {
  if (level == MOSQ_LOG_ERR && std::strncmp(text, "OpenSSL Error", 13) == 0 && g->tls_error.empty())
    g->tls_error = text;
}

// MOSQ_ERR_SUCCESS, or why the client cannot be made.
int Setup() {
  mosquitto_lib_init();
  const MqttConfig& c = g->cfg;
  g->m = mosquitto_new(c.client_id.c_str(), true, nullptr);
  if (!g->m) return errno == ENOMEM ? MOSQ_ERR_NOMEM : MOSQ_ERR_INVAL;
  mosquitto_int_option(g->m, MOSQ_OPT_PROTOCOL_VERSION, g->protocol);
  const std::string will = c.prefix + "/status";
  int rc = mosquitto_will_set(g->m, will.c_str(), 7, "offline", 1, true);
  if (rc == MOSQ_ERR_SUCCESS && !c.user.empty())
    rc = mosquitto_username_pw_set(g->m, c.user.c_str(),
                                   c.password.empty() ? nullptr : c.password.c_str());
  if (rc == MOSQ_ERR_SUCCESS && c.broker.tls) {
    // No CA file: the system's certificate folder. A key file must not be
    // encrypted: the library would otherwise ask for its pass phrase on the
    // console and wait.
    auto no_pass = [](char*, int, int, void*) { return 0; };
    const char* ca = c.ca_file.empty() ? nullptr : c.ca_file.c_str();
    const char* cert = c.cert_file.empty() ? nullptr : c.cert_file.c_str();
    const char* key = c.key_file.empty() ? nullptr : c.key_file.c_str();
    rc = mosquitto_tls_set(g->m, ca, ca ? nullptr : "/etc/ssl/certs", cert, key, no_pass);
  }
  if (rc != MOSQ_ERR_SUCCESS) return rc;
  mosquitto_connect_callback_set(g->m, OnConnect);
  mosquitto_disconnect_callback_set(g->m, OnDisconnect);
  mosquitto_log_callback_set(g->m, OnLog);
  return MOSQ_ERR_SUCCESS;
}

//-----------------------------------------------------------------------------
// [SECTION] The thread: network loop, reconnection, publishing
//-----------------------------------------------------------------------------

// The next attempt after the pause, which doubles up to its limit; each
// pause is shortened by up to a quarter at random, so that terminals that
// lost the broker together do not all come back in the same instant.
void Later(int64_t now) {
  const int64_t pause =
      g->backoff_ms -
      static_cast<int64_t>(g->jitter() % static_cast<uint64_t>(g->backoff_ms / 4 + 1));
  g->retry_at_ms = now + pause;
  g->backoff_ms = std::min(g->backoff_ms * 2, kLastRetryMs);
}

void Attempt(int64_t now) {
  g->refusal.clear();
  g->tls_error.clear();
  g->was_up = false;
  g->fall_back = false;
  const MqttConfig& c = g->cfg;
  errno = 0;
  const int rc = g->attempted ? mosquitto_reconnect_async(g->m)
                              : mosquitto_connect_async(g->m, c.broker.host.c_str(), c.broker.port,
                                                        kKeepaliveS);
  const int err = errno;
  g->attempted = true;
  if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(g->m) >= 0) return;
  Report(rc == MOSQ_ERR_SUCCESS ? "no connection" : Reason(rc, err));
  Later(now);
}

// The broker ended the session (not our keep-alive giving up on it).
bool EndedByBroker(int rc, int err) {
  return rc == MOSQ_ERR_CONN_LOST || rc >= 0x80 ||
         (rc == MOSQ_ERR_ERRNO && (err == ECONNRESET || err == EPIPE));
}

// A session that ended waits its pause like a failed attempt: a broker that
// takes sessions and drops them, or another client with the same id that
// takes the session over, is then tried at most every 30 s instead of in a
// loop. Only a session that stood long enough starts the pauses anew.
void SessionEnded(int64_t now) {
  const std::string who = "'" + g->cfg.client_id + "'";
  if (now - g->up_since_ms >= kSteadyMs) {
    g->backoff_ms = kFirstRetryMs;
    g->short_sessions = 0;
    g->said_same_id = false;
  } else if (EndedByBroker(g->end_rc, g->end_errno)) {
    ++g->short_sessions;
  } else {
    g->short_sessions = 0;  // our keep-alive or the network: not that pattern
  }
  if (g->end_rc == MQTT_RC_SESSION_TAKEN_OVER) {
    // The other client is there now: coming back soon would only take the
    // session from it again.
    g->backoff_ms = kLastRetryMs;
    if (!g->said_same_id)
      LogPrintf(
          "r94panel: mqtt: %s: the broker gave the session to another client with the "
          "same id %s; trying again every %d s\n",
          Where().c_str(), who.c_str(), static_cast<int>(kLastRetryMs / 1000));
    g->said_same_id = true;
  } else if (g->short_sessions >= kShortSessionsSaid && !g->said_same_id) {
    LogPrintf(
        "r94panel: mqtt: %s: the broker ends each session soon after accepting it "
        "(another client with the same id %s?); trying again\n",
        Where().c_str(), who.c_str());
    g->said_same_id = true;
  }
  Later(now);
}

// The socket closed under the loop.
void Closed(int64_t now) {
  if (g->fall_back) {
    g->retry_at_ms = now;
    return;
  }
  if (g->was_up) {
    g->was_up = false;
    SessionEnded(now);
    return;
  }
  Report(g->refusal.empty() ? Reason(g->end_rc, g->end_errno) : g->refusal);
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
  g->jitter.seed(static_cast<uint32_t>(MonotonicMs() ^ UnixTimeMs()));
  g->wake_fd = NetWakeOpen();
  if (g->wake_fd < 0) {
    LogPrintf("r94panel: mqtt: cannot set up the client: %s\n", NetErrorText(errno).c_str());
    MqttStop();
    return false;
  }
  // The options were checked at start; what is left is the library's own.
  if (const int rc = Setup(); rc != MOSQ_ERR_SUCCESS) {
    LogPrintf("r94panel: mqtt: cannot set up the client: %s\n", mosquitto_strerror(rc));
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
