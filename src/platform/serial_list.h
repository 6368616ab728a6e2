// The serial devices of this machine, for --list-ports: the stable names
// udev makes under /dev/serial/by-id first, each with the device it points
// to, then every tty that sits on real hardware (a 8250 port only when a
// UART answered there). Plain header, no system types.
#pragma once
#include <string>
#include <vector>

struct SerialName {
  std::string path;    // what to give --device
  std::string target;  // for a by-id name, the device it points to; else empty
};

// `dev` and `sys` are the folders of the device nodes and of the kernel's
// tty classes (/dev and /sys/class/tty on a running system).
std::vector<SerialName> ListSerialDevices(const std::string& dev = "/dev",
                                          const std::string& sys = "/sys/class/tty");
