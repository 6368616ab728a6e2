// The Windows build's window under wine in Xvfb, beside the native build's:
// the same screen must come out pixel for pixel (the palette, the scale,
// the presentation path through SDL's Windows driver), and a held F1 typed
// into the wine window through the X server's keyboard (xdotool) must reach
// the controller's side of the link as a press, and its release as one;
// the end of the session releases a key still held and saves the switch.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/windows/wine.h"
#include "e2e/xvfb.h"

namespace {

using e2e::Bytes;
using e2e::Seconds;

using e2e::kWaitS;
constexpr int kCom = 8;

using e2e::IsFullState;

// The start-up messages every terminal sends: the full state with the
// switch at 0, then each function key released.
::testing::AssertionResult ReadStartup(e2e::Pty& pty) {
  const Bytes want[] = {{0x0F, 0x01}, {'L', 0x00}, {'L', 0x03}, {'L', 0x02}, {'L', 0x01}};
  for (const Bytes& w : want) {
    Bytes got;
    if (!pty.ReadMessage(&got, Seconds(kWaitS)))
      return ::testing::AssertionFailure() << "no " << e2e::Hex(w);
    if (got != w) return ::testing::AssertionFailure() << e2e::Hex(got) << "for " << e2e::Hex(w);
  }
  return ::testing::AssertionSuccess();
}

// The next key message, past any full state.
::testing::AssertionResult NextKey(e2e::Pty& pty, const Bytes& want) {
  e2e::Deadline d = Seconds(kWaitS);
  Bytes got;
  do {
    if (!pty.ReadMessage(&got, d)) return ::testing::AssertionFailure() << "no " << e2e::Hex(want);
  } while (IsFullState(got));
  if (got != want)
    return ::testing::AssertionFailure() << e2e::Hex(got) << "for " << e2e::Hex(want);
  return ::testing::AssertionSuccess();
}

class WineWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.Start(1280, 1024, {"-ardelay", "5000", "-arinterval", "1000"})) << x_.error();
    ASSERT_TRUE(native_pty_.ok() && wine_pty_.ok());
    com_ = std::string(R94_WINEPREFIX_X) + "/dosdevices/com" + std::to_string(kCom);
    ::unlink(com_.c_str());
    ASSERT_EQ(::symlink(wine_pty_.slave().c_str(), com_.c_str()), 0);
    // Wine takes the port without a lock: this one keeps the native
    // terminals of other tests (retrying stale /dev/pts names) off it.
    ASSERT_EQ(::flock(wine_pty_.held_slave(), LOCK_EX | LOCK_NB), 0);
  }
  void TearDown() override { ::unlink(com_.c_str()); }

  xvfb::Server x_;
  e2e::Pty native_pty_, wine_pty_;
  e2e::TempDir native_dir_, wine_dir_;
  e2e::Child native_, wine_;
  std::string com_;
};

TEST_F(WineWindow, ShowsTheNativePixelsAHeldF1ReachesTheControllerAndTheSessionEndReleasesIt) {
  // Both programs and xdotool take the display from the environment (a
  // name given twice there would confuse wine).
  setenv("DISPLAY", x_.display().c_str(), 1);
  const auto wait = std::chrono::seconds(kWaitS);

  // The native window first, alone: windows that overlap read back black
  // where they are covered. Without frames it shows the link lost; every
  // picture it shows over more than a blink period is kept.
  // The window libraries keep some memory to the end of the process.
  ASSERT_TRUE(native_.Start(R94PANEL_BIN, {"--device", native_pty_.slave(), "--scale", "1"},
                            native_dir_.path(), {"ASAN_OPTIONS=detect_leaks=0"}));
  ASSERT_TRUE(ReadStartup(native_pty_)) << native_.err();
  const Window native = xvfb::FindWindow(x_.display(), "r94panel - /dev/pts/", wait);
  ASSERT_NE(native, 0u) << native_.err();
  std::vector<xvfb::Image> shown;
  const auto sampled = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < sampled) {
    xvfb::Image img;
    ASSERT_TRUE(xvfb::Capture(x_.display(), native, &img));
    ASSERT_EQ(img.w * 1000 + img.h, 640 * 1000 + 480);
    bool known = false;
    for (const auto& s : shown) known = known || s.rgb == img.rgb;
    if (!known) shown.push_back(img);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // spaces the samples
  }
  ASSERT_TRUE(native_.Signal(SIGTERM));
  int status = 0;
  ASSERT_TRUE(native_.WaitExit(Seconds(kWaitS), &status));

  ASSERT_TRUE(wine_.Start(
      "/usr/bin/wine", {R94PANEL_EXE, "--device", "COM" + std::to_string(kCom), "--scale", "1"},
      wine_dir_.path(),
      {"WINEPREFIX=" R94_WINEPREFIX_X, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="}));
  if (const auto started = ReadStartup(wine_pty_); !started) {
    int end = 0;
    const bool ended = wine_.WaitEnd(Seconds(2), &end);
    FAIL() << started.message() << (ended ? "; ended with status " + std::to_string(end) : "")
           << "\n"
           << wine_.err();
  }
  const Window wine = xvfb::FindWindow(x_.display(), "r94panel - COM", wait);
  ASSERT_NE(wine, 0u) << wine_.err();
  xvfb::Image got;
  size_t differing = 0;
  const bool same = e2e::WaitFor(wait, [&] {
    if (!xvfb::Capture(x_.display(), wine, &got) || got.w != 640 || got.h != 480) return false;
    differing = got.rgb.size();
    // The panel's rows: until a link is up the band below names each
    // program's own device (a pty here, a COM port there).
    constexpr size_t kPanelPixels = 640 * 376;
    for (const auto& s : shown) {
      size_t d = 0;
      for (size_t i = 0; i < kPanelPixels; ++i) d += s.rgb[i] != got.rgb[i];
      differing = std::min(differing, d);
    }
    return differing == 0;
  });
  EXPECT_TRUE(same) << "wine " << got.w << "x" << got.h << ": " << differing
                    << " pixels differ from the nearest of " << shown.size() << " native pictures";

  ASSERT_TRUE(xvfb::Xdo({"windowfocus", "--sync", std::to_string(wine)}, wait));
  ASSERT_TRUE(xvfb::Xdo({"keydown", "F1"}, wait));
  EXPECT_TRUE(NextKey(wine_pty_, {'l', 0x00})) << wine_.err();
  ASSERT_TRUE(xvfb::Xdo({"keyup", "F1"}, wait));
  EXPECT_TRUE(NextKey(wine_pty_, {'L', 0x00})) << wine_.err();

  // The end of the session (wineboot sends what Windows sends at logoff)
  // with F1 held: the controller learns that it was let go, and the switch
  // position is saved, before the process ends.
  ASSERT_TRUE(xvfb::Xdo({"keydown", "F1"}, wait));
  EXPECT_TRUE(NextKey(wine_pty_, {'l', 0x00})) << wine_.err();
  ASSERT_EQ(std::system("WINEPREFIX=" R94_WINEPREFIX_X " WINEDEBUG=-all wineboot --end-session"),
            0);
  EXPECT_TRUE(NextKey(wine_pty_, {'L', 0x00})) << wine_.err();
  ASSERT_TRUE(wine_.WaitEnd(Seconds(kWaitS), &status)) << "still running after the session";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << wine_.err();
  EXPECT_NE(wine_.err().find("the session ends"), std::string::npos) << wine_.err();
  Bytes saved;
  ASSERT_TRUE(wine_dir_.Read("R94CLCD.CFG", &saved));
  EXPECT_EQ(saved, Bytes{0});
  ASSERT_TRUE(xvfb::Xdo({"keyup", "F1"}, wait));
}

// What a window manager sends when the operator clicks the close button;
// wine's window takes it as Windows' close (WM_CLOSE).
bool RequestClose(const std::string& display, Window w) {
  xvfb::Connection c(display);
  if (!c.get()) return false;
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(c.get(), "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = static_cast<long>(XInternAtom(c.get(), "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(c.get(), w, False, NoEventMask, &ev) != 0;
  XSync(c.get(), False);
  return sent;
}

// Closing the window with F1 held: the controller learns that it was let
// go, and the switch position, moved by the arrow, is saved. The case has a
// prefix of its own: a prefix's desktop keeps the display of its first
// window.
TEST(WineWindowClose, ClosingTheWindowReleasesAHeldKeyAndSavesTheSwitch) {
  e2e::TempDir dir;
  xvfb::Server x;
  ASSERT_TRUE(x.Start(1280, 1024, {"-ardelay", "5000", "-arinterval", "1000"})) << x.error();
  setenv("DISPLAY", x.display().c_str(), 1);
  wine::OwnPrefix prefix(dir, "make");
  ASSERT_TRUE(prefix.ok());
  e2e::Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(::flock(pty.held_slave(), LOCK_EX | LOCK_NB), 0);
  wine::ComLink port(prefix.path(), kCom, pty.slave());
  ASSERT_TRUE(port.ok());
  ASSERT_TRUE(dir.Write("R94CLCD.CFG", {3}));
  e2e::Child term;
  ASSERT_TRUE(term.Start("/usr/bin/wine",
                         {R94PANEL_EXE, "--device", "COM" + std::to_string(kCom), "--scale", "1"},
                         dir.path(), wine::Env(prefix.path())));
  // The start-up: the full state with the switch at 3, each key released.
  for (const uint8_t key : {0, 3, 2, 1}) ASSERT_NO_FATAL_FAILURE(e2e::ExpectKey(pty, 'L', key));
  const auto wait = std::chrono::seconds(kWaitS);
  const Window w = xvfb::FindWindow(x.display(), "r94panel - COM", wait);
  ASSERT_NE(w, 0u) << term.err();
  ASSERT_TRUE(xvfb::Xdo({"windowfocus", "--sync", std::to_string(w)}, wait));
  ASSERT_TRUE(xvfb::Xdo({"keydown", "F1"}, wait));
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectKey(pty, 'l', 0));
  ASSERT_TRUE(xvfb::Xdo({"key", "Right"}, wait));
  // The full state with the switch at 4 (the controller counts from 1, in
  // the low bits).
  Bytes got;
  const e2e::Deadline moved = Seconds(kWaitS);
  do {
    ASSERT_TRUE(pty.ReadMessage(&got, moved)) << "the switch did not move\n" << term.err();
  } while (!IsFullState(got) || (got[1] & 0x07) != 5);

  ASSERT_TRUE(RequestClose(x.display(), w));
  ASSERT_NO_FATAL_FAILURE(e2e::ExpectKey(pty, 'L', 0));
  int status = 0;
  ASSERT_TRUE(term.WaitEnd(Seconds(kWaitS), &status)) << "still running after the close";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << term.err();
  Bytes saved;
  ASSERT_TRUE(dir.Read("R94CLCD.CFG", &saved));
  EXPECT_EQ(saved, Bytes{4});
  (void)xvfb::Xdo({"keyup", "F1"}, wait);
}

}  // namespace
