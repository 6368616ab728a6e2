// The built r94panel in a real window under Xvfb: the panel picture at a
// whole-number scale with sharp pixels, the title, the shutdown on SIGTERM,
// full screen by option and by Alt+Enter, the demo's hand wheel under the
// mouse wheel; and without any display the "Malo pameti" start-up failure.
#include "e2e/window.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using e2e::Bytes;
using e2e::kWaitS;
using e2e::Seconds;

constexpr const char* kSettings = "R94CLCD.CFG";

// The panel's colours as the window shows them (6-bit values x 255/63).
constexpr uint32_t kBlack = 0x000000, kDarkGrey = 0x828282, kDarkBlue = 0x0000A2,
                   kLightGrey = 0xC2C2C2;

TEST(Window, ShowsThePanelAtAWholeScaleWithSharpPixels) {
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  e2e::PanelWindow win;
  ASSERT_TRUE(win.StartServer());
  ASSERT_TRUE(win.StartPanel({"--device", pty.slave(), "--scale", "2"}, dir.path()));
  EXPECT_EQ(xvfb::Title(win.display(), win.window), "r94panel - " + pty.slave());

  constexpr int s = 2;
  xvfb::Image img;
  ASSERT_TRUE(win.Read(&img));
  ASSERT_EQ(img.w, 640 * s);
  ASSERT_EQ(img.h, 480 * s);

  struct Point {
    int x, y;
    uint32_t rgb;
  } points[] = {
      {0, 104, kLightGrey},  {639, 375, kLightGrey}, {0, 103, kBlack},       {639, 376, kBlack},
      {0, 0, kBlack},        {7, 112, kLightGrey},   {8, 112, kDarkBlue},    {11, 115, kDarkBlue},
      {343, 367, kDarkBlue}, {344, 367, kLightGrey}, {12, 116, kBlack},      {15, 119, kBlack},
      {339, 363, kBlack},    {347, 150, kLightGrey}, {348, 140, kDarkGrey},  {350, 150, kDarkGrey},
      {363, 339, kDarkGrey}, {364, 339, kLightGrey}, {350, 160, kLightGrey}, {350, 200, kDarkGrey},
      {350, 279, kDarkGrey}, {620, 140, kLightGrey},
  };
  // Each screen pixel is an s x s block of one colour: nothing blurred at
  // the edges between colours.
  for (const auto& pt : points)
    for (int dy = 0; dy < s; ++dy)
      for (int dx = 0; dx < s; ++dx)
        EXPECT_EQ(img.At(pt.x * s + dx, pt.y * s + dy), pt.rgb)
            << std::hex << "screen " << std::dec << pt.x << "," << pt.y;

  // SIGTERM ends it as Esc does: the full shutdown, the position saved.
  ASSERT_TRUE(win.panel.Signal(SIGTERM));
  EXPECT_EQ(win.panel.Finish(Seconds(kWaitS)), 0) << win.panel.err();
  EXPECT_TRUE(dir.Exists(kSettings));
}

// The X server ending under the program: no abort, the link closed in
// order, the position kept, and status 1 with the reason.
TEST(Window, WhenTheDisplayGoesAwayItEndsInOrder) {
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_TRUE(dir.Write(kSettings, Bytes{2}));
  e2e::PanelWindow win;
  ASSERT_TRUE(win.StartServer());
  ASSERT_TRUE(win.StartPanel({"--device", pty.slave()}, dir.path()));

  win.x.Stop();
  EXPECT_EQ(win.panel.Finish(Seconds(kWaitS)), 1) << win.panel.err();
  EXPECT_NE(win.panel.err().find("the display went away"), std::string::npos) << win.panel.err();
  EXPECT_EQ(win.panel.err().find("Sanitizer"), std::string::npos) << win.panel.err();
  Bytes saved;
  ASSERT_TRUE(dir.Read(kSettings, &saved));
  EXPECT_EQ(saved, Bytes{2});
}

TEST(Window, WithoutADisplayItSaysMaloPametiAndTouchesNothing) {
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.held_slave(), &before), 0);

  e2e::Child p;
  ASSERT_TRUE(p.Start(R94PANEL_BIN, {"--device", pty.slave()}, dir.path(),
                      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
  EXPECT_EQ(p.Finish(Seconds(kWaitS)), 1);
  EXPECT_EQ(p.out(), "Malo pameti\n");
  // The second line says why.
  const std::string lead = "r94panel: cannot open the window: ";
  const size_t at = p.err().find(lead);
  ASSERT_NE(at, std::string::npos) << p.err();
  EXPECT_NE(p.err()[at + lead.size()], '\n') << p.err();
  EXPECT_FALSE(dir.Exists(kSettings));

  // The serial device was not set up: its line settings are as they were.
  termios after{};
  ASSERT_EQ(tcgetattr(pty.held_slave(), &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

// On one console the reason comes first and the old program's "Malo
// pameti" after it, so that the line a reader sees first is the cause.
TEST(Window, WithoutADisplayTheReasonComesBeforeMaloPameti) {
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  e2e::Child p;
  // stdout and stderr on one pipe, as on a console.
  ASSERT_TRUE(p.Start("/bin/sh",
                      {"-c", "exec \"$0\" \"$@\" 2>&1", R94PANEL_BIN, "--device", pty.slave()},
                      dir.path(), {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
  EXPECT_EQ(p.Finish(Seconds(kWaitS)), 1);
  // (The window system's libraries may say something of their own before.)
  const size_t at = p.out().find("r94panel: cannot open the window: ");
  ASSERT_NE(at, std::string::npos) << p.out();
  const size_t end = p.out().find('\n', at);
  ASSERT_NE(end, std::string::npos) << p.out();
  EXPECT_EQ(p.out().substr(end + 1), "Malo pameti\n");
}

// --- Full screen with a window manager --------------------------------------------
// The test stands in for a window manager (without one the window makes
// itself full screen: touch_test): each request, a _NET_WM_STATE message to
// add or remove the full-screen state, is recorded and answered as a window
// manager would, and the panel must then show at the whole scale that fits
// the window's new size.

struct FullscreenCase {
  const char* name;
  std::vector<std::string> args;
  bool at_start;  // full screen from the start
};

void PrintTo(const FullscreenCase& c, std::ostream* os) { *os << c.name; }

class FullScreen : public ::testing::TestWithParam<FullscreenCase> {};

TEST_P(FullScreen, AltEnterTogglesIt) {
  const FullscreenCase& tc = GetParam();
  e2e::TempDir dir;
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  e2e::PanelWindow win;
  ASSERT_TRUE(win.StartServer(e2e::kSlowRepeat));
  xvfb::FullscreenManager wm(win.display());
  ASSERT_TRUE(wm.ok());
  win.each_try = [&] { wm.Pump(); };
  std::vector<std::string> args = {"--device", pty.slave(), "--scale", "1"};
  args.insert(args.end(), tc.args.begin(), tc.args.end());
  ASSERT_TRUE(win.StartPanel(args, dir.path()));
  ASSERT_TRUE(win.Focus());
  const auto window = win.window;
  // The request comes as the window is mapped, before the panel shows.
  std::vector<bool> want;
  if (tc.at_start) want.push_back(true);
  EXPECT_EQ(wm.Requests(window), want);

  // Each Alt+Enter (or Alt with the keypad's Enter) asks for the other
  // state; Enter alone, pressed before it, asks for nothing.
  for (const char* key : {"alt+Return", "alt+KP_Enter", "alt+Return"}) {
    SCOPED_TRACE(key);
    const bool on = want.empty() || !want.back();
    want.push_back(on);
    ASSERT_TRUE(win.Xdo({"key", "Return", key}));
    ASSERT_TRUE(wm.WaitRequests(window, want.size(), std::chrono::seconds(kWaitS)))
        << "no request to " << (on ? "add" : "remove") << " the full-screen state";
    EXPECT_EQ(wm.Requests(window), want);
    // The whole 1280 x 1024 screen shows the panel at scale 2, the window
    // at scale 1 again.
    const int w = on ? 1280 : 640, h = on ? 1024 : 480;
    EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                             [&] {
                               wm.Pump();
                               return win.ShowsPanelAt(w, h);
                             }))
        << "the panel does not show at " << w << " x " << h;
  }
  ASSERT_TRUE(win.Xdo({"key", "Escape"}));
  EXPECT_EQ(win.panel.Finish(Seconds(kWaitS)), 0) << win.panel.err();
}

INSTANTIATE_TEST_SUITE_P(Window, FullScreen,
                         ::testing::Values(FullscreenCase{"Windowed", {}, false},
                                           FullscreenCase{
                                               "StartedFullScreen", {"--fullscreen"}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The demo's hand wheel ---------------------------------------------------------

// The mouse wheel over the display turns the simulated hand wheel, clockwise
// (positive) rolled up; over the rest of the panel it does nothing.
TEST(Window, DemoWheelRolledUpTurnsTheHandWheelClockwise) {
  e2e::TempDir dir;
  e2e::PanelWindow win;
  ASSERT_TRUE(win.StartServer());
  ASSERT_TRUE(win.StartPanel({"--demo", "--scale", "1"}, dir.path(), {"R94_DEMO_TRACE=1"}));
  const std::string up = "hand wheel +1 reached the controller",
                    down = "hand wheel -1 reached the controller";
  const std::string id = win.Id(win.window);
  // At scale 1 the window is the screen: the display at (16, 120)..(335, 359).
  ASSERT_TRUE(win.Xdo({"mousemove", "--window", id, "170", "240", "click", "4"}));
  ASSERT_TRUE(win.panel.WaitStderr(up, Seconds(kWaitS))) << win.panel.err();
  ASSERT_TRUE(win.Xdo({"click", "5"}));
  ASSERT_TRUE(win.panel.WaitStderr(down, Seconds(kWaitS))) << win.panel.err();

  // Up over the panel beside the display, then down over the display: only
  // the second one turns the wheel.
  ASSERT_TRUE(win.Xdo({"mousemove", "--window", id, "500", "240", "click", "4"}));
  ASSERT_TRUE(win.Xdo({"mousemove", "--window", id, "30", "350", "click", "5"}));
  ASSERT_TRUE(win.panel.WaitStderr(down, Seconds(kWaitS), 2)) << win.panel.err();
  EXPECT_EQ(e2e::Child::Count(win.panel.err(), "hand wheel"), 3) << win.panel.err();

  ASSERT_TRUE(win.panel.Signal(SIGTERM));
  EXPECT_EQ(win.panel.Finish(Seconds(kWaitS)), 0) << win.panel.err();
  EXPECT_EQ(e2e::Child::Count(win.panel.err(), "hand wheel"), 3) << win.panel.err();
}

}  // namespace
