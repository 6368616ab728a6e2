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

// ---- Plain TCP: a listener and the connections it takes ------------------
// All descriptors are non-blocking and closed on exec; a peer that went
// away never raises a signal.

// Listens on the numeric `addr` (IPv4, or IPv6 without brackets when
// `ipv6`) and `port` (0: any free one; `bound_port` gets the one taken).
// -1 with the reason in `error`.
int NetListen(const std::string& addr, bool ipv6, uint16_t port, uint16_t* bound_port,
              std::string* error);
// A connection waiting on `listener`, or -1 when none is. `peer` gets its
// address as text ("127.0.0.1", "::1").
int NetAccept(int listener, std::string* peer);
// >0 bytes read, 0 the peer closed, kNetAgain nothing there now, kNetError
// the connection failed.
constexpr long kNetAgain = -1, kNetError = -2;
long NetRecv(int sock, char* buf, size_t n);
// >=0 bytes taken (maybe fewer than `n`, 0 when the socket is full),
// kNetError the connection failed.
long NetSend(int sock, const char* buf, size_t n);
void NetClose(int sock);

struct NetWatch {
  int sock = -1;
  bool want_write = false;
  bool readable = false;  // also a hang-up or an error: the read says which
  bool writable = false;
};
// Waits until one of `watch` can be read (or written, where it wants to),
// or `wake` was given, at most `timeout_ms` (negative: no limit); sets
// each one's readable and writable. True when woken; takes the wake-up.
bool NetWaitAll(int wake, NetWatch* watch, size_t n, int timeout_ms);
