#include <linux/major.h>

#include <cerrno>

#include "platform/serial_line.h"

namespace {

// The bits of each flag word the link's line decides; a driver's own bits
// (HUPCL, the line discipline's extras) are left as they are.
constexpr tcflag_t kInputBits =
    IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF;
constexpr tcflag_t kOutputBits = OPOST;
constexpr tcflag_t kControlBits =
    CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS | CREAD | CLOCAL;
constexpr tcflag_t kLocalBits = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

}  // namespace

TtyKind TtyKindOfMajor(unsigned major) {
  const bool unix98 =
      major >= UNIX98_PTY_SLAVE_MAJOR && major < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
  return unix98 || major == PTY_SLAVE_MAJOR ? TtyKind::Pty : TtyKind::Port;
}

void SetLinkLine(termios* t) {
  ::cfmakeraw(t);
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  t->c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
  // With INPCK off the kernel hands a byte with a parity error over as it
  // came; the frame checksum is the only check.
  t->c_iflag &= ~static_cast<tcflag_t>(INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF);
  t->c_cc[VMIN] = 0;
  t->c_cc[VTIME] = 0;
  ::cfsetispeed(t, B115200);
  ::cfsetospeed(t, B115200);
}

bool LineTaken(TtyKind kind, int set_err, const termios& want, const termios& got) {
  if (set_err != 0 && set_err != EINVAL) return false;
  const tcflag_t control = kind == TtyKind::Pty ? kControlBits & ~PARENB : kControlBits;
  return (got.c_iflag & kInputBits) == (want.c_iflag & kInputBits) &&
         (got.c_oflag & kOutputBits) == (want.c_oflag & kOutputBits) &&
         (got.c_cflag & control) == (want.c_cflag & control) &&
         (got.c_lflag & kLocalBits) == (want.c_lflag & kLocalBits) &&
         got.c_cc[VMIN] == want.c_cc[VMIN] && got.c_cc[VTIME] == want.c_cc[VTIME] &&
         ::cfgetispeed(&got) == ::cfgetispeed(&want) && ::cfgetospeed(&got) == ::cfgetospeed(&want);
}

bool NoModemLines(int err) { return err == ENOTTY || err == EINVAL; }
