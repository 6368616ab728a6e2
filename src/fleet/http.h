// The read-only view in a browser (libmicrohttpd, polled by one thread of
// our own for every connection):
//   /            a page with the live display, the state and the last events
//   /screen.png  the captured area as F5 takes it (ETag: 304 while unchanged)
//   /state.json  the state document of <prefix>/state
//   /metrics     the counters and the state for Prometheus (fleet/metrics.h)
//   /journal     the alarm journal from its files, paged (fleet/journal_view.h)
//   /link        the link's counters and last frames (fleet/link_view.h)
// GET and HEAD only (405 otherwise), 404 for every other path, 401 without
// the token when one is configured, 403 for a request to a loopback-only
// server under a foreign host name (a web page's DNS rebinding), 400 for a
// malformed request, 414 for a target over 2 KiB or with more than 16
// arguments, 431 for more headers than 16 KiB of request hold. No cookie
// is set, nothing is written. At most 128 connections (16 from one
// address): a newcomer beyond either limit closes the connection that has
// waited longest for its request, if that one has waited a second, or is
// closed itself. Each request has 10 s from its
// connection's start (or the answer before it) to its answer, however
// slowly its bytes come.
#pragma once
#include <cstdint>
#include <string>

#include "fleet/board.h"
#include "fleet/http_options.h"

// Starts serving; false (with a line on stderr) when the address cannot be
// bound. On success prints the address served, with the port taken.
bool HttpStart(const HttpConfig& config, Board* board);
void HttpStop();

// The host names a loopback-only view answers to: 127.0.0.1, localhost and
// [::1], with or without a port. Other names would come through a foreign
// name that points at this machine.
bool LoopbackHost(const char* host);
