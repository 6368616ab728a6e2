// The demo's line on Windows, where there are no pseudo-terminals: a byte
// pipe inside the process between the simulated controller and the
// terminal's link thread, so the terminal's receiver and transmitter run as
// they do on a port. Each direction holds what a real line's buffers would;
// a write that finds its direction full drops the rest, as a port that
// cannot take the bytes in time does. Private to the Windows platform files.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct LinePipeEnd;

// The controller's end of a new pipe; *name gets the device name under
// which the terminal's InitCOM finds the other end. One pipe at a time.
LinePipeEnd* LinePipeCreate(std::string* name);
// The terminal's end, if `name` is that of the pipe; null otherwise.
LinePipeEnd* LinePipeOpen(const std::string& name);
// Closes one end; the other reads the end of the line from then on. The
// pipe goes with its second end.
void LinePipeClose(LinePipeEnd* end);

// Set while bytes wait for this end, or the other end has closed.
HANDLE LinePipeEvent(LinePipeEnd* end);
// Takes what is waiting (perhaps nothing). False once the other end closed.
bool LinePipeRead(LinePipeEnd* end, uint8_t* buf, size_t cap, size_t* n);
// Any thread; never waits. Returns how many bytes the pipe took.
size_t LinePipeWrite(LinePipeEnd* end, const uint8_t* data, size_t n);
