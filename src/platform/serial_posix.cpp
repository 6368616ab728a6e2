#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/serial.h"

namespace {

// How long an orderly close lets queued output leave before discarding it.
constexpr int kDrainWaitMs = 100;

// A pseudo-terminal, or a driver without modem lines, answers the modem-line
// calls with ENOTTY (some drivers EINVAL); the link needs no lines anyway.
bool Unsupported(int err) { return err == ENOTTY || err == EINVAL; }

std::string OpenFailure(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO: return "not found";
    case EBUSY: return "in use by another program";
    case EACCES: return "permission denied (the user needs access to it, e.g. the dialout group)";
    default: return std::strerror(err);
  }
}

// 8 data bits, even parity, 1 stop bit, no flow control of any kind, raw
// bytes both ways, reads that never wait, 115200 baud.
bool SetLine(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  t.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
  // With INPCK off the kernel hands a byte with a parity error over as it
  // came; the frame checksum is the only check.
  t.c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (::cfsetispeed(&t, B115200) != 0 || ::cfsetospeed(&t, B115200) != 0) return false;
  if (::tcsetattr(fd, TCSANOW, &t) == 0) return true;
  // glibc reads the settings back and calls it EINVAL when the parity bit
  // did not stay, which a pseudo-terminal (no parity) clears; it does so
  // once the line already has the rest, as after an earlier run on the same
  // pty. The rest was taken.
  termios now{};
  return errno == EINVAL && ::tcgetattr(fd, &now) == 0 && (now.c_cflag & CSIZE) == CS8 &&
         (now.c_cflag & CREAD) != 0 && (now.c_lflag & ICANON) == 0 &&
         ::cfgetospeed(&now) == B115200;
}

void SleepMs(int ms) {
  timespec ts{0, ms * 1000000L};
  ::nanosleep(&ts, nullptr);
}

}  // namespace

int SerialOpen(const char* path, std::string* reason) {
  int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *reason = OpenFailure(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !::isatty(fd)) {
    ::close(fd);
    *reason = "not a tty (a serial device is needed)";
    return -1;
  }
  // Claim the port before touching its lines or its settings, so a port that
  // another program holds is left exactly as that program set it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    *reason =
        (err == EWOULDBLOCK || err == EBUSY) ? "in use by another program" : std::strerror(err);
    return -1;
  }
  auto fail = [&](const char* what) {
    int err = errno;
    ::ioctl(fd, TIOCNXCL);  // the claim would outlive us while others hold the tty
    ::flock(fd, LOCK_UN);
    ::close(fd);
    *reason = std::string(what) + ": " + std::strerror(err);
    return -1;
  };
  if (::ioctl(fd, TIOCEXCL) != 0 && !Unsupported(errno)) return fail("exclusive mode");
  // Opening raises DTR and RTS; the controller's cable uses no handshake lines.
  int lines = TIOCM_DTR | TIOCM_RTS;
  if (::ioctl(fd, TIOCMBIC, &lines) != 0 && !Unsupported(errno)) return fail("modem lines");
  if (!SetLine(fd)) return fail("line settings");
  ::tcflush(fd, TCIOFLUSH);
  return fd;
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
