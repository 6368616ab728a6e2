// The quit on Windows. The terminal is a window program: what ends it from
// outside comes as messages to its top-level windows (taskkill without /F
// and Task Manager send WM_CLOSE; logging off and shutting down send
// WM_QUERYENDSESSION and WM_ENDSESSION), so a hidden window of its own,
// with a thread of its own, takes them also when there is no panel window
// (--headless). Started from a console it also gets that console's events
// (Ctrl+C, the console closed).
#include <windows.h>

#include <atomic>

#include "platform/log.h"
#include "platform/quit.h"
#include "platform/wake.h"

namespace {

std::atomic<bool> quit{false};

// How long the end of the console or of the session is held off (the
// system itself allows about 5 s): the main loop's shutdown saves the
// switch position meanwhile, and the process ends when main returns.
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

LRESULT CALLBACK QuitWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE: RequestQuit(); return 0;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_ENDSESSION:
      // The process ends when this returns: it returns only when the main
      // loop's shutdown has ended the process, or the system's patience.
      if (wp) {
        // Said here too: the panel window's own handler may never see it.
        LogText("r94panel: the session ends\n");
        RequestQuit();
        Sleep(kShutdownWaitMs);
      }
      return 0;
    default: return DefWindowProcW(hwnd, msg, wp, lp);
  }
}

DWORD WINAPI QuitWindowMain(void*) {
  const HINSTANCE self = GetModuleHandleW(nullptr);
  WNDCLASSW c{};
  c.lpfnWndProc = QuitWindowProc;
  c.hInstance = self;
  c.lpszClassName = L"r94panel-quit";
  if (!RegisterClassW(&c)) return 0;
  // Top-level (not message-only), or taskkill and the session's end would
  // not find it; never shown.
  if (!CreateWindowExW(WS_EX_TOOLWINDOW, c.lpszClassName, L"r94panel", WS_POPUP, 0, 0, 0, 0,
                       nullptr, nullptr, self, nullptr))
    return 0;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

}  // namespace

void BlockQuitSignals() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  if (const HANDLE t = CreateThread(nullptr, 0, QuitWindowMain, nullptr, 0, nullptr))
    CloseHandle(t);
}

void RequestQuit() {
  quit.store(true);
  WakeMainLoop();
}

bool QuitRequested() { return quit.load(); }

bool TakeSummaryRequest() { return false; }
