// The simulator's end of the link: a pseudo-terminal it creates (the
// terminal opens the slave) or a real tty at 115200 8E1 raw; the wait for
// bytes with a time-out; SIGINT/SIGTERM as a stop request; a monotonic clock.
// The controller side never dies with the terminal: a hung-up pty master is
// kept and watched until a terminal opens the slave again, a vanished tty is
// reopened about once a second.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SimPort;

enum class SimPortEvent : uint8_t { Bytes, Idle, Connected, Disconnected, Stop };

// A new raw pty; *slave gets the path the terminal opens. Null on failure.
SimPort* SimPortOpenPty(std::string* slave, std::string* error);
// A real tty, opened exclusively. Null on failure.
SimPort* SimPortOpenDevice(const std::string& path, std::string* error);
void SimPortClose(SimPort* p);

// Waits at most timeout_ms. Bytes: *n bytes in buf. Stop once SIGINT or
// SIGTERM arrived (after SimPortCatchStopSignals).
SimPortEvent SimPortWait(SimPort* p, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n);
// Writes what the line takes within a few milliseconds; drops the rest.
void SimPortWrite(SimPort* p, const uint8_t* data, size_t n);

// From now on SIGINT and SIGTERM are only delivered inside SimPortWait.
void SimPortCatchStopSignals();
bool SimPortStopRequested();

uint64_t SimPortNowMs();
