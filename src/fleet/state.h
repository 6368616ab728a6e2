// The JSON documents of network publishing, built from a MachineView:
// the state (retained on <prefix>/state, and /state.json) and the event of
// one change of the message line (<prefix>/events). docs/fleet.md shows
// both with every field.
#pragma once
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fleet/view.h"

// One change of the message line, stamped on the main loop when the pass
// saw it.
struct LineEvent {
  MsgLine now;
  MsgLine was;
  uint8_t mode = 0;     // DATA3.REZIM at the change
  int64_t unix_ms = 0;  // wall-clock time, milliseconds since 1970 UTC
};

// The text the message line shows for a message code (DATA3.ERROD), as
// UTF-8 on one line; a code without an entry shows the code itself, as on
// the display ("ERROR 57", "WARNING 130").
std::string CodeText(uint8_t code);

// "2024-05-07T09:13:02.250Z"
std::string IsoTime(int64_t unix_ms);

// {"kind": "error", "code": 50, "text": "..."}: kind none, warning, error,
// attention or link; code only for an error or a warning.
nlohmann::json LineJson(MsgLine line);

// The event: its time, what happened ("raised", "cleared", "link lost",
// "link back"), the mode, the line now and the line before.
nlohmann::json EventJson(const LineEvent& e);

// The state without its "time": two states are the same when these match.
// `events` (oldest first, `n` of them) are the last changes of the line.
nlohmann::json StateJson(const MachineView& v, const LineEvent* events, size_t n);
// The same with its time, as published.
std::string StateDocument(const MachineView& v, const LineEvent* events, size_t n, int64_t unix_ms);
