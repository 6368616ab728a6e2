// The serial device on Windows: opening a COM port for the controller link
// (exclusive, overlapped, 8 data bits, even parity, 115200 baud, no handshake
// lines) and closing it. The terminal's link thread and the simulator's
// --device share it. Private to the Windows platform files.
#pragma once
#include <windows.h>

#include <string>

// The name CreateFile needs: COM1 to COM9 work plain, COM10 and above only
// in the device namespace, so a bare name gets the \\.\ prefix; a name that
// is already a path stays as it is.
std::wstring SerialDeviceName(const std::string& name);

// The operator's words for a failed CreateFile of a port (GetLastError).
std::string SerialOpenReason(DWORD err);

// An open port: the overlapped handle, and the claim on its name that keeps
// every other r94 program off it. Windows itself refuses a second open of a
// COM port, but not every port driver does (wine's mapping onto a tty lets
// any number in), so the claim is a named mutex beside the handle.
struct SerialPort {
  HANDLE io = INVALID_HANDLE_VALUE;
  HANDLE claim = nullptr;
  bool open() const { return io != INVALID_HANDLE_VALUE; }
};

// Opens and sets up the port: exclusive use, the line, DTR and RTS low, reads
// that return after a short pause in the bytes, both buffers emptied. A port
// that is not open() comes with the reason.
SerialPort SerialOpen(const std::string& name, std::string* reason);

// With `drain` the output already queued gets a brief chance to leave first;
// without it (a port that went away) it is discarded. Leaves *port closed.
void SerialClose(SerialPort* port, bool drain);

// The link's reads: at most this many bytes each (about 6 ms of a line that
// never pauses), so a busy line ends a read every few milliseconds as a
// quiet gap of kReadGapMs does; each frame reaches the receiver within a few
// milliseconds of its end, whatever the line does.
constexpr DWORD kLinkReadBytes = 64;
constexpr DWORD kReadGapMs = 2;

// The port's read time-outs for those reads. A read never ends with no
// bytes: one that does is a driver that does not wait, or a port that is
// gone (PortAnswers tells).
COMMTIMEOUTS LinkReadTimeouts();

// What of the line settings `want` the port did not keep, as the operator's
// words ("parity", "speed, parity"); empty when it kept all.
std::string LineMismatch(const DCB& want, const DCB& got);

// Whether the port still answers (ClearCommError); the reason when not.
bool PortAnswers(HANDLE h, std::string* why);

// The system's message for a Win32 error code, one line.
std::string ErrorText(DWORD err);
