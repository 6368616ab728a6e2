#include "app/terminal.h"

#include <cstdio>
#include <string>

#include "app/app_state.h"
#include "app/cli.h"
#include "app/settings.h"
#include "graphics/panel.h"
#include "link/com.h"
#include "link/records.h"
#include "platform/display.h"
#include "screens/screen.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

int RunTerminal(int argc, char** argv) {
  CliOptions opt;
  std::string error;
  switch (ParseCli(argc, argv, &opt, &error)) {
    case CliResult::BadParameter:
      std::fputs("\r\nBad parameter ...\n", stdout);
      return 1;
    case CliResult::BadOption:
      std::fprintf(stderr, "r94panel: %s\n%s", error.c_str(), CliUsage());
      return 2;
    case CliResult::Exit0:
      if (opt.help) std::fputs(CliUsage(), stdout);
      if (opt.version) std::printf("r94panel %s\n", R94_VERSION);
      return 0;
    case CliResult::Run:
      break;
  }

  LoadCfg();
  const std::string device = DevicePath(opt);
  DisplayConfigure(opt.headless, opt.scale, opt.fullscreen, device.c_str());
  if (InitGraph() != 0) {
    std::puts("Malo pameti");
    std::fflush(stdout);
    std::fprintf(stderr, "r94panel: %s\n", GraphError());
    return 1;
  }
  ComInitState();
  InitScr();

  // Interim loop: the link, keys and pacing land with their modules. It runs
  // until the window is closed or SIGTERM comes (SDL turns it into a quit;
  // headless the signal simply ends the program).
  for (bool quit = false; !quit;) {
    DispPnl(Fn1, Fn2, Fn3, Fn4, Prep);
    SendSts();
    RecvSts(LEN);
    Screen();
    DisplayWaitEvents(100);
    InputEvent ev[16];
    const int n = DisplayTakeInput(ev, 16);
    for (int i = 0; i < n; ++i) quit = quit || ev[i].kind == InputKind::Quit;
  }

  CloseGraph();
  SaveCfg();
  return 0;
}
