// The controller link's device side: InitCOM opens the serial device and
// starts the link thread, which feeds every received byte to the receiver,
// runs the tick steps 18.2 times a second, takes the quit signals, and keeps
// reopening the device while it is missing or after it went away. It also
// installs the hook through which the transmitter's messages reach the
// device. CloseCOM stops all of it and closes the device.
// Plain header: no system types.
#pragma once

// Main thread, once, after BlockQuitSignals. 0 when the link thread runs
// (whether or not the device could be opened yet: it keeps trying), 1 when
// the thread's own resources could not be made (reason on stderr).
int InitCOM(const char* device_path);
void CloseCOM();
