// r94kiosk.exe: the kiosk start on Windows. Started at logon (the installer's
// choice "start at logon, full screen"), it starts r94panel.exe beside it in
// full screen with its files in the user's state folder, waits, and starts
// it again after a crash or a kill, with a growing pause; an orderly end, a
// bad argument or a refused configuration, told by r94panel.exe itself
// (platform/end_note.h), end it too (KioskRestarts). Its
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
      std::string line = "r94kiosk: cannot start ";
      line += panel;
      line += ": ";
      line += why;
      ChildLog(line);
      return 1;
    }
    ChildLog("r94kiosk: started r94panel.exe, process " + std::to_string(child.id));
    const int64_t started = ChildClockMs();
    const ChildEnd end = ChildWait(&child);
    const std::string said = "r94kiosk: r94panel.exe " +
                             std::string(end.told ? "ended" : "was ended (a crash or a kill)") +
                             " with status " + KioskStatusText(end.status);
    if (!KioskRestarts(end.status, end.told)) {
      ChildLog(said + "; not started again");
      return static_cast<int>(end.status);
    }
    const int64_t pause = backoff.Next(ChildClockMs() - started);
    ChildLog(said + "; starting it again in " + std::to_string(pause / 1000) + " s");
    ChildPauseMs(pause);
  }
}
