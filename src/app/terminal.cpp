// Index of this file:
// [SECTION] Keyboard
// [SECTION] Pacing of the main loop
// [SECTION] Demo: the simulated controller
// [SECTION] Lifecycle: arguments, start-up, main loop, shutdown
#include "app/terminal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/capture.h"
#include "app/cli.h"
#include "app/demo_controller.h"
#include "app/diag.h"
#include "app/input.h"
#include "app/journal.h"
#include "app/keys.h"
#include "app/monitor.h"
#include "app/record.h"
#include "app/replay.h"
#include "app/settings.h"
#include "app/shots.h"
#include "fleet/fleet.h"
#include "graphics/panel.h"
#include "graphics/screen_out.h"
#include "link/com.h"
#include "link/diagnosis.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/end_note.h"
#include "platform/files.h"
#include "platform/link_thread.h"
#include "platform/log.h"
#include "platform/printable.h"
#include "platform/quit.h"
#include "platform/serial.h"
#include "platform/serial_list.h"
#include "platform/service.h"
#include "platform/wake.h"
#include "screens/screen.h"

#ifndef R94_VERSION
#define R94_VERSION "0.0.0"
#endif

namespace {

//-----------------------------------------------------------------------------
// [SECTION] Keyboard
//-----------------------------------------------------------------------------
// One key per pass (app/keys.h). Only the final code counts, so a plain
// character with the same code acts the same way (M moves right, K left,
// ? captures). False when the loop is to end.
bool HandleKey() {
  switch (const KeyAction a = TakeKey()) {
    case KeyAction::SwitchRight:
    case KeyAction::SwitchLeft: MoveSwitch(a); break;
    case KeyAction::Capture: SaveBMP(); break;
    case KeyAction::Quit: return false;
    case KeyAction::None: break;  // F6..F10 and everything else
  }
  return true;
}

// The window's events into the key queue and the held keys (app/input.h).
// Events that must wait for the transmitter stay here for the next pass.
// False when the window was closed.
bool TakeWindowInput() {
  static InputEvent waiting[64];
  static int count = 0;
  count += DisplayTakeInput(waiting + count, 64 - count);
  bool closed = false;
  const int used = ApplyInput(waiting, count, &closed);
  if (RecordingOn() && used > 0) {
    const int64_t now = MonotonicUs();
    for (int i = 0; i < used; ++i) RecordInput(InputText(waiting[i]), now);
  }
  std::copy(waiting + used, waiting + count, waiting);
  count -= used;
  return !closed;
}

// From the first pass on; before it nothing has been set up that needs an
// orderly end, and the settings file is not written.
bool running = false;

// The window system went away under the program (the X server ended): it
// cannot draw any more, but the controller still learns that no key is
// held, the link closes in order and the switch position is kept.
void EndWithoutDisplay() {
  if (!running) return;
  ServiceStopping();
  SendReleases();
  CloseKbd();
  CloseCOM();
  RecordStop();
  JournalStop();
  DemoStop();
  SaveCfg();
  FleetStop();
}

// The screen drawn on a link state that held still while it was drawn: the
// link thread may clear the link-lost flag or turn the blink phase in the
// middle of a frame, and such a frame is drawn again, so that the pass the
// recording names is the picture that was shown. What it drew with.
PassPoint DrawPass() {
  PassPoint p;
  p.frames = LastIntake.frames;
  p.ticks = LastIntake.ticks;
  p.prep = Prep;
  p.keys = static_cast<uint8_t>((Fn1 ? 1 : 0) | (Fn2 ? 2 : 0) | (Fn3 ? 4 : 0) | (Fn4 ? 8 : 0));
  p.lcd = LCDOn ? 1 : 0;
  // Nothing the screen reads changed since it was last drawn: the picture
  // stands as it is, nothing is drawn, compared or sent (only the monitor's
  // composition may have changed around it).
  static uint8_t drawn_lost = 0, drawn_blink = 0;
  if (ScreenUnchanged()) {
    p.lost = drawn_lost;
    p.blink = drawn_blink;
    MonitorFollow();
    return p;
  }
  for (int tries = 0;; ++tries) {
    const uint8_t lost = ComErr.load(), blink = bflag.load();
    Screen();
    p.lost = drawn_lost = lost ? 1 : 0;
    p.blink = drawn_blink = blink ? 1 : 0;
    if ((ComErr.load() == lost && bflag.load() == blink) || tries == 3) return p;
  }
}

// What follows the drawing of each pass.
void AfterPass(const PassPoint& p, int64_t now_us) {
  RecordPass(p, now_us);
  const int64_t t = SessionTime(now_us);
  ShotsAfterPass(t);
  JournalAfterPass(t);
}

//-----------------------------------------------------------------------------
// [SECTION] Pacing of the main loop
//-----------------------------------------------------------------------------
// A pass can only change what it draws or sends after a key or window
// event, an accepted frame, a tick or a quit request, and each of them wakes
// the loop. While the transmitter still has key messages to send (one per
// pass), or a key is waiting, the passes run back to back. The time-out is
// only a backstop: ticks wake the loop every 55 ms.
constexpr int kIdleWaitMs = 1000;

// With a window the wait is the window's event wait, so window events and
// the link thread's wake-ups end the same wait.
constexpr MainLoopWaiter kWindowWaiter{DisplayWake, DisplayWaitEvents};

// The service manager hears of the first picture, of each change of the
// link's state, and, while the link thread's tick still moves, that the
// loop is alive.
void TellService(int64_t now_us, bool* ready) {
  if (!*ready) ServiceReady();
  *ready = true;
  const LinkReport& r = DiagReport();
  ServiceStatus(DiagDevice() + ": " + LinkStateName(r.state));
  ServiceAlive(now_us, r.stats.ticks);
}

void WaitForWork() {
  if (QuitRequested() || SendPending() || KeyWaiting()) return;
  WaitMainLoop(kIdleWaitMs);
}

//-----------------------------------------------------------------------------
// [SECTION] Demo: the simulated controller
//-----------------------------------------------------------------------------
// --demo (and --tour, which implies it) serves a pseudo-terminal with the
// simulated controller; its slave becomes the device in place of the port
// the options name. DemoStop after CloseCOM ends it.
bool StartDemo(const CliOptions& opt, std::string* device) {
  if (!opt.demo && !opt.tour) return true;
  std::string error;
  if (DemoStart(opt.tour, device, &error)) return true;
  LogPrintf("r94panel: the demo cannot start: %s\n", error.c_str());
  return false;
}

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Lifecycle: arguments, start-up, main loop, shutdown
//-----------------------------------------------------------------------------

namespace {

// --list-ports: by-id names first, each with the device it points to.
int ListPorts() {
  const std::vector<SerialName> names = ListSerialDevices();
  for (const SerialName& n : names) {
    // A USB adapter names itself: its by-id name is outside text.
    if (n.target.empty())
      std::printf("%s\n", Printable(n.path).c_str());
    else
      std::printf("%s -> %s\n", Printable(n.path).c_str(), Printable(n.target).c_str());
  }
  if (names.empty()) std::fputs("r94panel: no serial devices found\n", stderr);
  return 0;
}

}  // namespace

namespace {

int RunSession(int argc, char** argv) {
  CliOptions opt;
  std::string error;
  switch (ParseCli(argc, argv, &opt, &error, DefaultConfigFiles())) {
    case CliResult::BadParameter:
      std::fputs("\r\nBad parameter ...\n", stdout);
      if (!error.empty()) std::printf("%s\n", error.c_str());
      return 1;
    case CliResult::BadOption:
      std::fprintf(stderr, "r94panel: %s\nTry 'r94panel --help' for more information.\n",
                   Printable(error).c_str());
      return 2;
    case CliResult::BadConfig:
      std::fprintf(stderr, "r94panel: %s\n", Printable(error).c_str());
      return 2;
    case CliResult::Exit0:
      if (opt.help) std::fputs(CliUsage().c_str(), stdout);
      if (opt.version) std::printf("r94panel %s\n", R94_VERSION);
      if (opt.list_ports && !opt.help && !opt.version) return ListPorts();
      return 0;
    case CliResult::Run: break;
  }
  // A FIFO or a device would hold the terminal, or take the recording
  // nowhere: refused before anything starts, as a bad option is.
  if (!opt.record.empty() && !RegularFileOrAbsent(opt.record.c_str(), &error)) {
    std::fprintf(stderr, "r94panel: %s\n",
                 Printable("--record " + opt.record + ": " + error).c_str());
    return 2;
  }
  std::string folder, why;
  // The captures' folder is made and checked now, not at the first capture,
  // so that a bad one stops the start with its reason.
  if (!opt.shots.empty() && !UseFolder(opt.shots, &folder, &why)) {
    std::fprintf(stderr, "r94panel: %s\n",
                 Printable(opt.origins.Where({"shots"}) + "cannot keep captures in " + opt.shots +
                           ": " + why)
                     .c_str());
    return 2;
  }
  if (!opt.replay.empty()) return RunReplay(opt.replay, opt.shots);
  if (!UseFolder(opt.workdir, &folder, &why)) {
    std::fprintf(stderr, "r94panel: %s\n",
                 Printable(opt.origins.Where({"workdir", "state"}) + "cannot keep files in " +
                           opt.workdir + ": " + why)
                     .c_str());
    return 2;
  }
  SetWorkFolder(folder);
  std::vector<std::string> warnings;
  const bool fleet = FleetConfigure(opt.fleet, &error, opt.origins, &warnings);
  for (const std::string& w : warnings)
    std::fprintf(stderr, "r94panel: warning: %s\n", Printable(w).c_str());
  if (!fleet) {
    std::fprintf(stderr, "r94panel: %s\n", Printable(error).c_str());
    return 2;
  }
  // A device that is there but no terminal is a mistake of the
  // configuration that no retry mends; one that is missing or not yet
  // permitted is waited for.
  if (!opt.demo && !opt.tour && SerialPathNoTerminal(DevicePath(opt), &why)) {
    std::fprintf(stderr, "r94panel: %s: %s\n", DevicePath(opt).c_str(), why.c_str());
    return 2;
  }

  if (opt.renderer == Renderer::Auto) {
    const char* chosen = std::getenv(kRendererVariable);
    if (chosen && *chosen && !ParseRenderer(chosen, &opt.renderer)) {
      std::fprintf(stderr, "r94panel: %s takes surface or accelerated, not '%s'\n",
                   kRendererVariable, chosen);
      return 2;
    }
  }

  // Before any thread exists (the window layer's or the link's), so that
  // every thread inherits the blocked quit signals.
  BlockQuitSignals();
  LoadCfg();
  RemoveCfgLeftover();
  RemoveBmpLeftovers();
  std::string device = DevicePath(opt);
  const bool demo = opt.demo || opt.tour;
  DisplayConfigure(opt.headless, opt.scale, opt.fullscreen,
                   demo ? "demo (simulated controller)" : device.c_str());
  DisplayConfigurePresent(opt.renderer, true);
  DisplayConfigureFit(opt.fit);
  DisplayOnLost(EndWithoutDisplay);
  MonitorConfigure(opt.monitor, opt.record);
  ScreenOut = {DisplayOpen, DisplayClose, DisplayError, MonitorPresent};
  if (InitGraph() != 0) {
    // The reason first: "Malo pameti" (too little memory) is the old
    // program's one word for every failed start of the graphics, and alone
    // it would send the reader after memory when the display is missing.
    std::fprintf(stderr, "r94panel: %s\n", Printable(GraphError()).c_str());
    std::fflush(stderr);
    std::puts("Malo pameti");
    std::fflush(stdout);
    return 1;
  }
  if (!StartDemo(opt, &device)) {
    CloseGraph();
    return 1;
  }
  SetSessionStart(MonotonicUs());
  if (!opt.record.empty()) {
    if (!RecordStart(opt.record, device, &error)) {
      LogPrintf("r94panel: %s\n",
                Printable("cannot record to " + opt.record + ": " + error).c_str());
      DemoStop();
      CloseGraph();
      return 1;
    }
    SetLinkTap({RecordOpened, RecordLost, RecordReceived, RecordTicks, RecordSent});
  }
  ShotsStart(opt.shots);
  JournalStart(InWorkFolder(kJournalFile), "");
  // Before the link thread exists: it wakes the loop from its first tick.
  if (DisplayHasWindow()) SetMainLoopWaiter(&kWindowWaiter);
  DiagStart(device);
  if (const int com = InitCOM(device.c_str()); com != 0) {
    SetMainLoopWaiter(nullptr);
    RecordStop();
    JournalStop();
    DemoStop();
    CloseGraph();
    return com;  // 2: the device is no terminal
  }
  InitKbd();
  ResetPointers();
  InitScr();
  static_assert(kCaptureW == kFleetPictureW && kCaptureH == kFleetPictureH);
  FleetTerminal(device, InWorkFolder(kJournalFile));
  FleetStart(CaptureIndices);

  running = true;
  ServiceStart(MonotonicUs(), TakeLinkStats().ticks);
  bool ready = false;
  for (;;) {
    DispPnl(Fn1, Fn2, Fn3, Fn4, Prep);
    SendSts();
    RecvSts(LEN);
    const int64_t now = MonotonicUs();
    DiagPass(now);
    if (TakeSummaryRequest()) DiagPrintSummary();
    AfterPass(DrawPass(), now);
    const LinkReport& link = DiagReport();
    FleetCounters({link.stats, link.state, link.state_since_us, link.now_us, link.frames_per_s},
                  JournalTally());
    FleetPass(Fn1, Fn2, Fn3, Fn4, Prep);
    TellService(now, &ready);
    // The window's close button and the quit signals end the program
    // exactly as Esc does; so does a window destroyed under it, with
    // status 1.
    if (!TakeWindowInput()) break;
    if (KeyWaiting() && !HandleKey()) break;
    if (QuitRequested()) break;
    WaitForWork();
    if (QuitRequested()) break;
  }

  ServiceStopping();
  SendReleases();
  CloseKbd();
  CloseCOM();
  RecordStop();
  JournalStop();
  SetMainLoopWaiter(nullptr);
  DemoStop();
  CloseGraph();
  SaveCfg();
  // Last: saying goodbye to a broker may wait for a slow name lookup.
  FleetStop();
  return DisplayLost() ? 1 : 0;
}

}  // namespace

int RunTerminal(int argc, char** argv) {
  const int status = RunSession(argc, argv);
  NoteOwnEnd(status);
  return status;
}
