#include "platform/serial_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/serial.h"
#include "platform/serial_line.h"

namespace {

// How long an orderly close lets queued output leave before discarding it.
constexpr int kDrainWaitMs = 100;

// 8 data bits, even parity, 1 stop bit, no flow control, raw, 115200: what
// the device keeps of it must be what the link needs (a pty drops parity).
bool SetLine(int fd, TtyKind kind, int* err) {
  termios want{};
  if (::tcgetattr(fd, &want) != 0) {
    *err = errno;
    return false;
  }
  SetLinkLine(&want);
  const int set_err = ::tcsetattr(fd, TCSANOW, &want) == 0 ? 0 : errno;
  termios got{};
  if (::tcgetattr(fd, &got) != 0) {
    *err = errno;
    return false;
  }
  if (LineTaken(kind, set_err, want, got)) return true;
  *err = set_err != 0 ? set_err : EINVAL;
  return false;
}

void SleepMs(int ms) {
  timespec ts{0, ms * 1000000L};
  ::nanosleep(&ts, nullptr);
}

int Refuse(SerialError* error, SerialFault fault, int err) {
  *error = SerialError{fault, err};
  return -1;
}

}  // namespace

int SerialOpenTty(const char* path, SerialError* error) {
  const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // EBUSY: another program holds the port exclusively (TIOCEXCL).
    const int err = errno;
    return Refuse(error, err == EBUSY ? SerialFault::InUse : SerialFault::Open, err);
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
    ::close(fd);
    return Refuse(error, SerialFault::NotTty, ENOTTY);
  }
  // Claim the port before touching its lines, its settings or its exclusive
  // flag, so a port that another program holds is left exactly as that
  // program set it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    return Refuse(error,
                  err == EWOULDBLOCK || err == EBUSY ? SerialFault::InUse : SerialFault::Lock, err);
  }
  bool exclusive = false;
  auto fail = [&](SerialFault fault, int err) {
    if (exclusive) ::ioctl(fd, TIOCNXCL);
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return Refuse(error, fault, err);
  };
  if (::ioctl(fd, TIOCEXCL) != 0) return fail(SerialFault::Exclusive, errno);
  exclusive = true;
  const TtyKind kind = TtyKindOfMajor(major(st.st_rdev));
  // Opening raises DTR and RTS; the controller's cable uses no handshake lines.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd, TIOCMBIC, &lines) != 0 && !NoModemLines(errno))
    return fail(SerialFault::ModemLines, errno);
  int err = 0;
  if (!SetLine(fd, kind, &err)) return fail(SerialFault::LineSettings, err);
  ::tcflush(fd, TCIOFLUSH);
  return fd;
}

int SerialOpen(const char* path, std::string* reason) {
  SerialError e;
  const int fd = SerialOpenTty(path, &e);
  if (fd >= 0) return fd;
  switch (e.fault) {
    case SerialFault::Open:
      switch (e.err) {
        case ENOENT:
        case ENODEV:
        case ENXIO: *reason = "not found"; break;
        case EACCES:
          *reason = "permission denied (the user needs access to it, e.g. the dialout group)";
          break;
        default: *reason = std::strerror(e.err); break;
      }
      break;
    case SerialFault::NotTty: *reason = "not a tty (a serial device is needed)"; break;
    case SerialFault::InUse: *reason = "in use by another program"; break;
    case SerialFault::Lock: *reason = std::strerror(e.err); break;
    case SerialFault::Exclusive:
      *reason = std::string("exclusive mode: ") + std::strerror(e.err);
      break;
    case SerialFault::ModemLines:
      *reason = std::string("modem lines: ") + std::strerror(e.err);
      break;
    case SerialFault::LineSettings:
      *reason = std::string("line settings: ") + std::strerror(e.err);
      break;
  }
  return -1;
}

void SerialClose(int fd, bool drain) {
  if (fd < 0) return;
  int queued = 0;
  if (drain) {
    for (int waited = 0; waited < kDrainWaitMs; waited += 5) {
      if (::ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) break;
      SleepMs(5);
    }
  }
  // Output the device could not take in time would make close() wait for
  // it, so it goes. Output it took stays: on a pseudo-terminal a flush would
  // take back what the other side has not read yet, the last key releases
  // among it.
  if (!drain || queued > 0) ::tcflush(fd, TCOFLUSH);
  ::tcflush(fd, TCIFLUSH);
  ::ioctl(fd, TIOCNXCL);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

std::string SerialPortName(int port) { return port == 2 ? "/dev/ttyS1" : "/dev/ttyS0"; }

const char kSerialDeviceHelp[] = "use this tty (a USB adapter, /dev/serial/by-id/...)";
const char kSerialPortOptionHelp[] =
    "serial port 1 (/dev/ttyS0) or 2 (/dev/ttyS1), as the argument";
const char kSerialPortArgumentHelp[] = "serial port 1 (/dev/ttyS0, the default) or 2 (ttyS1)";
const char kListPortsHelp[] = "list the serial devices, by-id names first";
