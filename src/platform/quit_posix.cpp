#include "platform/quit_posix.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>

#include "platform/quit.h"
#include "platform/wake.h"

namespace {

std::atomic<bool> quit{false};
std::atomic<bool> summary{false};

// SIGHUP comes when the terminal or the ssh session the program was started
// from goes away. SIGQUIT (Ctrl+\ there) would otherwise end it with a core
// dump and no shutdown, leaving a held key held at the controller; a core of
// a hung program is still to be had with SIGABRT or gcore.
// With SIGUSR1, which asks for the summary instead.
sigset_t QuitSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  sigaddset(&set, SIGQUIT);
  sigaddset(&set, SIGUSR1);
  return set;
}

}  // namespace

void BlockQuitSignals() {
  ::signal(SIGPIPE, SIG_IGN);
  const sigset_t set = QuitSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void RequestQuit() {
  quit.store(true);
  WakeMainLoop();
}

bool QuitRequested() { return quit.load(); }

int OpenQuitSignalFd() {
  const sigset_t set = QuitSignals();
  return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

void TakeQuitSignals(int fd) {
  signalfd_siginfo info;
  bool end = false, report = false;
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
    if (info.ssi_signo == SIGUSR1)
      report = true;
    else
      end = true;
  }
  if (report) {
    summary.store(true);
    WakeMainLoop();
  }
  if (end) RequestQuit();
}

bool TakeSummaryRequest() { return summary.exchange(false); }
