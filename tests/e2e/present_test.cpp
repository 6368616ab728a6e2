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

#include "e2e/harness.h"
#include "e2e/xvfb.h"
#include "link/records.h"

namespace {

using namespace std::chrono_literals;
using e2e::Bytes;
using e2e::Seconds;

constexpr auto kWait = 30s;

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
  const int rs = xvfb::Shift(img->red_mask), gs = xvfb::Shift(img->green_mask),
            bs = xvfb::Shift(img->blue_mask);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      out->rgb[static_cast<size_t>(j) * w + i] =
          static_cast<uint32_t>(((p & img->red_mask) >> rs) << 16 |
                                ((p & img->green_mask) >> gs) << 8 | ((p & img->blue_mask) >> bs));
    }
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
  Bytes frame{0xAA, 'U', static_cast<uint8_t>(data.size())};
  frame.insert(frame.end(), data.begin(), data.end());
  uint8_t sum = 0;
  for (uint8_t b : frame) sum = static_cast<uint8_t>(sum + b);
  frame.push_back(static_cast<uint8_t>(-sum));
  return frame;
}

// The F5 capture: screen x 12..339, y 116..363, 4 bits a pixel, rows
// bottom-up, and its colour table of 6-bit values times 4.
constexpr int kCapX = 12, kCapY = 116, kCapW = 328, kCapH = 248;
constexpr size_t kCapSize = 40790, kTableAt = 54, kPixelsAt = 118, kRowBytes = 164;

// The colour a window shows for a capture pixel: its 6-bit values times
// 255/63, rounded.
uint32_t CaptureRgb(const Bytes& bmp, int x, int y) {
  const uint8_t b = bmp[kPixelsAt + static_cast<size_t>(kCapH - 1 - y) * kRowBytes + x / 2];
  const int index = x % 2 ? b & 0x0F : b >> 4;
  uint32_t rgb = 0;
  for (int k = 0; k < 3; ++k) {  // blue, green, red
    const uint32_t six = bmp[kTableAt + 4 * index + k] / 4u;
    rgb |= ((six * 255u + 31u) / 63u) << (8 * k);
  }
  return rgb;
}

class Run {
 public:
  Run(const xvfb::Server& x, const std::string& renderer, int scale)
      : x_(x), renderer_(renderer), s_(scale) {}

  // Starts the terminal, with the map events of the root window recorded
  // from before its start.
  void Start() {
    ASSERT_TRUE(pty_.ok());
    // The server resets when its last client leaves and takes no
    // connections for that moment.
    xvfb::WaitUntil(kWait,
                    [&] { return (watch_ = XOpenDisplay(x_.display().c_str())) != nullptr; });
    ASSERT_NE(watch_, nullptr);
    XSelectInput(watch_, DefaultRootWindow(watch_), SubstructureNotifyMask);
    XSync(watch_, False);
    ASSERT_TRUE(panel_.Start(
        R94PANEL_BIN,
        {"--device", pty_.slave(), "--scale", std::to_string(s_), "--renderer", renderer_},
        dir_.path()));
    win_ = xvfb::FindWindow(x_.display(), "r94panel", kWait);
    ASSERT_NE(win_, 0u) << panel_.err();
    ASSERT_TRUE(xvfb::Xdo({"windowfocus", "--sync", std::to_string(win_)}, kWait));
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
  void Key(const char* how, const char* key) { ASSERT_TRUE(xvfb::Xdo({how, key}, kWait)); }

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
    ASSERT_TRUE(xvfb::WaitUntil(kWait, [&] {
      return Grab(x_.display(), win_, before.x, before.y, before.w, before.h, &now) &&
             now != before;
    })) << "the window did not change";
  }
  Area Screen(int x, int y, int w, int h) {
    Area a;
    EXPECT_TRUE(Grab(x_.display(), win_, x * s_, y * s_, w * s_, h * s_, &a));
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
    const bool same = xvfb::WaitUntil(kWait, [&] {
      std::remove(dir_.File(name).c_str());
      if (!xvfb::Xdo({"key", "F5"}, kWait)) return false;
      Bytes bmp;
      if (!xvfb::WaitUntil(5s, [&] { return dir_.Read(name, &bmp) && bmp.size() == kCapSize; }))
        return false;
      const Area shown = Display();
      for (int y = 0; y < kCapH * s_; ++y)
        for (int x = 0; x < kCapW * s_; ++x) {
          const uint32_t want = CaptureRgb(bmp, x / s_, y / s_);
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
    ASSERT_TRUE(panel_.Signal(SIGTERM));
    int status = 0;
    ASSERT_TRUE(panel_.WaitExit(Seconds(30), &status));
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << status << "\n" << panel_.err();
  }

 private:
  const xvfb::Server& x_;
  std::string renderer_;
  int s_;
  e2e::TempDir dir_;
  e2e::Pty pty_;
  e2e::Child panel_;
  ::Display* watch_ = nullptr;
  Window win_ = 0;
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
  shots.push_back(r.Whole());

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

class Present : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Remember("DISPLAY", &display_was_);
    Remember("ASAN_OPTIONS", &asan_was_);
  }
  void TearDown() override {
    Restore("DISPLAY", display_was_);
    Restore("ASAN_OPTIONS", asan_was_);
  }
  void UseDisplay(const std::string& display) {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("R94PANEL_RENDERER");
    // The window libraries keep some memory to the end of the process; the
    // leak check of the program's own code runs in the unit tests.
    setenv("ASAN_OPTIONS",
           (asan_was_.empty() ? "" : asan_was_ + ":").append("detect_leaks=0").c_str(), 1);
  }

 private:
  static void Remember(const char* name, std::string* was) {
    const char* v = getenv(name);
    *was = v ? v : "";
  }
  static void Restore(const char* name, const std::string& was) {
    if (was.empty())
      unsetenv(name);
    else
      setenv(name, was.c_str(), 1);
  }
  std::string display_was_, asan_was_;
};

TEST_P(Present, BothPathsShowTheSamePixelsAsTheCapture) {
  const int scale = GetParam();
  xvfb::Server x;
  ASSERT_TRUE(x.Start(2048, 1600)) << x.error();
  UseDisplay(x.display());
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

}  // namespace
