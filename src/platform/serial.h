// The serial ports as the system names them. Plain header.
#pragma once
#include <string>

// The device of the terminal's port 1 or 2: /dev/ttyS0 and /dev/ttyS1, or
// COM1 and COM2 on Windows.
std::string SerialPortName(int port);

// Whether the device at `path` is there but is certainly no terminal (a
// directory, a regular file, /dev/null), without opening it; *why gets the
// operator's words. False for a device that is missing, not permitted, or
// may be a serial port.
bool SerialPathNoTerminal(const std::string& path, std::string* why);

// The help's words for the ports and for --device, as this system names
// them.
extern const char kSerialDeviceHelp[];        // --device PATH
extern const char kSerialPortOptionHelp[];    // --port N
extern const char kSerialPortArgumentHelp[];  // the argument 1 or 2
extern const char kListPortsHelp[];           // --list-ports
