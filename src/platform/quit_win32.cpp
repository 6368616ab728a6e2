#include <windows.h>

#include <atomic>

#include "platform/quit.h"
#include "platform/wake.h"

namespace {

std::atomic<bool> quit{false};

// How long the handler holds off the end of the process when the console
// closes or the session ends (the system itself allows about 5 s): the main
// loop's shutdown saves the switch position meanwhile, and the process ends
// when main returns.
constexpr DWORD kShutdownWaitMs = 10000;

// The system runs this on a thread of its own.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: RequestQuit(); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      // Returning lets the system end the process at once.
      RequestQuit();
      Sleep(kShutdownWaitMs);
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

void BlockQuitSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

void RequestQuit() {
  quit.store(true);
  WakeMainLoop();
}

bool QuitRequested() { return quit.load(); }

bool TakeSummaryRequest() { return false; }
