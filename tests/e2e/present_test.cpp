// The picture in the window, end to end: the built r94panel under Xvfb,
// once through the window's surface and once through the accelerated
// renderer, goes through the same screens (the start, the manual screen and
// a new X read-out in it, a pressed key, two more modes) at scales 1, 2 and
// 3. Both paths must give the same window pixels at every step, and the
// display in the window must be the terminal's own F5 capture with each
// pixel a block of its colour. At start the window is mapped once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/window.h"
#include "link/records.h"

namespace {

using e2e::Bytes;
using e2e::kWaitS;
using e2e::Seconds;

// A window's pixels in a rectangle, as 0xRRGGBB.
struct Area {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint32_t> rgb;
  bool operator==(const Area& o) const = default;
};

bool Grab(const std::string& display, Window win, int x, int y, int w, int h, Area* out) {
  xvfb::Connection c(display);
  if (!c.get()) return false;
  XImage* img = XGetImage(c.get(), win, x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return false;
  *out = {x, y, w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h)};
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) out->rgb[static_cast<size_t>(j) * w + i] = xvfb::RgbOf(img, i, j);
  XDestroyImage(img);
  return true;
}

// A 'U' frame (data1, then data3): mode `rezim`, X read-out `xosx`
// (thousandths).
Bytes StatusFrame(uint8_t rezim, int32_t xosx) {
  constexpr size_t at3 = sizeof(data1);
  Bytes data(at3 + sizeof(data3), 0);
  data[at3 + offsetof(data3, REZIM)] = rezim;
  for (int k = 0; k < 3; ++k)
    data[at3 + offsetof(data3, XOSX) + k] = static_cast<uint8_t>(xosx >> (16 - 8 * k));
  return wire::Frame('U', data);
}

// The F5 capture covers screen x 12..339, y 116..363.
constexpr int kCapX = 12, kCapY = 116, kCapW = e2e::CaptureFile::kW, kCapH = e2e::CaptureFile::kH;

class Run {
 public:
  Run(const xvfb::Server& x, const std::string& renderer, int scale)
      : x_(x), renderer_(renderer), s_(scale) {}

  // Starts the terminal, with the map events of the root window recorded
  // from before its start.
  void Start() {
    ASSERT_TRUE(pty_.ok());
    watch_ = XOpenDisplay(x_.display().c_str());
    ASSERT_NE(watch_, nullptr);
    XSelectInput(watch_, DefaultRootWindow(watch_), SubstructureNotifyMask);
    XSync(watch_, False);
    win_.UseServer(x_.display());
    ASSERT_TRUE(win_.StartPanel(
        {"--device", pty_.slave(), "--scale", std::to_string(s_), "--renderer", renderer_},
        dir_.path(), {"R94PANEL_RENDERER"}));
    ASSERT_TRUE(win_.Focus());
  }
  ~Run() {
    if (watch_) XCloseDisplay(watch_);
  }

  // Maps and unmaps of top-level windows so far (a mapped window that is
  // destroyed is unmapped first; windows never mapped, such as the one a GL
  // library may make to look at its extensions, do not count).
  void CountMaps(int* maps, int* unmaps) {
    *maps = *unmaps = 0;
    XSync(watch_, False);
    while (XPending(watch_)) {
      XEvent ev;
      XNextEvent(watch_, &ev);
      if (ev.type == MapNotify) ++*maps;
      if (ev.type == UnmapNotify) ++*unmaps;
    }
  }

  void Send(const Bytes& frame) { ASSERT_TRUE(pty_.Write(frame)); }
  void Key(const char* how, const char* key) { ASSERT_TRUE(win_.Xdo({how, key})); }

  // Waits for the key message (past full states and others).
  void ExpectMessage(const Bytes& want) {
    e2e::Deadline d = Seconds(30);
    Bytes got;
    do {
      ASSERT_TRUE(pty_.ReadMessage(&got, d)) << "waiting for " << e2e::Hex(want);
    } while (got != want);
  }

  // Waits until the window's pixels in screen rectangle (x, y, w, h) are no
  // longer `before` (taken with Area()).
  void WaitChange(const Area& before) {
    Area now;
    ASSERT_TRUE(e2e::WaitFor(Seconds(kWaitS), [&] {
      return Grab(x_.display(), win_.window, before.x, before.y, before.w, before.h, &now) &&
             now != before;
    })) << "the window did not change";
  }
  Area Screen(int x, int y, int w, int h) {
    Area a;
    EXPECT_TRUE(Grab(x_.display(), win_.window, x * s_, y * s_, w * s_, h * s_, &a));
    return a;
  }
  Area Display() { return Screen(kCapX, kCapY, kCapW, kCapH); }
  Area Keys() { return Screen(368, 126, 48, 229); }
  Area Whole() { return Screen(0, 0, 640, 480); }

  // F5 until a capture named after `rezim` comes whose picture is what the
  // window shows, each pixel a block of s x s.
  void ExpectDisplayIsCapture(uint8_t rezim) {
    char name[16];
    std::snprintf(name, sizeof name, "SCR_%02X.BMP", rezim);
    std::string last;
    e2e::CaptureFile bmp;
    const bool same = e2e::WaitFor(Seconds(kWaitS), [&] {
      if (!win_.CaptureUntil(dir_, rezim, &bmp)) return false;
      const Area shown = Display();
      for (int y = 0; y < kCapH * s_; ++y)
        for (int x = 0; x < kCapW * s_; ++x) {
          const uint32_t want = bmp.Rgb(x / s_, y / s_);
          const uint32_t got = shown.rgb[static_cast<size_t>(y) * shown.w + x];
          if (got != want) {
            char at[96];
            std::snprintf(at, sizeof at, "window (%d,%d) is %06X, the capture %06X", x, y, got,
                          want);
            last = at;
            return false;
          }
        }
      return true;
    });
    ASSERT_TRUE(same) << name << ": " << last;
  }

  void End() {
    ASSERT_TRUE(win_.panel.Signal(SIGTERM));
    int status = 0;
    ASSERT_TRUE(win_.panel.WaitExit(Seconds(30), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << win_.panel.err();
  }

 private:
  const xvfb::Server& x_;
  std::string renderer_;
  int s_;
  e2e::TempDir dir_;
  e2e::Pty pty_;
  e2e::PanelWindow win_;
  ::Display* watch_ = nullptr;
};

// The whole window after each step of the same sequence.
std::vector<Area> Pictures(const xvfb::Server& x, const std::string& renderer, int scale) {
  std::vector<Area> shots;
  Run r(x, renderer, scale);
  r.Start();
  if (::testing::Test::HasFatalFailure()) return shots;
  // The waiting screen before any frame; the window was mapped once and
  // never taken away.
  r.ExpectDisplayIsCapture(0xFF);
  if (::testing::Test::HasFatalFailure()) return shots;
  int maps = 0, unmaps = 0;
  r.CountMaps(&maps, &unmaps);
  EXPECT_EQ(maps, 1) << renderer;
  EXPECT_EQ(unmaps, 0) << renderer;
  // Until the link is up the band below the panel names the device, which
  // is each run's own pty: the panel's rows only.
  shots.push_back(r.Screen(0, 0, 640, 376));

  struct Step {
    int32_t xosx;
    uint8_t rezim;
  } const display_steps[] = {{1250, 0}, {-37500, 0}};
  for (const Step& st : display_steps) {
    const Area before = r.Display();
    r.Send(StatusFrame(st.rezim, st.xosx));
    r.WaitChange(before);
    r.ExpectDisplayIsCapture(st.rezim);
    if (::testing::Test::HasFatalFailure()) return shots;
    shots.push_back(r.Whole());
  }

  // A burst in one write, each frame a new read-out, far faster than the
  // display refreshes: the window must end on the burst's last picture,
  // not on one the pacer held back.
  {
    const Area before = r.Display();
    Bytes burst;
    for (int32_t k = 1; k <= 12; ++k) {
      const Bytes f = StatusFrame(0, 111111 * k);
      burst.insert(burst.end(), f.begin(), f.end());
    }
    r.Send(burst);
    r.WaitChange(before);
    r.ExpectDisplayIsCapture(0);
    if (::testing::Test::HasFatalFailure()) return shots;
    shots.push_back(r.Whole());
  }

  // A pressed key: only its image changes.
  const Area keys = r.Keys();
  r.Key("keydown", "F1");
  r.ExpectMessage({'l', 0x00});
  r.WaitChange(keys);
  if (::testing::Test::HasFatalFailure()) return shots;
  shots.push_back(r.Whole());

  for (const Step& st : {Step{0, 26}, Step{500, 3}}) {
    const Area before = r.Display();
    r.Send(StatusFrame(st.rezim, st.xosx));
    r.WaitChange(before);
    r.ExpectDisplayIsCapture(st.rezim);
    if (::testing::Test::HasFatalFailure()) return shots;
    shots.push_back(r.Whole());
  }
  r.Key("keyup", "F1");
  r.ExpectMessage({'L', 0x00});
  r.End();
  return shots;
}

class Present : public ::testing::TestWithParam<int> {};

TEST_P(Present, BothPathsShowTheSamePixelsAsTheCapture) {
  const int scale = GetParam();
  xvfb::Server x;
  ASSERT_TRUE(x.Start(2048, 1600)) << x.error();
  const std::vector<Area> accelerated = Pictures(x, "accelerated", scale);
  ASSERT_FALSE(HasFatalFailure());
  const std::vector<Area> surface = Pictures(x, "surface", scale);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(surface.size(), accelerated.size());
  for (size_t i = 0; i < surface.size(); ++i) {
    ASSERT_EQ(surface[i].rgb.size(), accelerated[i].rgb.size()) << "step " << i;
    size_t differ = 0, first = 0;
    for (size_t p = 0; p < surface[i].rgb.size(); ++p)
      if (surface[i].rgb[p] != accelerated[i].rgb[p] && differ++ == 0) first = p;
    EXPECT_EQ(differ, 0u) << "step " << i << ": first at window (" << first % surface[i].w << ","
                          << first / surface[i].w << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Scale, Present, ::testing::Values(1, 2, 3));

// A plunge parameter view ('U') whose right reversal point blinks on the
// table's bar graph.
Bytes BlinkingBarFrame() {
  constexpr size_t at3 = sizeof(data1);
  Bytes data(at3 + sizeof(data3), 0);
  auto put3 = [&](size_t field, int32_t v) {
    for (int k = 0; k < 3; ++k) data[at3 + field + k] = static_cast<uint8_t>(v >> (16 - 8 * k));
  };
  data[at3 + offsetof(data3, REZIM)] = 26;
  put3(offsetof(data3, LKON), 100000);
  put3(offsetof(data3, ZOSX), 50000);
  put3(offsetof(data3, PUSTUL), 60000);
  data[at3 + offsetof(data3, UVRATE)] = kUvrRightBlink;
  return wire::Frame('U', data);
}

// Passes whose records stay as they were must still follow the link's
// flags: the blink phase turns with no frame coming, and the link is lost
// and found again, each in the window as the terminal's capture has it.
TEST(PresentFollows, TheBlinkPhaseAndTheLinkLostFlagWithNoNewRecords) {
  xvfb::Server x;
  ASSERT_TRUE(x.Start(1024, 768)) << x.error();
  ::Run r(x, "surface", 1);
  r.Start();
  ASSERT_FALSE(HasFatalFailure());
  r.ExpectDisplayIsCapture(0xFF);
  ASSERT_FALSE(HasFatalFailure());

  const Area waiting = r.Display();
  r.Send(BlinkingBarFrame());
  r.WaitChange(waiting);
  ASSERT_FALSE(HasFatalFailure());
  // Nothing more is sent: only the ticks turn the phase, twice.
  for (int turn = 0; turn < 2; ++turn) {
    r.WaitChange(r.Display());
    ASSERT_FALSE(HasFatalFailure()) << "turn " << turn;
  }

  const Area blinking = r.Display();
  r.Send(StatusFrame(0, 1250));
  r.WaitChange(blinking);
  r.ExpectDisplayIsCapture(0);
  ASSERT_FALSE(HasFatalFailure());
  // No frame for a while: the link is lost, the display says so.
  const Area up = r.Display();
  r.WaitChange(up);
  r.ExpectDisplayIsCapture(0);
  ASSERT_FALSE(HasFatalFailure());
  // The same record again: the flag clears, the picture is the one before.
  const Area lost = r.Display();
  r.Send(StatusFrame(0, 1250));
  r.WaitChange(lost);
  r.ExpectDisplayIsCapture(0);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(r.Display(), up);
  r.End();
}

}  // namespace
