// Index of this file:
// [SECTION] Answers
// [SECTION] The resources
// [SECTION] Every request: form, method, token, host, path
// [SECTION] Connections: room for newcomers, a deadline for each request
// [SECTION] The server's thread
// [SECTION] Start and stop
//
// libmicrohttpd was chosen over cpp-httplib and civetweb because it is made
// for exactly this: embedding in a program that does something else. One
// epoll thread serves every connection, so a slow client holds a socket,
// never a thread; it limits the memory of each request (headers included)
// and idle time, answers most malformed requests itself, and serves no
// files of its own. What it lacks (room for newcomers when full, a deadline
// for a whole request, the finer checks of a request's form) is done here,
// on the thread that runs it. cpp-httplib gives each
// connection a worker of a small pool with an unbounded queue behind it
// (a few slow clients stall the rest); civetweb is a whole web server
// (document root, CGI, file listings) whose parts would all have to be
// switched off.
#include "fleet/http.h"

#include <microhttpd.h>
#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "fleet/auth.h"
#include "fleet/journal_view.h"
#include "fleet/link_view.h"
#include "fleet/metrics.h"
#include "fleet/page.h"
#include "fleet/png.h"
#include "fleet/publisher.h"
#include "graphics/panel.h"
#include "platform/log.h"
#include "platform/net.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

namespace {

// Connections served at once, overall and from one address. When either
// is reached, the connection that has waited longest for its request makes
// room for the newcomer, so connections held open by slow or idle clients
// never shut a browser out. The library's own limit, above ours, only
// covers those just closed and not yet gone.
constexpr size_t kConnections = 128, kPerAddress = 16;
constexpr unsigned kLibraryConnections = 2 * kConnections;
constexpr int64_t kHeldMs = 1000;  // waited this long: holding a place
// Each request has this long from its connection's start (or the end of the
// answer before it) until its answer is sent, however slowly the bytes
// come; the library's time-out only counts silence.
constexpr int64_t kDeadlineMs = 10000;
constexpr unsigned kTimeoutS = 10;
constexpr size_t kRequestMemory = 16 * 1024;
// The request target: at most this long and with this many arguments
// (414); the page needs one (the token).
constexpr size_t kMaxTarget = 2048, kMaxArguments = 16;

// What a connection is doing, for the room and the deadline.
struct Conn {
  MHD_Connection* c = nullptr;
  int fd = -1;
  std::string addr;    // the peer's address bytes
  int64_t since = 0;   // start of the current request (monotonic ms)
  bool busy = false;   // its request came whole: being answered
  bool ended = false;  // shut down by us, not yet closed by the library
};

struct Server {
  HttpConfig cfg;
  Board* board = nullptr;
  MHD_Daemon* daemon = nullptr;
  int wake_fd = -1;
  std::thread thread;
  std::atomic<bool> stop{false};
  std::vector<Conn*> conns;  // the server's thread only
  std::string boot;          // part of every ETag, so a restarted terminal never matches an old one
  std::mutex png_lock;
  uint32_t png_seq = UINT32_MAX;
  std::string png;
};

Server* g = nullptr;

//-----------------------------------------------------------------------------
// [SECTION] Answers
//-----------------------------------------------------------------------------

constexpr const char* kPlainPolicy = "default-src 'none'; frame-ancestors 'none'";
constexpr const char* kPagePolicy =
    "default-src 'none'; img-src blob:; connect-src 'self'; script-src 'unsafe-inline'; "
    "style-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

MHD_Result Send(MHD_Connection* c, unsigned status, std::string_view body, const char* type,
                const char* policy = kPlainPolicy, const char* etag = nullptr,
                const char* link = nullptr) {
  MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                    MHD_RESPMEM_MUST_COPY);
  if (!r) return MHD_NO;
  if (type) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
  MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(r, "X-Frame-Options", "DENY");
  MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
  MHD_add_response_header(r, "Content-Security-Policy", policy);
  if (etag) MHD_add_response_header(r, MHD_HTTP_HEADER_ETAG, etag);
  if (link) MHD_add_response_header(r, "Link", link);
  if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(r, "Allow", "GET, HEAD");
  if (status == MHD_HTTP_UNAUTHORIZED)
    MHD_add_response_header(r, MHD_HTTP_HEADER_WWW_AUTHENTICATE, "Bearer realm=\"r94panel\"");
  const MHD_Result ok = MHD_queue_response(c, status, r);
  MHD_destroy_response(r);
  return ok;
}

MHD_Result Text(MHD_Connection* c, unsigned status, const char* text) {
  return Send(c, status, text, "text/plain; charset=utf-8");
}

//-----------------------------------------------------------------------------
// [SECTION] The resources
//-----------------------------------------------------------------------------

// Until the main loop's first pass has handed something over.
bool Ready() {
  std::lock_guard<std::mutex> l(g->board->lock);
  return g->board->view_seq != 0 && g->board->picture_seq != 0;
}

MHD_Result State(MHD_Connection* c) {
  BoardCopy b;
  ReadBoard(*g->board, &b);
  return Send(c, MHD_HTTP_OK, StateDocument(b.view, b.recent, b.recent_count, UnixTimeMs()),
              "application/json");
}

// Encoded once per picture, on this thread, whatever the number of viewers.
MHD_Result Screen(MHD_Connection* c) {
  std::lock_guard<std::mutex> l(g->png_lock);
  uint32_t seq;
  {
    std::lock_guard<std::mutex> bl(g->board->lock);
    seq = g->board->picture_seq;
  }
  if (seq != g->png_seq) {
    static Picture copy;
    {
      std::lock_guard<std::mutex> bl(g->board->lock);
      copy = g->board->picture;
      seq = g->board->picture_seq;
    }
    g->png = EncodePng(copy.data(), kPictureW, kPictureH, PALETTE);
    g->png_seq = seq;
  }
  if (g->png.empty()) return Text(c, MHD_HTTP_INTERNAL_SERVER_ERROR, "cannot encode the picture\n");
  const std::string etag = "\"" + g->boot + "-" + std::to_string(g->png_seq) + "\"";
  const char* match = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "If-None-Match");
  if (match && etag == match)
    return Send(c, MHD_HTTP_NOT_MODIFIED, "", nullptr, kPlainPolicy, etag.c_str());
  return Send(c, MHD_HTTP_OK, g->png, "image/png", kPlainPolicy, etag.c_str());
}

// The operations' paths: the counters from the hand-over, the journal from
// its files (fleet/metrics.h, link_view.h, journal_view.h).
MHD_Result Metrics(MHD_Connection* c) {
  MachineView view;
  const auto ops = std::make_unique<OpsCounters>();
  ReadOps(*g->board, &view, ops.get());
  return Send(c, MHD_HTTP_OK, MetricsText(view, *ops, R94_VERSION), kMetricsType);
}

MHD_Result Link(MHD_Connection* c) {
  MachineView view;
  const auto ops = std::make_unique<OpsCounters>();
  ReadOps(*g->board, &view, ops.get());
  return Send(c, MHD_HTTP_OK, LinkDocument(*ops, TerminalInfo().device), "application/json");
}

MHD_Result Journal(MHD_Connection* c) {
  const auto arg = [c](const char* name) {
    return MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name);
  };
  JournalArgs a;
  a.format = arg("format");
  a.from = arg("from");
  a.to = arg("to");
  a.code = arg("code");
  a.limit = arg("limit");
  a.after = arg("after");
  JournalQuery q;
  std::string why;
  if (!ParseJournalQuery(a, &q, &why)) return Text(c, MHD_HTTP_BAD_REQUEST, (why + "\n").c_str());
  if (TerminalInfo().journal.empty())
    return Text(c, MHD_HTTP_NOT_FOUND, "this terminal keeps no journal\n");
  const JournalPage page = ReadJournalPage(TerminalInfo().journal, q);
  const std::string next = page.next.empty() ? "" : "<" + page.next + ">; rel=\"next\"";
  return Send(c, MHD_HTTP_OK, q.csv ? JournalCsv(page) : JournalJson(page),
              q.csv ? "text/csv; charset=utf-8; header=present" : "application/json", kPlainPolicy,
              nullptr, next.empty() ? nullptr : next.c_str());
}

//-----------------------------------------------------------------------------
// [SECTION] Every request: method, token, host, path
//-----------------------------------------------------------------------------

// What the request target's form says, decided from the raw target before
// the library parses it (a pointer to one of these is the request's
// context).
enum class Target { Fine, Malformed, TooLong };
Target kTargets[] = {Target::Fine, Target::Malformed, Target::TooLong};
void* Verdict(Target t) { return &kTargets[static_cast<int>(t)]; }

bool TargetChar(unsigned char ch) { return ch > 0x20 && ch < 0x7F && ch != '#'; }

// The library parses every argument into the request's memory and, with
// hundreds of them, runs out and never answers; a target with too many
// loses them before it parses them (it is answered 414 and nothing more).
void* CheckTarget(void*, const char* uri, MHD_Connection*) {
  const size_t len = std::strlen(uri);
  const bool form = (len > 0 && uri[0] == '/') || std::strcmp(uri, "*") == 0;
  if (!form || !std::all_of(uri, uri + len, [](char ch) { return TargetChar(ch); }))
    return Verdict(Target::Malformed);
  const char* query = std::strchr(uri, '?');
  const size_t arguments = query ? 1 + std::count(query, uri + len, '&') : 0;
  if (len <= kMaxTarget && arguments <= kMaxArguments) return Verdict(Target::Fine);
  if (query) const_cast<char*>(query)[1] = '\0';  // the library's own buffer, parsed next
  return Verdict(Target::TooLong);
}

bool TokenChar(unsigned char ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') ||
         std::strchr("!#$%&'*+-.^_`|~", ch) != nullptr;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The header lines the library let through: a name that is a token, a
// value without control characters, one Host, at most one Content-Length
// and not beside Transfer-Encoding (two lengths are how requests are
// smuggled past a proxy).
struct HeaderCount {
  bool bad = false;
  int host = 0, length = 0, chunked = 0;
};

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, size_t key_size,
                       const char* value, size_t value_size) {
  auto* h = static_cast<HeaderCount*>(cls);
  const std::string_view name(key, key_size), text(value ? value : "", value ? value_size : 0);
  h->bad |= name.empty() || !std::all_of(name.begin(), name.end(), [](char ch) {
              return TokenChar(static_cast<unsigned char>(ch));
            });
  h->bad |= std::any_of(text.begin(), text.end(), [](char ch) {
    const auto u = static_cast<unsigned char>(ch);
    return (u < 0x20 && u != '\t') || u == 0x7F;
  });
  h->host += SameName(name, MHD_HTTP_HEADER_HOST);
  h->length += SameName(name, MHD_HTTP_HEADER_CONTENT_LENGTH);
  h->chunked += SameName(name, MHD_HTTP_HEADER_TRANSFER_ENCODING);
  return MHD_YES;
}

bool WellFormed(MHD_Connection* c) {
  HeaderCount h;
  MHD_get_connection_values_n(c, MHD_HEADER_KIND, CountHeader, &h);
  return !h.bad && h.host <= 1 && h.length <= 1 && !(h.length && h.chunked);
}

Conn* ConnOf(MHD_Connection* c) {
  const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return i ? static_cast<Conn*>(i->socket_context) : nullptr;
}

MHD_Result Handle(void*, MHD_Connection* c, const char* url, const char* method, const char*,
                  const char*, size_t*, void** context) {
  if (Conn* k = ConnOf(c)) k->busy = true;
  const Target verdict = *context ? *static_cast<const Target*>(*context) : Target::Fine;
  if (verdict == Target::TooLong)
    return Text(c, MHD_HTTP_URI_TOO_LONG, "the address is too long\n");
  if (verdict == Target::Malformed || !WellFormed(c))
    return Text(c, MHD_HTTP_BAD_REQUEST, "not a well-formed request\n");
  if (std::strcmp(method, MHD_HTTP_METHOD_GET) != 0 &&
      std::strcmp(method, MHD_HTTP_METHOD_HEAD) != 0)
    return Text(c, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET and HEAD\n");
  const char* auth = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION);
  const char* query = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, "token");
  if (!RequestAuthorized(auth, query, g->cfg.token))
    return Text(c, MHD_HTTP_UNAUTHORIZED, "a token is needed\n");
  if (g->cfg.token.empty() &&
      !LoopbackHost(MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST)))
    return Text(c, MHD_HTTP_FORBIDDEN, "this view answers to 127.0.0.1, localhost and [::1]\n");
  const std::string_view path(url);
  if (path != "/" && !Ready()) return Text(c, MHD_HTTP_SERVICE_UNAVAILABLE, "starting\n");
  if (path == "/") return Send(c, MHD_HTTP_OK, kViewPage, "text/html; charset=utf-8", kPagePolicy);
  if (path == "/state.json") return State(c);
  if (path == "/screen.png") return Screen(c);
  if (path == "/metrics") return Metrics(c);
  if (path == "/journal") return Journal(c);
  if (path == "/link") return Link(c);
  return Text(c, MHD_HTTP_NOT_FOUND,
              "not here: /, /screen.png, /state.json, /metrics, /journal and /link\n");
}

// Malformed requests and refused connections are the library's to answer;
// they are not worth a line on the terminal's console.
void Quiet(void*, const char*, va_list) {}

//-----------------------------------------------------------------------------
// [SECTION] Connections: room for newcomers, a deadline for each request
//-----------------------------------------------------------------------------
// All of it runs on the server's thread, inside MHD_run or between its
// calls, so a descriptor shut down here is never one the library has
// closed and the system has given to something else.

void End(Conn* k) {
  if (k->ended) return;
  k->ended = true;
  NetShutdown(k->fd);
}

// The connection that has waited longest for its request, among all or
// those from `addr`, if it has waited a while: one that came a moment ago
// is more likely a request on its way than a client holding a place, and
// then the newcomer is the one turned away (as after a burst).
Conn* LongestWaiting(const std::string* addr, int64_t now) {
  Conn* oldest = nullptr;
  for (Conn* k : g->conns)
    if (!k->ended && !k->busy && (!addr || k->addr == *addr) &&
        (!oldest || k->since < oldest->since))
      oldest = k;
  return oldest && now - oldest->since >= kHeldMs ? oldest : nullptr;
}

void MakeRoom(Conn* fresh) {
  size_t all = 0, same = 0;
  for (const Conn* k : g->conns) {
    all += !k->ended;
    same += !k->ended && k->addr == fresh->addr;
  }
  if (same <= kPerAddress && all <= kConnections) return;
  Conn* k = LongestWaiting(same > kPerAddress ? &fresh->addr : nullptr, fresh->since);
  End(k ? k : fresh);
}

std::string AddressOf(const sockaddr* a) {
  if (!a) return {};
  if (a->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(a);
    return std::string(reinterpret_cast<const char*>(&v4->sin_addr), sizeof v4->sin_addr);
  }
  if (a->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(a);
    return std::string(reinterpret_cast<const char*>(&v6->sin6_addr), sizeof v6->sin6_addr);
  }
  return {};
}

void OnConnection(void*, MHD_Connection* c, void** socket_context,
                  MHD_ConnectionNotificationCode code) {
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    auto* k = new Conn;
    k->c = c;
    k->since = MonotonicMs();
    if (const MHD_ConnectionInfo* i = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
      k->fd = i->connect_fd;
    if (const MHD_ConnectionInfo* i =
            MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS))
      k->addr = AddressOf(i->client_addr);
    *socket_context = k;
    g->conns.push_back(k);
    MakeRoom(k);
    return;
  }
  auto* k = static_cast<Conn*>(*socket_context);
  if (!k) return;
  g->conns.erase(std::remove(g->conns.begin(), g->conns.end(), k), g->conns.end());
  delete k;
  *socket_context = nullptr;
}

// An answer sent (or given up): the next request on the connection starts now.
void OnCompleted(void*, MHD_Connection* c, void**, MHD_RequestTerminationCode) {
  if (Conn* k = ConnOf(c)) {
    k->busy = false;
    k->since = MonotonicMs();
  }
}

// Ends the requests past their deadline; the time until the next one's.
int64_t Deadlines(int64_t now) {
  int64_t next = INT64_MAX;
  for (Conn* k : g->conns) {
    if (k->ended) continue;
    if (now - k->since >= kDeadlineMs)
      End(k);
    else
      next = std::min(next, k->since + kDeadlineMs - now);
  }
  return next;
}

//-----------------------------------------------------------------------------
// [SECTION] The server's thread
//-----------------------------------------------------------------------------

void Serve() {
#ifndef _WIN32
  const MHD_DaemonInfo* info = MHD_get_daemon_info(g->daemon, MHD_DAEMON_INFO_EPOLL_FD);
  const int epoll_fd = info ? info->epoll_fd : -1;
#endif
  while (!g->stop.load()) {
    int64_t wait = Deadlines(MonotonicMs());
    MHD_UNSIGNED_LONG_LONG library = 0;
    if (MHD_get_timeout(g->daemon, &library) == MHD_YES)
      wait = std::min<int64_t>(
          wait, static_cast<int64_t>(std::min<MHD_UNSIGNED_LONG_LONG>(library, INT_MAX)));
#ifdef _WIN32
    // The library's select cannot include the wake-up: short steps, so that
    // a stop and the deadlines are never late by more than one.
    constexpr int64_t kStepMs = 50;
    MHD_run_wait(g->daemon, static_cast<int32_t>(std::min(wait, kStepMs)));
#else
    NetWait(g->wake_fd, epoll_fd, false,
            wait == INT64_MAX ? -1 : static_cast<int>(std::min<int64_t>(wait, INT_MAX)));
    MHD_run(g->daemon);
#endif
  }
}

}  // namespace

bool LoopbackHost(const char* host) {
  if (!host) return false;
  std::string_view h(host);
  for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
    if (!h.starts_with(name)) continue;
    std::string_view rest = h.substr(name.size());
    if (rest.empty()) return true;
    if (rest.front() != ':' || rest.size() < 2) return false;
    return rest.substr(1).find_first_not_of("0123456789") == std::string_view::npos;
  }
  return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Start and stop
//-----------------------------------------------------------------------------

bool HttpStart(const HttpConfig& config, Board* board) {
  g = new Server;
  g->cfg = config;
  g->board = board;
  g->boot = std::to_string(UnixTimeMs());
  g->wake_fd = NetWakeOpen();
  sockaddr_storage addr{};
  const HttpTarget& t = config.http;
  // Polled by a thread of our own (MHD_run), so that the deadlines and the
  // room for newcomers are kept on the thread that serves the connections.
  // Windows has no epoll: there the library's own select waits, in steps.
#ifdef _WIN32
  unsigned flags = MHD_USE_ERROR_LOG;
#else
  unsigned flags = MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
#endif
  if (t.ipv6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(t.port);
    ::inet_pton(AF_INET6, t.addr.c_str(), &a->sin6_addr);
    flags |= MHD_USE_IPv6;
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    a->sin_family = AF_INET;
    a->sin_port = htons(t.port);
    ::inet_pton(AF_INET, t.addr.c_str(), &a->sin_addr);
  }
  g->daemon = MHD_start_daemon(
      flags, t.port, nullptr, nullptr, Handle, nullptr, MHD_OPTION_SOCK_ADDR, &addr,
      MHD_OPTION_CONNECTION_LIMIT, kLibraryConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, 0u,
      MHD_OPTION_CONNECTION_TIMEOUT, kTimeoutS, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 128u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_URI_LOG_CALLBACK, CheckTarget, nullptr, MHD_OPTION_NOTIFY_CONNECTION, OnConnection,
      nullptr, MHD_OPTION_NOTIFY_COMPLETED, OnCompleted, nullptr, MHD_OPTION_EXTERNAL_LOGGER, Quiet,
      nullptr, MHD_OPTION_END);
  const std::string shown = t.ipv6 ? "[" + t.addr + "]" : t.addr;
  if (!g->daemon || g->wake_fd < 0) {
    LogPrintf("r94panel: http: cannot serve on %s:%u: %s\n", shown.c_str(), t.port,
              NetErrorText(errno).c_str());
    HttpStop();
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(g->daemon, MHD_DAEMON_INFO_BIND_PORT);
  LogPrintf("r94panel: http: the view is on http://%s:%u/\n", shown.c_str(),
            info ? info->port : t.port);
  g->thread = std::thread(Serve);
  return true;
}

void HttpStop() {
  if (!g) return;
  g->stop.store(true);
  if (g->wake_fd >= 0) NetWake(g->wake_fd);
  if (g->thread.joinable()) g->thread.join();
  if (g->daemon) MHD_stop_daemon(g->daemon);  // closes the connections left, with their notices
  NetWakeClose(g->wake_fd);
  delete g;
  g = nullptr;
}
