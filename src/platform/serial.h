// The serial device: opening a tty for the controller link (exclusive, raw,
// 8 data bits, even parity, 115200 baud, no handshake lines) and closing it.
// Used only by the link thread; plain header, no system types.
#pragma once
#include <string>

// Opens and sets up the tty at `path`. Returns the descriptor (non-blocking),
// or -1 with a short reason for the operator in `reason` ("not found",
// "in use by another program", "not a tty", ...).
int SerialOpen(const char* path, std::string* reason);

// Releases the exclusive claim and closes. With `drain` the output already
// queued gets a brief chance to leave first; without it (a device that went
// away) the output is discarded so close() cannot wait on it.
void SerialClose(int fd, bool drain);
