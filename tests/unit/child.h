// Code under test in a forked child process: as an unprivileged user (file
// permissions mean nothing to root, and the tests run as root in CI), to be
// killed in the middle of a write, or where a fault would hang the test.
// Waits are on the child's exit with a deadline, never a fixed sleep.
#pragma once

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace child {

// The unprivileged user the tests act as: nobody when they run as root, the
// user running them otherwise.
struct Identity {
  uid_t uid;
  gid_t gid;
};
inline bool Root() { return ::geteuid() == 0; }
inline Identity User() {
  return Root() ? Identity{65534, 65534} : Identity{::getuid(), ::getgid()};
}

// Drops to User() for good; false when that failed.
inline bool BecomeUser() {
  if (!Root()) return true;
  const Identity u = User();
  return ::setgroups(0, nullptr) == 0 && ::setresgid(u.gid, u.gid, u.gid) == 0 &&
         ::setresuid(u.uid, u.uid, u.uid) == 0;
}

// Starts `body` in a child, as User() when `as_user`; the child's exit
// status is what `body` returns (0..125), 126 if it could not change user.
inline pid_t Start(const std::function<int()>& body, bool as_user) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (as_user && !BecomeUser()) ::_exit(126);
  ::_exit(body());
}

// The child's exit status, or -1 when it has not ended within `timeout_ms`
// (it is then killed).
inline int Wait(pid_t pid, int timeout_ms) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) < 0) {
    }
    ::close(pidfd);
  }
  int status = 0;
  if (::waitpid(pid, &status, WNOHANG) != pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int Run(const std::function<int()>& body, bool as_user, int timeout_ms = 30000) {
  const pid_t pid = Start(body, as_user);
  return pid < 0 ? -1 : Wait(pid, timeout_ms);
}

}  // namespace child
