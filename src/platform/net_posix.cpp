/*
 * Clocks, wake-ups, waits and TCP calls over Linux's eventfd and poll(). A wake-up is an eventfd
 * counter: NetWake adds one, and NetWait or NetWaitAll finds it readable and reads it back to
 * zero, so several wake-ups before a wait come out as one. The sockets from NetListen and
 * NetAccept are non-blocking: a caller waits for readiness first, then calls NetRecv or NetSend,
 * which repeat a call that a signal interrupted and turn errno into the header's result codes.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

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
  // Zeroed, and passed one byte short: gethostname need not terminate a name it cuts, so the last
  // byte stays the terminator.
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
  // poll() skips a negative descriptor, so a `wake` of -1 leaves a plain wait on the socket or the
  // timeout.
  pollfd fds[2] = {{wake, POLLIN, 0},
                   {sock, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0}};
  NetReady r;
  // An interrupted poll() ends here as well as a timeout, so a caller can get an all-false result
  // before `timeout_ms` is over.
  if (::poll(fds, sock >= 0 ? 2 : 1, timeout_ms) <= 0) return r;
  if (fds[0].revents & POLLIN) {
    uint64_t n;
    // Reading resets the counter: after three NetWake calls `n` is 3 and the next wait blocks
    // again. Left unread, it would make each later poll() return at once.
    [[maybe_unused]] const ssize_t taken = ::read(wake, &n, sizeof n);
    r.woken = true;
  }
  if (sock >= 0) {
    // poll() reports POLLERR and POLLHUP without being asked for them.
    r.readable = fds[1].revents & (POLLIN | POLLERR | POLLHUP);
    r.writable = fds[1].revents & POLLOUT;
  }
  return r;
}

void NetShutdown(int sock) {
  if (sock >= 0) ::shutdown(sock, SHUT_RDWR);
}

int NetListen(const std::string& addr, bool ipv6, uint16_t port, uint16_t* bound_port,
              std::string* error) {
  // Large enough for either family; `len` carries the size of the one really filled in, which
  // bind() needs.
  sockaddr_storage a{};
  socklen_t len = 0;
  if (ipv6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(port);
    if (::inet_pton(AF_INET6, addr.c_str(), &a6->sin6_addr) != 1) {
      *error = "not a numeric address";
      return -1;
    }
    len = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(port);
    if (::inet_pton(AF_INET, addr.c_str(), &a4->sin_addr) != 1) {
      *error = "not a numeric address";
      return -1;
    }
    len = sizeof *a4;
  }
  const int s = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  // SO_REUSEADDR lets a restarted program bind its port while old connections still linger in
  // TIME_WAIT.
  const int one = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (ipv6) ::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
  // Both failures share one exit, which reads errno before close() can change it.
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(s, 16) != 0) {
    *error = std::strerror(errno);
    ::close(s);
    return -1;
  }
  // With port 0 the kernel has picked the port at bind(), so it is asked for here.
  socklen_t got = sizeof a;
  if (::getsockname(s, reinterpret_cast<sockaddr*>(&a), &got) == 0)
    *bound_port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                             : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  return s;
}

int NetAccept(int listener, std::string* peer) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  int s;
  do {
    // accept4 sets both flags in one step: on Linux the new socket does not inherit them from the
    // listener, and a later fcntl would leave a moment in which a fork and exec could carry it
    // off.
    s = ::accept4(listener, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
  } while (s < 0 && errno == EINTR);
  if (s < 0) return -1;
  char text[INET6_ADDRSTRLEN] = "";
  if (a.ss_family == AF_INET6)
    ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a)->sin6_addr, text, sizeof text);
  else
    ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, text, sizeof text);
  *peer = text;
  return s;
}

long NetRecv(int sock, char* buf, size_t n) {
  for (;;) {
    const ssize_t got = ::recv(sock, buf, n, 0);
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? kNetAgain : kNetError;
  }
}

long NetSend(int sock, const char* buf, size_t n) {
  for (;;) {
    // MSG_NOSIGNAL turns the SIGPIPE of a closed peer into EPIPE, which comes back as kNetError.
    const ssize_t sent = ::send(sock, buf, n, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    // A full socket counts as 0 bytes taken, unlike NetRecv, where 0 means the peer closed.
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : kNetError;
  }
}

void NetClose(int sock) {
  if (sock >= 0) ::close(sock);
}

bool NetWaitAll(int wake, NetWatch* watch, size_t n, int timeout_ms) {
  // Slot 0 is the wake-up, so watch[i] sits at fds[i + 1].
  std::vector<pollfd> fds(n + 1);
  fds[0] = {wake, POLLIN, 0};
  for (size_t i = 0; i < n; ++i)
    fds[i + 1] = {watch[i].sock, static_cast<short>(POLLIN | (watch[i].want_write ? POLLOUT : 0)),
                  0};
  // Cleared before the poll(), so that a timeout or failure leaves no readiness from an earlier
  // round.
  for (size_t i = 0; i < n; ++i) watch[i].readable = watch[i].writable = false;
  if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
  bool woken = false;
  if (fds[0].revents & POLLIN) {
    uint64_t count;
    [[maybe_unused]] const ssize_t taken = ::read(wake, &count, sizeof count);
    woken = true;
  }
  for (size_t i = 0; i < n; ++i) {
    watch[i].readable = fds[i + 1].revents & (POLLIN | POLLERR | POLLHUP);
    watch[i].writable = fds[i + 1].revents & POLLOUT;
  }
  return woken;
}
