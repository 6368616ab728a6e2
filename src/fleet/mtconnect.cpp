// Index of this file:
// [SECTION] Options
// [SECTION] The agents
// [SECTION] The thread
// [SECTION] Start and stop
#include "fleet/mtconnect.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "fleet/publisher.h"
#include "fleet/shdr.h"
#include "fleet/state.h"
#include "platform/net.h"
#include "platform/printable.h"

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

namespace {

constexpr OptionSpec kRows[] = {
    {"mtconnect", 0, "[ADDR:]PORT", "MTConnect adapter (SHDR) for an agent (default 127.0.0.1)"},
    {"mtconnect-from", 0, "ADDR,...", "the agents that may connect (needed off 127.0.0.1, ::1)"},
};

// Kept between Configure and Start; MtconnectStart takes its own copy for the thread.
MtconnectConfig resolved;

bool Configure(const FleetOptions& o, const FleetContext& ctx, bool* on, std::string* error) {
  return ResolveMtconnect(o, ctx, &resolved, on, error);
}

bool Start(Board* board) { return MtconnectStart(resolved, board); }

// A numeric address as the listener shows a peer's; empty when not one.
std::string Normal(const std::string& text) {
  // Stays empty when neither parse succeeds. Going to binary and back gives one spelling per
  // address, so 0:0:0:0:0:0:0:1 becomes ::1 and Allowed can compare plain strings.
  char out[INET6_ADDRSTRLEN] = "";
  in6_addr a6{};
  in_addr a4{};
  if (::inet_pton(AF_INET, text.c_str(), &a4) == 1)
    ::inet_ntop(AF_INET, &a4, out, sizeof out);
  else if (::inet_pton(AF_INET6, text.c_str(), &a6) == 1)
    ::inet_ntop(AF_INET6, &a6, out, sizeof out);
  return out;
}

}  // namespace

extern const Publisher kMtconnectPublisher = {"mtconnect",   kRows,         Configure, Start,
                                              MtconnectWake, MtconnectStop, false};

bool ResolveMtconnect(const FleetOptions& o, const FleetContext& ctx, MtconnectConfig* out,
                      bool* on, std::string* error) {
  const SettingOrigins& where = ctx.where;
  MtconnectConfig c;
  *on = false;
  const std::string& addr = o.Get("mtconnect");
  const std::string& from = o.Get("mtconnect-from");
  if (!from.empty() && addr.empty()) {
    *error = About(where, "mtconnect-from", "--mtconnect-from needs --mtconnect ADDR:PORT");
    return false;
  }
  if (addr.empty()) return true;
  // The "7878" only fills the example in an error message; it is not a default, and the port must
  // be given.
  if (!ParseListenAddr(addr, "mtconnect", "7878", &c.at, error)) {
    *error = About(where, "mtconnect", Printable(*error));
    return false;
  }
  size_t at = 0;
  while (!from.empty() && at <= from.size()) {
    size_t comma = from.find(',', at);
    if (comma == std::string::npos) comma = from.size();
    std::string one = from.substr(at, comma - at);
    while (!one.empty() && one.front() == ' ') one.erase(0, 1);
    while (!one.empty() && one.back() == ' ') one.pop_back();
    const std::string normal = Normal(one);
    if (normal.empty()) {
      *error = About(where, "mtconnect-from",
                     "--mtconnect-from: not a numeric address: " + Printable(one));
      return false;
    }
    c.from.push_back(normal);
    at = comma + 1;
  }
  // On loopback the list may stay empty, and Allowed then admits every peer.
  if (!c.at.loopback && c.from.empty()) {
    *error = About(where, "mtconnect",
                   "--mtconnect on " + c.at.addr +
                       " (not 127.0.0.1 or ::1) needs --mtconnect-from with the agents' addresses");
    return false;
  }
  *out = c;
  *on = true;
  return true;
}

std::string AnswerTo(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  // The match is exact once the line end is trimmed, and the reply is "* PONG 10000\n". Take has
  // already removed the newline of the question.
  if (line == "* PING") return "* PONG " + std::to_string(kHeartbeatMs) + "\n";
  return "";
}

namespace {

//-----------------------------------------------------------------------------
// [SECTION] The agents
//-----------------------------------------------------------------------------

constexpr size_t kLineLimit = 256;  // the longest line an agent's is read as

// A closed agent stays in the list with `sock` at -1, because it is closed in the middle of loops
// over that list; Run removes it afterwards.
struct Agent {
  int sock = -1;
  std::string peer;
  std::string in;         // the line being read
  bool skipping = false;  // in a line longer than kLineLimit: dropped to its end
  std::string out;        // what waits to be sent
};

// Start fills the settings and descriptors before the thread exists. While it runs, other threads
// touch only `stop` and `wake`; the rest is free again after the join.
struct Adapter {
  MtconnectConfig cfg;
  Board* board = nullptr;
  int listener = -1;
  int wake = -1;
  std::string shown;  // the address, for the messages
  std::thread thread;
  std::atomic<bool> stop{false};

  // Thread only.
  std::vector<Agent> agents;
  // The items of an empty view, so an agent that connects before the first real view still gets a
  // complete set.
  std::vector<ShdrItem> items = ShdrItems(MachineView{});
  uint32_t view_seq = 0;
  bool full_said = false;    // the line about a full house, once until there is room
  std::string refused_said;  // the stranger last refused: said once while it keeps trying
};

Adapter* g = nullptr;

void Queue(Agent& a, const std::string& text) {
  a.out += text;
  // Measured after the append: 65536 waiting bytes are still allowed, one more drops the agent.
  // Callers that go on using the agent must look at `sock` again.
  if (a.out.size() > kQueueLimit) {
    std::fprintf(stderr, "r94panel: mtconnect: agent %s takes nothing; dropped\n", a.peer.c_str());
    NetClose(a.sock);
    a.sock = -1;
  }
}

// What the agent sent: lines, of which only PING is answered.
void Take(Agent& a) {
  char buf[1024];
  for (;;) {
    const long n = NetRecv(a.sock, buf, sizeof buf);
    // Tested ahead of the closing branch, since having nothing to read right now must not end the
    // connection.
    if (n == kNetAgain) return;
    if (n <= 0) {
      NetClose(a.sock);
      a.sock = -1;
      return;
    }
    // Queue may close the agent while an answer is added; the rest of the buffer is then left
    // alone, and the test after the loop prevents another read on the closed socket.
    for (long i = 0; i < n && a.sock >= 0; ++i) {
      const char c = buf[i];
      if (c == '\n') {
        if (!a.skipping) {
          const std::string answer = AnswerTo(a.in);
          if (!answer.empty()) Queue(a, answer);
        }
        a.in.clear();
        a.skipping = false;
      } else if (!a.skipping) {
        a.in += c;
        // A line of 256 characters is kept; the 257th empties it and the rest is dropped up to the
        // newline. An agent that never ends its line thus cannot make `in` grow without bound.
        if (a.in.size() > kLineLimit) {
          a.in.clear();
          a.skipping = true;
        }
      }
    }
    if (a.sock < 0) return;
  }
}

void Flush(Agent& a) {
  // Whatever a full socket leaves in `out` makes Run watch that agent for writing in its next
  // round.
  while (!a.out.empty()) {
    const long n = NetSend(a.sock, a.out.data(), a.out.size());
    if (n == kNetError) {
      NetClose(a.sock);
      a.sock = -1;
      return;
    }
    if (n == 0) return;  // full: when it is writable again
    // A send may take only part of the text, so just that part is removed and the rest keeps its
    // order.
    a.out.erase(0, static_cast<size_t>(n));
  }
}

bool Allowed(const std::string& peer) {
  // An empty list gets here only with a loopback listener; ResolveMtconnect refuses it elsewhere.
  if (g->cfg.from.empty()) return true;
  for (const std::string& f : g->cfg.from)
    if (f == peer) return true;
  return false;
}

void Welcome() {
  for (;;) {
    std::string peer;
    const int s = NetAccept(g->listener, &peer);
    if (s < 0) return;
    size_t same = 0;
    for (const Agent& a : g->agents) same += a.peer == peer;
    if (!Allowed(peer)) {
      // Said once per run of tries from one address: A, A, B, A prints three lines.
      if (g->refused_said != peer)
        std::fprintf(stderr,
                     "r94panel: mtconnect: %s is not an agent of --mtconnect-from; refused\n",
                     peer.c_str());
      g->refused_said = peer;
      NetClose(s);
      continue;
    }
    // A fifth agent from one address is refused even while there is room among the eight.
    if (g->agents.size() >= kAgents || same >= kAgentsPerAddress) {
      if (!g->full_said)
        std::fprintf(stderr, "r94panel: mtconnect: %zu agents already (%zu from %s); refused\n",
                     g->agents.size(), same, peer.c_str());
      g->full_said = true;
      NetClose(s);
      continue;
    }
    // A newcomer gets g->items, the same set Follow compares the next view with, so no change is
    // lost in between.
    Agent a;
    a.sock = s;
    a.peer = peer;
    std::fprintf(stderr, "r94panel: mtconnect: agent %s connected\n", peer.c_str());
    // Everything at once, whatever it knew before.
    Queue(a, ShdrLines(g->items, nullptr, IsoTime(UnixTimeMs())));
    g->agents.push_back(std::move(a));
  }
}

//-----------------------------------------------------------------------------
// [SECTION] The thread
//-----------------------------------------------------------------------------

// A new view from the board: its changes to every agent.
void Follow() {
  BoardCopy b;
  ReadBoard(*g->board, &b);
  // The thread also wakes for sockets and for the stop; the number tells whether the view is a new
  // one.
  if (b.view_seq == g->view_seq) return;
  g->view_seq = b.view_seq;
  std::vector<ShdrItem> now = ShdrItems(b.view);
  // Compared with the old items, so this has to come before they are replaced.
  const std::string lines = ShdrLines(now, &g->items, IsoTime(UnixTimeMs()));
  g->items = std::move(now);
  if (lines.empty()) return;
  for (Agent& a : g->agents)
    if (a.sock >= 0) Queue(a, lines);
}

void Run() {
  std::vector<NetWatch> watch;
  while (!g->stop.load()) {
    // Comes before the watch list is built, so that an agent with newly queued lines is watched
    // for writing at once.
    Follow();
    // Slot 0 is the listener and agent i has slot i + 1. This holds only while `agents` is
    // unchanged, so removing and welcoming wait until the slots have been read.
    watch.assign(1, NetWatch{g->listener});
    for (const Agent& a : g->agents) watch.push_back({a.sock, !a.out.empty()});
    NetWaitAll(g->wake, watch.data(), watch.size(), -1);
    for (size_t i = 0; i < g->agents.size(); ++i) {
      Agent& a = g->agents[i];
      if (a.sock >= 0 && watch[i + 1].readable) Take(a);
      if (a.sock >= 0 && !a.out.empty()) Flush(a);
    }
    // Goes backwards so that an erase moves only agents already looked at.
    for (size_t i = g->agents.size(); i-- > 0;) {
      if (g->agents[i].sock >= 0) continue;
      std::fprintf(stderr, "r94panel: mtconnect: agent %s gone\n", g->agents[i].peer.c_str());
      g->agents.erase(g->agents.begin() + static_cast<std::ptrdiff_t>(i));
      g->full_said = false;
    }
    if (watch[0].readable) Welcome();
    // Sends the first full set to agents just welcomed without waiting for another round.
    for (Agent& a : g->agents)
      if (!a.out.empty()) Flush(a);
  }
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Start and stop
//-----------------------------------------------------------------------------

bool MtconnectStart(const MtconnectConfig& config, Board* board) {
  g = new Adapter;
  g->cfg = config;
  g->board = board;
  const ListenTarget& t = config.at;
  g->shown = t.ipv6 ? "[" + t.addr + "]" : t.addr;
  std::string why;
  uint16_t port = t.port;
  g->wake = NetWakeOpen();
  // Without a wake-up descriptor no listening is tried and `why` stays empty, which selects the
  // other message below. `port` receives the port really taken, which matters when 0 was asked
  // for.
  g->listener = g->wake < 0 ? -1 : NetListen(t.addr, t.ipv6, t.port, &port, &why);
  if (g->listener < 0) {
    std::fprintf(stderr, "r94panel: mtconnect: cannot listen on %s:%u: %s\n", g->shown.c_str(),
                 t.port, why.empty() ? "no wake-up descriptor" : why.c_str());
    // Also clears up a half-made start: the thread is not joinable yet, so there is nothing to
    // wait for.
    MtconnectStop();
    return false;
  }
  std::fprintf(stderr, "r94panel: mtconnect: the adapter is on %s:%u\n", g->shown.c_str(), port);
  // Started last, because Run uses the descriptors, the board and the settings from its first
  // round.
  g->thread = std::thread(Run);
  return true;
}

void MtconnectWake() {
  if (g && g->wake >= 0) NetWake(g->wake);
}

void MtconnectStop() {
  if (!g) return;
  // Set before the wake-up: the other way round the thread could wake, still read false and go
  // back to sleep, and the join would hang.
  g->stop.store(true);
  MtconnectWake();
  // The join comes before the closing and the delete, as Run uses all of these until it returns.
  if (g->thread.joinable()) g->thread.join();
  for (Agent& a : g->agents) NetClose(a.sock);
  NetClose(g->listener);
  NetWakeClose(g->wake);
  delete g;
  g = nullptr;
}
