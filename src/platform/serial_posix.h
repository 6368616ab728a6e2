// The serial device on POSIX systems: opening a tty for the controller link
// (exclusive, raw, 8 data bits, even parity, 115200 baud, no handshake lines)
// and closing it. The terminal's link thread and the simulator's --device
// share it. Private to the POSIX platform files; no system types.
#pragma once
#include <cstdint>
#include <string>

// Why a tty was not taken. Nothing of the device is changed before the lock
// is ours, so InUse (and Open, NotTty, Lock) leave it as it was.
enum class SerialFault : uint8_t {
  Open,          // open() failed (err)
  NotTty,        // not a character device that is a terminal
  InUse,         // another program holds it (its lock, or its exclusive use)
  Lock,          // flock failed otherwise (err)
  Exclusive,     // TIOCEXCL failed (err)
  ModemLines,    // DTR and RTS could not be dropped (err)
  LineSettings,  // the line does not take 115200 8E1 raw (err)
};

struct SerialError {
  SerialFault fault = SerialFault::Open;
  int err = 0;  // the errno behind it
};

// Opens and sets up the tty at `path`: the lock first, then exclusive use,
// the modem lines, the line settings, a flush. Returns the descriptor
// (non-blocking), or -1 with the reason in *error.
int SerialOpenTty(const char* path, SerialError* error);

// SerialOpenTty with a short reason for the operator in `reason` ("not
// found", "in use by another program", "not a tty", ...).
int SerialOpen(const char* path, std::string* reason);

// Releases the exclusive claim and closes. With `drain` the output already
// queued gets a brief chance to leave first; without it (a device that went
// away) the output is discarded so close() cannot wait on it.
void SerialClose(int fd, bool drain);
