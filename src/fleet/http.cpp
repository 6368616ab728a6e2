// Index of this file:
// [SECTION] Answers
// [SECTION] The resources
// [SECTION] Every request: method, token, host, path
// [SECTION] Start and stop
//
// libmicrohttpd was chosen over cpp-httplib and civetweb because it is made
// for exactly this: embedding in a program that does something else. One
// epoll thread serves every connection, so a slow client holds a socket,
// never a thread; it limits connections overall and per address, the memory
// of each request (headers included) and idle time, answers malformed
// requests itself, and serves no files of its own. cpp-httplib gives each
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

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "fleet/auth.h"
#include "fleet/journal_view.h"
#include "fleet/link_view.h"
#include "fleet/metrics.h"
#include "fleet/page.h"
#include "fleet/png.h"
#include "graphics/panel.h"
#include "platform/net.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

namespace {

constexpr unsigned kConnections = 64, kPerAddress = 16;
constexpr unsigned kTimeoutS = 10;
constexpr size_t kRequestMemory = 16 * 1024;

struct Server {
  FleetConfig cfg;
  Board* board = nullptr;
  MHD_Daemon* daemon = nullptr;
  std::string boot;  // part of every ETag, so a restarted terminal never matches an old one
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
  return Send(c, MHD_HTTP_OK, LinkDocument(*ops, g->cfg.device), "application/json");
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
  if (g->cfg.journal.empty())
    return Text(c, MHD_HTTP_NOT_FOUND, "this terminal keeps no journal\n");
  const JournalPage page = ReadJournalPage(g->cfg.journal, q);
  const std::string next = page.next.empty() ? "" : "<" + page.next + ">; rel=\"next\"";
  return Send(c, MHD_HTTP_OK, q.csv ? JournalCsv(page) : JournalJson(page),
              q.csv ? "text/csv; charset=utf-8; header=present" : "application/json", kPlainPolicy,
              nullptr, next.empty() ? nullptr : next.c_str());
}

//-----------------------------------------------------------------------------
// [SECTION] Every request: method, token, host, path
//-----------------------------------------------------------------------------

MHD_Result Handle(void*, MHD_Connection* c, const char* url, const char* method, const char*,
                  const char*, size_t*, void**) {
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

bool HttpStart(const FleetConfig& config, Board* board) {
  g = new Server;
  g->cfg = config;
  g->board = board;
  g->boot = std::to_string(UnixTimeMs());
  sockaddr_storage addr{};
  const HttpTarget& t = config.http;
#ifdef _WIN32
  // No epoll there: the library's poll over WSAPoll, which has no limit of 64 sockets as select.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ERROR_LOG;
#else
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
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
      MHD_OPTION_CONNECTION_LIMIT, kConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerAddress,
      MHD_OPTION_CONNECTION_TIMEOUT, kTimeoutS, MHD_OPTION_CONNECTION_MEMORY_LIMIT, kRequestMemory,
      MHD_OPTION_LISTEN_BACKLOG_SIZE, 64u, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      MHD_OPTION_EXTERNAL_LOGGER, Quiet, nullptr, MHD_OPTION_END);
  const std::string shown = t.ipv6 ? "[" + t.addr + "]" : t.addr;
  if (!g->daemon) {
    std::fprintf(stderr, "r94panel: http: cannot serve on %s:%u: %s\n", shown.c_str(), t.port,
                 NetErrorText(errno).c_str());
    HttpStop();
    return false;
  }
  const MHD_DaemonInfo* info = MHD_get_daemon_info(g->daemon, MHD_DAEMON_INFO_BIND_PORT);
  std::fprintf(stderr, "r94panel: http: the view is on http://%s:%u/\n", shown.c_str(),
               info ? info->port : t.port);
  return true;
}

void HttpStop() {
  if (!g) return;
  if (g->daemon) MHD_stop_daemon(g->daemon);
  delete g;
  g = nullptr;
}
