// The controller link's device side: InitCOM opens the serial device and
// starts the link thread, which feeds every received byte to the receiver,
// runs the tick steps 18.2 times a second, takes the quit signals, and keeps
// reopening the device while it is missing or after it went away. It also
// installs the hook through which the transmitter's messages reach the
// device. CloseCOM stops all of it and closes the device.
// Plain header: no system types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Main thread, once, after BlockQuitSignals. 0 when the link thread runs
// (whether or not the device could be opened yet: it keeps trying while it
// is missing, not permitted or in use, also when it turns up later as no
// terminal), 1 when the thread's own resources could not be made, 2 when
// the device is there but is no terminal (a line on stderr says each).
int InitCOM(const char* device_path);
void CloseCOM();

// Any thread: why the device is not open now, in the operator's words
// ("not found", "permission denied (...)", "in use by another program",
// "link lost (...)"); empty while it is open and before InitCOM.
std::string LinkDeviceProblem();

// Everything the link thread and the sending hook see, handed on as it
// happens (a recording listens here). Each call comes from the thread that
// saw it, outside LinkLock, with the monotonic time in microseconds; the
// thread's events (opened, lost, received, ticked) come in the order the
// receiver saw them. Calls must be quick and never block.
struct LinkTap {
  void (*opened)(int64_t t_us) = nullptr;                                    // after ComConnected
  void (*lost)(const char* why, int64_t t_us) = nullptr;                     // the device went away
  void (*received)(const uint8_t* bytes, size_t n, int64_t t_us) = nullptr;  // after ComBytes
  void (*ticked)(uint64_t n, int64_t t_us) = nullptr;                        // after n Timer steps
  void (*sent)(const uint8_t* bytes, size_t n, int64_t t_us) = nullptr;      // main thread
};
// Before InitCOM; an empty tap hears nothing.
void SetLinkTap(const LinkTap& tap);
