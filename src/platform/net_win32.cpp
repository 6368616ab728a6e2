// Windows has no eventfd and no poll() that reports a failed connect
// everywhere, so the wake-up is a UDP socket on the loopback sent to itself
// and the wait is select(), which a socket of each kind can join.
#include <winsock2.h>
#include <ws2tcpip.h>
// winsock2.h before windows.h, which would otherwise bring the old winsock.h.
#include <windows.h>

#include <chrono>
#include <cstring>

#include "platform/net.h"

namespace {

// Once for the process; the libraries start it again for themselves, which
// only counts up.
bool Winsock() {
  static const bool up = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return up;
}

SOCKET Sock(int s) { return static_cast<SOCKET>(static_cast<unsigned>(s)); }

}  // namespace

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
  wchar_t wide[256];
  DWORD n = sizeof wide / sizeof wide[0];
  if (!GetComputerNameExW(ComputerNameDnsHostname, wide, &n) || n == 0) return "";
  char utf8[1024];
  const int len = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), utf8, sizeof utf8,
                                      nullptr, nullptr);
  return len > 0 ? std::string(utf8, static_cast<size_t>(len)) : "";
}

std::string NetErrorText(int code) {
  if (code < WSABASEERR) return std::strerror(code);
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (n > 0) {
    char utf8[1024];
    const int len = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8, sizeof utf8,
                                        nullptr, nullptr);
    if (len > 0) out.assign(utf8, static_cast<size_t>(len));
  }
  LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
    out.pop_back();
  return out.empty() ? "WinSock error " + std::to_string(code) : out;
}

int NetWakeOpen() {
  if (!Winsock()) return -1;
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int len = sizeof a;
  u_long nonblocking = 1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
      connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ioctlsocket(s, FIONBIO, &nonblocking) != 0) {
    closesocket(s);
    return -1;
  }
  return static_cast<int>(s);
}

void NetWake(int wake) {
  // A full buffer refuses, and the datagrams in it still wake the waiter.
  const char one = 1;
  send(Sock(wake), &one, 1, 0);
}

void NetShutdown(int sock) {
  if (sock >= 0) ::shutdown(Sock(sock), SD_BOTH);
}

void NetWakeClose(int wake) {
  if (wake >= 0) closesocket(Sock(wake));
}

NetReady NetWait(int wake, int sock, bool want_write, int timeout_ms) {
  fd_set rd, wr, ex;
  FD_ZERO(&rd);
  FD_ZERO(&wr);
  FD_ZERO(&ex);
  if (wake >= 0) FD_SET(Sock(wake), &rd);
  if (sock >= 0) {
    FD_SET(Sock(sock), &rd);
    FD_SET(Sock(sock), &ex);  // where a connect that failed shows
    if (want_write) FD_SET(Sock(sock), &wr);
  }
  NetReady r;
  if (wake < 0 && sock < 0) {
    Sleep(timeout_ms < 0 ? INFINITE : static_cast<DWORD>(timeout_ms));
    return r;
  }
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  if (select(0, &rd, &wr, &ex, timeout_ms < 0 ? nullptr : &tv) <= 0) return r;
  if (wake >= 0 && FD_ISSET(Sock(wake), &rd)) {
    char drain[64];
    while (recv(Sock(wake), drain, sizeof drain, 0) > 0) {
    }
    r.woken = true;
  }
  if (sock >= 0) {
    r.readable = FD_ISSET(Sock(sock), &rd) || FD_ISSET(Sock(sock), &ex);
    r.writable = FD_ISSET(Sock(sock), &wr);
  }
  return r;
}
