// The seam every publisher plugs into. A publisher brings its own option
// rows and checks, and runs on threads of its own from the board the main
// loop fills (fleet/board.h); fleet.cpp drives the table and knows none of
// them by name. Adding one is a file of its own and a line in
// publishers.cpp.
//
//   configure  before any thread: checks its settings and reads its files;
//              `on` says whether it was asked for at all
//   start      after the screens are set up (only when on): false, with a
//              line on stderr, when it cannot run; the terminal runs on
//   pass       after a pass that handed over a new view or new events: any
//              thread, never blocks
//   stop       at the end, in the reverse order of the starts
#pragma once
#include <span>
#include <string>

#include "fleet/board.h"
#include "fleet/options.h"

// What the terminal tells the publishers of itself before they start
// (FleetTerminal): its device's name and its alarm journal's file (empty
// when none is kept). Read-only once they run.
struct FleetTerminalInfo {
  std::string device, journal;
};
const FleetTerminalInfo& TerminalInfo();

struct Publisher {
  const char* name;
  std::span<const OptionSpec> rows;
  bool (*configure)(const FleetOptions& o, const FleetContext& ctx, bool* on, std::string* error);
  bool (*start)(Board* board);
  void (*pass)();
  void (*stop)();
  bool wants_picture = false;  // the captured area goes onto the board each pass
};

// The publishers built in, in the order they are configured and started.
std::span<const Publisher* const> FleetPublishers();
