// The simulator's end of the link: a pseudo-terminal it creates (the
// terminal opens the slave) or a real tty at 115200 8E1 raw; the wait for
// bytes with a time-out; SIGINT/SIGTERM as a stop request; a monotonic clock.
// The controller side never dies with the terminal: a hung-up pty master is
// kept and watched until a terminal opens the slave again, a vanished tty is
// reopened about once a second. A scenario may pull the cable itself
// (SimPortUnplug, SimPortPlug); a pty can keep a symbolic link pointing at
// its current slave so the terminal finds the new one under the old name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct SimPort;

// What a wait on the simulator's line brought; the serve loop (sim/serve.h)
// takes the same events from any line it is given.
enum class SimIoEvent : uint8_t {
  Bytes,         // *n bytes from the terminal are in buf
  Idle,          // time-out, or interrupted
  Connected,     // the terminal side appeared (again)
  Disconnected,  // the terminal side is gone; writes are dropped until Connected
  Stop,          // end the loop
};

// A new raw pty; *slave gets the path the terminal opens. Null on failure
// (always on Windows, which has none).
SimPort* SimPortOpenPty(std::string* slave, std::string* error);
// A line for a terminal in this same process (the demo): a pty, or on
// Windows an in-process byte pipe. *name gets the device name the terminal's
// InitCOM opens. Null on failure.
SimPort* SimPortOpenLocal(std::string* name, std::string* error);
// A real tty (on Windows a COM port), opened exclusively. Null on failure.
SimPort* SimPortOpenDevice(const std::string& path, std::string* error);
void SimPortClose(SimPort* p);

// Pty only: makes `link` a symbolic link to the slave (replacing an old
// link, never anything else), kept pointing at the current slave and removed
// on unplug and on close. False with the reason in *error.
bool SimPortSetLink(SimPort* p, const std::string& link, std::string* error);

// The cable pulled: a pty's master closes, so the terminal's device hangs up
// and the slave's name (and the link) goes; a tty is closed. Until the plug,
// waits only sleep.
void SimPortUnplug(SimPort* p);
// The cable put back: a new pty (*slave gets its path, the link points at
// it), or the tty opened again (*slave left empty; retried about once a
// second if it fails). False, with the reason, when no new pty could be made.
bool SimPortPlug(SimPort* p, std::string* slave, std::string* error);

// Any thread: a waiting SimPortWait (or the next one) returns Idle at once.
void SimPortWake(SimPort* p);

// Waits at most timeout_ms. Bytes: *n bytes in buf. Stop once SIGINT or
// SIGTERM arrived (after SimPortCatchStopSignals).
SimIoEvent SimPortWait(SimPort* p, uint32_t timeout_ms, uint8_t* buf, size_t cap, size_t* n);
// Writes what the line takes within a few milliseconds; drops the rest.
void SimPortWrite(SimPort* p, const uint8_t* data, size_t n);

// From now on SIGINT and SIGTERM are only delivered inside SimPortWait.
void SimPortCatchStopSignals();
bool SimPortStopRequested();

uint64_t SimPortNowMs();
