// The terminal in a real window under its own X server, for every window
// test: the server, r94panel in a temporary folder with a window's
// environment, its window once it is the one that stays, xdotool on that
// display, the window's pixels; and the F5 capture files read back.
//
//   e2e::PanelWindow w;
//   ASSERT_TRUE(w.StartServer(e2e::kSlowRepeat));
//   ASSERT_TRUE(w.StartPanel({"--device", pty.slave()}, dir.path()));
//   ASSERT_TRUE(w.Xdo({"key", "F5"}));
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/xvfb.h"

namespace e2e {

// Key repeats far apart, for the tests where a repeat would be a second key.
inline const std::vector<std::string> kSlowRepeat = {"-ardelay", "5000", "-arinterval", "1000"};
// Repeats soon and often, for the tests of auto-repeat.
inline const std::vector<std::string> kFastRepeat = {"-ardelay", "100", "-arinterval", "30"};

// The environment of a program in a window on `display` (Child::Start's
// changes): that display, SDL's own choice of driver. The window libraries
// keep some memory to the end of the process, so no leak check here; the
// one of the program's own code runs in the unit tests.
inline std::vector<std::string> WindowEnv(const std::string& display) {
  return {"DISPLAY=" + display, "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
          "ASAN_OPTIONS=detect_leaks=0"};
}

// --- The F5 capture file -------------------------------------------------------
// 328 x 248 pixels: the 320 x 240 frame and the 4 black pixels of the ring
// round it, rows bottom-up, two pixels a byte, the left one in the high half.
struct CaptureFile {
  static constexpr int kW = 328, kH = 248, kRing = 4;
  static constexpr size_t kBytes = 40790, kTableAt = 54, kPixelsAt = 118, kRowBytes = 164;

  Bytes bmp;

  bool Complete() const { return bmp.size() == kBytes && bmp[0] == 'B' && bmp[1] == 'M'; }
  // Palette index of the file's pixel (col, top-down row).
  int Raw(int col, int row) const {
    const uint8_t b = bmp[kPixelsAt + static_cast<size_t>(kH - 1 - row) * kRowBytes + col / 2];
    return col % 2 ? b & 0x0F : b >> 4;
  }
  // The colour a window shows for the file's pixel (col, top-down row): its
  // entry of the file's colour table (blue, green, red, 6-bit values times
  // 4) times 255/63, rounded, as 0xRRGGBB.
  uint32_t Rgb(int col, int row) const {
    const int index = Raw(col, row);
    uint32_t rgb = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t six = bmp[kTableAt + 4 * static_cast<size_t>(index) + k] / 4u;
      rgb |= ((six * 255u + 31u) / 63u) << (8 * k);
    }
    return rgb;
  }
  // Palette index at frame (x, y), as the screen code addresses it.
  int At(int x, int y) const { return Raw(x + kRing, y + kRing); }
  // Pixels of colour `c` in frame (x0, y0)..(x1, y1), inclusive.
  int Count(int x0, int y0, int x1, int y1, int c) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += At(x, y) == c;
    return n;
  }
  // Pixels of the ring that are not black (0 in every capture).
  int RingNotBlack() const {
    int n = 0;
    for (int r = 0; r < kH; ++r)
      for (int col = 0; col < kW; ++col)
        if (r < kRing || r >= kH - kRing || col < kRing || col >= kW - kRing) n += Raw(col, r) != 0;
    return n;
  }
  // Pixels of the frame that are not black.
  int FrameNotBlack() const { return 320 * 240 - Count(0, 0, 319, 239, 0); }
};

// --- r94panel in its window ------------------------------------------------------

// The messages of a fresh start on `line`: the full state with the switch at
// `prep`, then every key released, F1, F2, F3, F4. In a window each of those
// passes also draws; when they take longer than the 3 s of the periodic
// full state on a loaded machine, that state may come between them.
inline ::testing::AssertionResult ReadStartup(Line& line, uint8_t prep) {
  const Bytes state{0x0F, static_cast<uint8_t>(prep + 1)};
  const Bytes releases[] = {{'L', 0x00}, {'L', 0x03}, {'L', 0x02}, {'L', 0x01}};
  Deadline d = Seconds(kWaitS);
  Bytes got;
  if (!line.ReadMessage(&got, d)) return ::testing::AssertionFailure() << "no message at start";
  if (got != state)
    return ::testing::AssertionFailure() << "first " << Hex(got) << ", not " << Hex(state);
  for (const Bytes& want : releases) {
    do {
      if (!line.ReadMessage(&got, d))
        return ::testing::AssertionFailure() << "waiting for " << Hex(want);
    } while (got == state);
    if (got != want)
      return ::testing::AssertionFailure() << Hex(got) << "where " << Hex(want) << "belongs";
  }
  return ::testing::AssertionSuccess();
}

class PanelWindow {
 public:
  // Xvfb with a screen of w x h and further server `options`.
  ::testing::AssertionResult StartServer(const std::vector<std::string>& options = {}, int w = 1280,
                                         int h = 1024) {
    if (!x.Start(w, h, options)) return ::testing::AssertionFailure() << x.error();
    return ::testing::AssertionSuccess();
  }

  // r94panel with `args` in `dir` on this display (`env`: further changes),
  // then its window once it is the one that stays.
  ::testing::AssertionResult StartPanel(const std::vector<std::string>& args,
                                        const std::string& dir,
                                        const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = WindowEnv(display());
    all.insert(all.end(), env.begin(), env.end());
    if (!panel.Start(R94PANEL_BIN, args, dir, all))
      return ::testing::AssertionFailure() << "r94panel did not start";
    return WaitWindow();
  }

  // The window that stays; when there is none, whether r94panel ended.
  ::testing::AssertionResult WaitWindow() {
    window = xvfb::FindPanelWindow(display(), std::chrono::seconds(kStartS), each_try);
    if (window != 0) return ::testing::AssertionSuccess();
    int status = 0;
    const bool ended = panel.WaitExit(Deadline(std::chrono::seconds(1)), &status);
    return ::testing::AssertionFailure()
           << "no panel window on " << display()
           << (ended ? ", r94panel ended with status " + std::to_string(status)
                     : ", r94panel still running")
           << "\nr94panel:\n"
           << panel.CollectedErr();
  }

  // The display in use: this one's server, or one started elsewhere.
  const std::string& display() const { return external_.empty() ? x.display() : external_; }
  // Runs on a server started elsewhere (several programs in turn on one
  // display) instead of this one's.
  void UseServer(const std::string& display) { external_ = display; }
  std::string Id(::Window w) const { return std::to_string(w); }

  bool Xdo(const std::vector<std::string>& args) {
    return xvfb::Xdo(display(), args, std::chrono::seconds(kWaitS));
  }
  bool Focus(::Window w) { return Xdo({"windowfocus", "--sync", Id(w)}); }
  bool Focus() { return Focus(window); }
  // The window's pixels now.
  bool Read(xvfb::Image* img) { return xvfb::Capture(display(), window, img); }

  // F5 until SCR_<mode>.BMP appears complete in `dir` and `shows` holds for
  // it; an old file of that name is removed first. The key may come in a
  // pass before the one that takes in the frame or the key that changes the
  // screen, so one press is not enough.
  ::testing::AssertionResult CaptureUntil(
      const TempDir& dir, uint8_t mode, CaptureFile* c,
      const std::function<bool(const CaptureFile&)>& shows = nullptr,
      const std::string& key = "F5") {
    char name[16];
    std::snprintf(name, sizeof name, "SCR_%02X.BMP", mode);
    Deadline d = Seconds(kWaitS);
    while (!d.Passed()) {
      std::remove(dir.File(name).c_str());
      if (!Xdo({"key", key})) return ::testing::AssertionFailure() << "xdotool failed";
      // A file being written may be read short: wait for the whole of it.
      const bool saved =
          WaitFor(Seconds(2), [&] { return dir.Read(name, &c->bmp) && c->Complete(); });
      if (!saved) continue;
      if (!shows || shows(*c)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << name << " that shows it\nr94panel:\n"
                                         << panel.CollectedErr();
  }

  // Whether the window shows the panel now, at `w` x `h`.
  bool ShowsPanelAt(int w, int h) {
    xvfb::Connection c(display());
    XWindowAttributes a;
    return c.get() && XGetWindowAttributes(c.get(), window, &a) && a.width == w && a.height == h &&
           xvfb::ShowsPanel(c.get(), window);
  }

  xvfb::Server x;
  Child panel;
  ::Window window = 0;
  // Runs before every look for the window (a stand-in window manager's Pump).
  std::function<void()> each_try;

 private:
  std::string external_;
};

}  // namespace e2e
