// The link's line settings and what a device may fail to take of them: a
// pseudo-terminal may drop parity (and the C library then reports EINVAL),
// a real port must take everything; no other failure is ever taken.
#include "platform/serial_line.h"

#include <gtest/gtest.h>
#include <termios.h>

#include <cerrno>

namespace {

// What a device made of the link's line, as tcgetattr shows it.
termios Line() {
  termios t{};
  // A terminal as the kernel first gives it: cooked, echoing, 9600.
  t.c_iflag = ICRNL | IXON | IXOFF | INPCK;
  t.c_oflag = OPOST | ONLCR;
  // CS7, CSTOPB and PARODD are wrong for the link, and PARENB and CLOCAL are missing, so the
  // checks on Line() pass only if SetLinkLine both clears and sets bits. HUPCL is there to show
  // that a bit outside the link's settings survives.
  t.c_cflag = CS7 | CREAD | HUPCL | CSTOPB | PARODD;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  // Starts at 1 so that the expected 0 has to be written; VTIME is already 0 from the zeroed
  // struct.
  t.c_cc[VMIN] = 1;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  SetLinkLine(&t);
  return t;
}

TEST(SerialLine, IsRawEightEvenOneAt115200) {
  const termios t = Line();
  // Masked bits not named in the expected value must be off. PARENB without PARODD means even
  // parity.
  EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR | CREAD | CLOCAL),
            tcflag_t{CS8 | PARENB | CREAD | CLOCAL});
  EXPECT_EQ(t.c_iflag & (INPCK | IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR),
            0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHONL | ISIG | IEXTEN), 0u);
  // With VMIN and VTIME both 0 a raw read returns at once, with zero bytes if none are waiting.
  EXPECT_EQ(t.c_cc[VMIN], 0);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(cfgetispeed(&t), speed_t{B115200});
  EXPECT_EQ(cfgetospeed(&t), speed_t{B115200});
  // A driver's own bits are left alone.
  EXPECT_NE(t.c_cflag & HUPCL, 0u);
}

struct KindCase {
  unsigned major;
  TtyKind kind;
  const char* what;
};

TEST(SerialLine, PseudoTerminalsByTheirMajorNumber) {
  // Both ends of the slave range, 136 and 143, are tried along with 144 just past it; major 3 is a
  // slave outside that range.
  const KindCase cases[] = {
      {136, TtyKind::Pty, "/dev/pts/N"},
      {143, TtyKind::Pty, "the last major of the pts range"},
      {3, TtyKind::Pty, "old BSD-style slave ttyp0"},
      {128, TtyKind::Port, "a pty master is no slave"},
      {144, TtyKind::Port, "past the pts range"},
      {4, TtyKind::Port, "/dev/ttyS0"},
      {188, TtyKind::Port, "/dev/ttyUSB0"},
      {166, TtyKind::Port, "/dev/ttyACM0"},
      {5, TtyKind::Port, "/dev/tty"},
  };
  for (const KindCase& c : cases) EXPECT_EQ(TtyKindOfMajor(c.major), c.kind) << c.what;
}

struct TakenCase {
  const char* name;
  TtyKind kind;
  // The errno of the attempt to set the line, 0 for success.
  int set_err;
  void (*changed)(termios*);  // what the device kept differently; null: all of it
  bool taken;
};

// The cast comes before the complement so that the mask is built in the unsigned flag type, not in
// a signed int.
void NoParity(termios* t) { t->c_cflag &= ~static_cast<tcflag_t>(PARENB); }
void At9600(termios* t) {
  cfsetispeed(t, B9600);
  cfsetospeed(t, B9600);
}
// CSIZE is a field of several bits and must be cleared first: on Linux CS8 contains the bit of
// CS7, so OR-ing alone would leave 8 bits.
void SevenBits(termios* t) { t->c_cflag = (t->c_cflag & ~static_cast<tcflag_t>(CSIZE)) | CS7; }
// PARENB stays set from the wanted line, so this one bit turns even parity into odd.
void OddParity(termios* t) { t->c_cflag |= PARODD; }
void TwoStopBits(termios* t) { t->c_cflag |= CSTOPB; }
void HardwareFlow(termios* t) { t->c_cflag |= CRTSCTS; }
void NoReceiver(termios* t) { t->c_cflag &= ~static_cast<tcflag_t>(CREAD); }
void ModemControl(termios* t) { t->c_cflag &= ~static_cast<tcflag_t>(CLOCAL); }
void ParityChecked(termios* t) { t->c_iflag |= INPCK; }
void XonXoff(termios* t) { t->c_iflag |= IXON; }
void CrToNl(termios* t) { t->c_iflag |= ICRNL; }
void Cooked(termios* t) { t->c_lflag |= ICANON | ECHO; }
void OutputProcessed(termios* t) { t->c_oflag |= OPOST; }
void ReadsWait(termios* t) { t->c_cc[VMIN] = 1; }
// Toggled, not set or cleared, so the result differs from the wanted line whichever way HUPCL
// stands there.
void HangUpOnClose(termios* t) { t->c_cflag ^= HUPCL; }

TEST(SerialLine, WhatADeviceMayFailToTake) {
  constexpr TtyKind kPty = TtyKind::Pty, kPort = TtyKind::Port;
  // Two things decide a row: the errno must be 0 or EINVAL, and what the device kept must match,
  // with lost PARENB forgiven for a pty only. "pty interrupted" fails on EINTR although its lost
  // parity would pass, and "pty cooked" fails on ICANON and ECHO although its EINVAL would pass.
  const TakenCase cases[] = {
      {"port takes everything", kPort, 0, nullptr, true},
      {"pty takes everything (its first set-up)", kPty, 0, nullptr, true},
      // A pty already at the link's line: only PARENB did not stick.
      {"pty drops parity, EINVAL", kPty, EINVAL, NoParity, true},
      {"pty drops parity, success", kPty, 0, NoParity, true},
      {"port drops parity, EINVAL", kPort, EINVAL, NoParity, false},
      {"port drops parity, success", kPort, 0, NoParity, false},
      {"pty EINVAL without a reason", kPty, EINVAL, nullptr, true},
      {"port EINVAL with all kept", kPort, EINVAL, nullptr, true},
      {"pty gone", kPty, EIO, nullptr, false},
      {"port gone", kPort, EIO, nullptr, false},
      {"pty interrupted", kPty, EINTR, NoParity, false},
      {"port no tty", kPort, ENOTTY, nullptr, false},
      {"port keeps 9600", kPort, 0, At9600, false},
      {"pty keeps 9600", kPty, EINVAL, At9600, false},
      {"pty 7 bits", kPty, EINVAL, SevenBits, false},
      {"port odd parity", kPort, 0, OddParity, false},
      {"pty odd parity", kPty, EINVAL, OddParity, false},
      {"port two stop bits", kPort, 0, TwoStopBits, false},
      {"port RTS/CTS", kPort, 0, HardwareFlow, false},
      {"pty no receiver", kPty, EINVAL, NoReceiver, false},
      {"port modem control", kPort, 0, ModemControl, false},
      {"port parity checked", kPort, 0, ParityChecked, false},
      {"pty XON/XOFF", kPty, EINVAL, XonXoff, false},
      {"port CR to NL", kPort, 0, CrToNl, false},
      {"pty cooked", kPty, EINVAL, Cooked, false},
      {"port output processed", kPort, 0, OutputProcessed, false},
      {"pty reads wait", kPty, EINVAL, ReadsWait, false},
      {"port hang-up on close is the driver's", kPort, 0, HangUpOnClose, true},
  };
  const termios want = Line();
  for (const TakenCase& c : cases) {
    // A fresh copy for each row, so one row's change cannot reach the next; with a null changed
    // the copy stays equal to want.
    termios got = want;
    if (c.changed) c.changed(&got);
    EXPECT_EQ(LineTaken(c.kind, c.set_err, want, got), c.taken) << c.name;
  }
}

// ENOTTY and EINVAL both count as a device without modem lines; EIO, EPERM and EBADF remain real
// errors.
TEST(SerialLine, MissingModemLinesAreNoFailure) {
  struct {
    int err;
    bool none;
  } const cases[] = {{ENOTTY, true}, {EINVAL, true}, {EIO, false}, {EPERM, false}, {EBADF, false}};
  for (const auto& c : cases) EXPECT_EQ(NoModemLines(c.err), c.none) << "errno " << c.err;
}

}  // namespace
