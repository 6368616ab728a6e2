// r94kiosk.exe: the kiosk start on Windows. Started at logon (the installer's
// choice "start at logon, full screen"), it starts r94panel.exe beside it in
// full screen with its files in the user's state folder, waits, and starts
// it again after a crash or a kill, with a growing pause; an orderly end, a
// bad argument or a refused configuration end it too (KioskRestarts). Its
// own arguments go on to r94panel.exe after the kiosk's.
#include "app/kiosk.h"
#include "platform/child_win32.h"

int main() {
  IgnoreConsoleInterrupts();
  const std::string panel = ProgramFolder() + "\\r94panel.exe";
  std::string args = "--fullscreen --state";
  const std::string more = CommandLineTail();
  if (!more.empty()) args += " " + more;
  KioskBackoff backoff;
  for (;;) {
    ChildProcess child;
    std::string why;
    if (!ChildStart(panel, args, &child, &why)) {
      ChildLog("r94kiosk: cannot start " + panel + ": " + why);
      return 1;
    }
    ChildLog("r94kiosk: started r94panel.exe, process " + std::to_string(child.id));
    const int64_t started = ChildClockMs();
    const uint32_t status = ChildWait(&child);
    const std::string said = KioskStatusText(status);
    if (!KioskRestarts(status)) {
      ChildLog("r94kiosk: r94panel.exe ended with status " + said + "; not started again");
      return static_cast<int>(status);
    }
    const int64_t pause = backoff.Next(ChildClockMs() - started);
    ChildLog("r94kiosk: r94panel.exe ended with status " + said + "; starting it again in " +
             std::to_string(pause / 1000) + " s");
    ChildPauseMs(pause);
  }
}
