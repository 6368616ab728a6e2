// The controller link's line settings and the rules for what a device may
// fail to take of them. Pure: no descriptor is touched here, so the rules
// are tested on their own; serial_posix.cpp applies them to a real device.
#pragma once
#include <termios.h>

#include <cstdint>

// A pseudo-terminal has no wire: it keeps neither parity nor modem lines.
// Any other tty is taken for a real port, where every setting counts.
enum class TtyKind : uint8_t { Port, Pty };

// The kind of the tty with this device major number (Linux: pseudo-terminal
// slaves have majors 136..143, the old BSD-style ones major 3).
TtyKind TtyKindOfMajor(unsigned major);

// The link's line on top of `t` (from tcgetattr): raw bytes both ways,
// 8 data bits, even parity, 1 stop bit, no flow control of any kind, reads
// that never wait, 115200 baud.
void SetLinkLine(termios* t);

// Whether the device runs the link's line after tcsetattr(want) ended with
// `set_err` (0 on success) and tcgetattr gave `got`. A pty may answer EINVAL
// and drop PARENB (the C library reports the dropped bit as EINVAL when
// nothing else changed); everything else must be exactly as asked, and any
// other failure is one.
bool LineTaken(TtyKind kind, int set_err, const termios& want, const termios& got);

// Whether a failed TIOCMBIC (`err`) only says the device has no modem lines
// to drop: a pty, or a driver without them, answers ENOTTY (usb-serial
// EINVAL). A link that uses no handshake lines runs all the same.
bool NoModemLines(int err);
