#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/net.h"

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int64_t UnixTimeMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string HostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return "";
  return name;
}

std::string NetErrorText(int code) { return std::strerror(code); }

int NetWakeOpen() { return ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }

void NetWake(int wake) {
  const uint64_t one = 1;
  // Only a counter at its limit refuses, and that one still wakes the waiter.
  while (::write(wake, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void NetWakeClose(int wake) {
  if (wake >= 0) ::close(wake);
}

NetReady NetWait(int wake, int sock, bool want_write, int timeout_ms) {
  pollfd fds[2] = {{wake, POLLIN, 0},
                   {sock, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0}};
  NetReady r;
  if (::poll(fds, sock >= 0 ? 2 : 1, timeout_ms) <= 0) return r;
  if (fds[0].revents & POLLIN) {
    uint64_t n;
    [[maybe_unused]] const ssize_t taken = ::read(wake, &n, sizeof n);
    r.woken = true;
  }
  if (sock >= 0) {
    r.readable = fds[1].revents & (POLLIN | POLLERR | POLLHUP);
    r.writable = fds[1].revents & POLLOUT;
  }
  return r;
}

void NetShutdown(int sock) {
  if (sock >= 0) ::shutdown(sock, SHUT_RDWR);
}
