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
  int err = 0;         // the errno behind it
  std::string detail;  // NotTty: what it is instead ("a directory"); InUse: the lock file, if any
};

// Whether `path` is, before anything opens it, known to be no terminal:
// a directory, a regular file, a FIFO, a socket, a block device, or a
// character device of another kind than tty (/dev/null). *what says which
// ("a directory"; empty for a character device). False when it is missing,
// cannot be looked at, or may be a terminal.
bool SerialNotATerminal(const char* path, std::string* what);

// Opens and sets up the tty at `path`: the lock first (flock, then the lock
// files of the classic serial programs: one that another living program
// holds makes it InUse, and while /run/lock can be written the port's lock
// files are made for this process), then exclusive use, the modem lines,
// the line settings, a flush. Returns the descriptor (non-blocking), or -1
// with the reason in *error.
int SerialOpenTty(const char* path, SerialError* error);

// The operator's words for why a port was not taken ("not found", "in use
// by another program", "not a tty (a serial device is needed)", ...).
std::string SerialFaultText(const SerialError& e);

// SerialOpenTty with SerialFaultText in `reason`, and the fault in *fault
// when asked.
int SerialOpen(const char* path, std::string* reason, SerialFault* fault = nullptr);

// Releases the exclusive claim and the lock files and closes. With `drain`
// the output already queued gets a brief chance to leave first; without it
// (a device that went away) the output is discarded so close() cannot wait
// on it.
void SerialClose(int fd, bool drain);
