// The MTConnect adapter: SHDR on a TCP port that MTConnect agents connect
// to, on a thread of its own. Each agent that connects gets every data
// item at once, then each change as the main loop hands it over; "* PING"
// is answered with "* PONG <ms>", and everything else an agent sends is
// read and dropped. At most kAgents at once (kAgentsPerAddress from one
// address); an agent that takes nothing for so long that kQueueLimit bytes
// wait for it is dropped (it reconnects and starts over with everything).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/board.h"
#include "fleet/options.h"

constexpr size_t kAgents = 8, kAgentsPerAddress = 4;
constexpr size_t kQueueLimit = 64 * 1024;
constexpr int kHeartbeatMs = 10000;  // told to the agent in PONG: it pings this often

struct MtconnectConfig {
  ListenTarget at;
  std::vector<std::string> from;  // the agents' addresses, as the listener shows them; empty: any
};

// Checks --mtconnect and --mtconnect-from; `on` says whether --mtconnect is
// set. Off 127.0.0.1 and ::1 the agents that may connect must be named
// (SHDR has no login). False with the reason in `error`.
bool ResolveMtconnect(const FleetOptions& o, const FleetContext& ctx, MtconnectConfig* out,
                      bool* on, std::string* error);

// An agent's line to the adapter: the answer to it, or "" (all but PING).
std::string AnswerTo(std::string_view line);

// Listens and starts the thread; false (with a line on stderr) when the
// address cannot be bound. On success prints the address, with the port.
bool MtconnectStart(const MtconnectConfig& config, Board* board);
void MtconnectWake();  // any thread, never blocks: the board has something new
void MtconnectStop();
