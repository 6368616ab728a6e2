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
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/port_lock_posix.h"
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

int Refuse(SerialError* error, SerialFault fault, int err, const std::string& detail = "") {
  *error = SerialError{fault, err, detail};
  return -1;
}

// The lock files made for each open port, removed as it closes. The link
// thread and the simulator open and close ports on threads of their own.
std::mutex locksLock;
std::map<int, std::vector<std::string>> locksOf;

// The device a path leads to, or "" when it cannot be told.
std::string DeviceOf(const char* path) {
  char real[PATH_MAX];
  return ::realpath(path, real) ? std::string(real) : std::string();
}

}  // namespace

bool SerialNotATerminal(const char* path, std::string* what) {
  struct stat st {};
  if (::stat(path, &st) != 0) return false;
  if (S_ISCHR(st.st_mode)) {
    // The kernel's class of the device: "tty" for every serial port and
    // terminal. A pseudo-terminal slave has no entry; neither has anything
    // without sysfs: those are left to the open.
    char link[64];
    std::snprintf(link, sizeof link, "/sys/dev/char/%u:%u/subsystem", major(st.st_rdev),
                  minor(st.st_rdev));
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = 0;
    const char* cls = std::strrchr(target, '/');
    if (std::strcmp(cls ? cls + 1 : target, "tty") == 0) return false;
    what->clear();
    return true;
  }
  *what = S_ISDIR(st.st_mode)    ? "a directory"
          : S_ISREG(st.st_mode)  ? "a regular file"
          : S_ISFIFO(st.st_mode) ? "a FIFO"
          : S_ISSOCK(st.st_mode) ? "a socket"
          : S_ISBLK(st.st_mode)  ? "a block device"
                                 : "no device";
  return true;
}

int SerialOpenTty(const char* path, SerialError* error) {
  // Known before it is opened: a FIFO would wait for a writer, a file we
  // may not write would ask for the dialout group.
  std::string what;
  if (SerialNotATerminal(path, &what)) return Refuse(error, SerialFault::NotTty, ENOTTY, what);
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
  // minicom and its kin claim a port by a lock file alone.
  const PortLockNames names = PortLockNamesOf(path, DeviceOf(path));
  const std::vector<std::string> dirs = PortLockDirs();
  std::vector<std::string> made;
  std::string held;
  if (PortLockHeld(dirs, names.check, &held) ||
      (!dirs.empty() && !PortLockTake(dirs[0], names.take, &made, &held))) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return Refuse(error, SerialFault::InUse, EBUSY, held);
  }
  bool exclusive = false;
  auto fail = [&](SerialFault fault, int err) {
    if (exclusive) ::ioctl(fd, TIOCNXCL);
    PortLockRelease(made);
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
  if (!made.empty()) {
    std::lock_guard<std::mutex> hold(locksLock);
    locksOf[fd] = made;
  }
  return fd;
}

std::string SerialFaultText(const SerialError& e) {
  switch (e.fault) {
    case SerialFault::Open:
      switch (e.err) {
        case ENOENT:
        case ENODEV:
        case ENXIO: return "not found";
        case EACCES:
        case EPERM:
          return "permission denied (the user needs access to it, e.g. the dialout group)";
        default: return std::strerror(e.err);
      }
    case SerialFault::NotTty:
      return e.detail.empty() ? "not a tty (a serial device is needed)"
                              : "not a tty but " + e.detail + " (a serial device is needed)";
    case SerialFault::InUse:
      return e.detail.empty() ? "in use by another program"
                              : "in use by another program (its lock file " + e.detail + ")";
    case SerialFault::Lock: return std::strerror(e.err);
    case SerialFault::Exclusive: return std::string("exclusive mode: ") + std::strerror(e.err);
    case SerialFault::ModemLines: return std::string("modem lines: ") + std::strerror(e.err);
    case SerialFault::LineSettings: return std::string("line settings: ") + std::strerror(e.err);
  }
  return std::strerror(e.err);
}

int SerialOpen(const char* path, std::string* reason, SerialFault* fault) {
  SerialError e;
  const int fd = SerialOpenTty(path, &e);
  if (fd >= 0) return fd;
  *reason = SerialFaultText(e);
  if (fault) *fault = e.fault;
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
  std::vector<std::string> made;
  {
    std::lock_guard<std::mutex> hold(locksLock);
    const auto it = locksOf.find(fd);
    if (it != locksOf.end()) {
      made.swap(it->second);
      locksOf.erase(it);
    }
  }
  PortLockRelease(made);
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

bool SerialPathNoTerminal(const std::string& path, std::string* why) {
  SerialError e{SerialFault::NotTty, ENOTTY, ""};
  if (!SerialNotATerminal(path.c_str(), &e.detail)) return false;
  *why = SerialFaultText(e);
  return true;
}

std::string SerialPortName(int port) { return port == 2 ? "/dev/ttyS1" : "/dev/ttyS0"; }

const char kSerialDeviceHelp[] = "use this tty (a USB adapter, /dev/serial/by-id/...)";
const char kSerialPortOptionHelp[] =
    "serial port 1 (/dev/ttyS0) or 2 (/dev/ttyS1), as the argument";
const char kSerialPortArgumentHelp[] = "serial port 1 (ttyS0, the default) or 2 (ttyS1)";
const char kListPortsHelp[] = "list the serial devices, by-id names first";
