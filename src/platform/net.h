// What network publishing (src/fleet) needs of the system, so that it touches
// no descriptor, clock or host name itself: the clocks, the host name, and a
// wait on one socket that another thread can cut short.
// Plain header: no system types.
#pragma once
#include <cstdint>
#include <string>

// Milliseconds: of a monotonic clock, and of the wall clock since 1970 UTC.
int64_t MonotonicMs();
int64_t UnixTimeMs();
// This machine's host name; empty when it has none.
std::string HostName();
// The text of an error code a socket call left in errno (on Windows the
// libraries put WinSock's codes there).
std::string NetErrorText(int code);

// A wake-up that one thread waits for and any other gives without blocking:
// a descriptor, -1 when it cannot be made.
int NetWakeOpen();
void NetWake(int wake);  // any thread, never blocks; a wake-up is never lost
void NetWakeClose(int wake);

struct NetReady {
  bool readable = false;  // also a hang-up or an error: the read says which
  bool writable = false;
  bool woken = false;
};
// Waits until `sock` (when >= 0) can be read, or written when `want_write`,
// or `wake` was given, at most `timeout_ms` (negative: no limit). Takes the
// wake-up.
NetReady NetWait(int wake, int sock, bool want_write, int timeout_ms);

// Ends both directions of a connected socket without closing its
// descriptor: whoever serves it sees the end at its next read and closes
// it in its own time.
void NetShutdown(int sock);
