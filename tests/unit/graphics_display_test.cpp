// The CPU side of showing the screen (palette, conversion, letterbox) and
// the headless display, which must cost nothing and never block a wake-up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "graphics/panel.h"
#include "platform/display.h"
#include "platform/wake.h"

namespace {

TEST(Display, PaletteBecomesEightBitRgb) {
  uint32_t rgb[16];
  PaletteToRgb(PALETTE, rgb);
  EXPECT_EQ(rgb[0], 0xFF000000u);
  EXPECT_EQ(rgb[1], 0xFF828282u);  // 32 -> 130
  EXPECT_EQ(rgb[3], 0xFF0075FFu);  // 29 -> 117, 63 -> 255
  EXPECT_EQ(rgb[6], 0xFF00A2A2u);  // 40 -> 162
  EXPECT_EQ(rgb[9], 0xFFFF0000u);
  EXPECT_EQ(rgb[14], 0xFFC2C2C2u);  // 48 -> 194
  EXPECT_EQ(rgb[15], 0xFFFFFFFFu);
}

TEST(Display, ConvertsEveryPixelIntoAPitchedBuffer) {
  uint32_t rgb[16];
  for (int c = 0; c < 16; ++c) rgb[c] = 0xFF000000u | static_cast<uint32_t>(c * 0x111111);
  std::vector<uint8_t> screen(kDisplayW * kDisplayH);
  for (size_t i = 0; i < screen.size(); ++i)
    screen[i] = static_cast<uint8_t>((i * 7 + i / 640) & 15);
  const int pitch = kDisplayW + 16;
  std::vector<uint32_t> out(static_cast<size_t>(pitch) * kDisplayH, 0xDEADBEEFu);
  ConvertScreen(screen.data(), rgb, out.data(), pitch);
  for (int y = 0; y < kDisplayH; ++y) {
    for (int x = 0; x < kDisplayW; ++x)
      ASSERT_EQ(out[y * pitch + x], rgb[screen[y * kDisplayW + x]]) << x << "," << y;
    for (int x = kDisplayW; x < pitch; ++x) ASSERT_EQ(out[y * pitch + x], 0xDEADBEEFu);
  }
}

TEST(Display, FitsTheScreenAtAWholeScaleInTheMiddle) {
  struct Case {
    int w, h;
    ScreenRect want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
      {1300, 1000, {10, 20, 1280, 960}},  {1920, 1080, {320, 60, 1280, 960}},
      {1279, 2000, {319, 760, 640, 480}}, {3840, 2160, {640, 120, 2560, 1920}},
      {500, 400, {-70, -40, 640, 480}},
  };
  for (const auto& c : cases) {
    const ScreenRect r = FitScreen(c.w, c.h);
    EXPECT_EQ(r.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.want.h) << c.w << "x" << c.h;
  }
}

TEST(Display, FirstScaleIsTheRequestedOneOrWhatFitsTheDesktop) {
  EXPECT_EQ(InitialScale(3, 800, 600), 3);
  EXPECT_EQ(InitialScale(0, 1920, 1080), 2);
  EXPECT_EQ(InitialScale(0, 1280, 1024), 2);
  EXPECT_EQ(InitialScale(0, 1280, 1000), 1);  // no room left for a title bar at 2
  EXPECT_EQ(InitialScale(0, 3840, 2160), 4);
  EXPECT_EQ(InitialScale(0, 640, 480), 1);
}

TEST(Display, HeadlessOpensWithoutAWindowAndHasNoInput) {
  DisplayConfigure(true, 2, true, "/dev/ttyS0");
  ASSERT_EQ(DisplayOpen(PALETTE), 0);
  std::vector<uint8_t> screen(kDisplayW * kDisplayH, 3);
  DisplayPresent(screen.data());
  InputEvent ev[4];
  EXPECT_EQ(DisplayTakeInput(ev, 4), 0);
  DisplayClose();
}

// Headless, the main loop waits on the built-in waiter (platform/wake.h),
// without a limit for a wake-up: one that is lost is a loop that never runs
// again. Each wait runs on a thread of its own, and a
// wait still running at the deadline fails (and is then woken to end).
class WaitOnAThread {
 public:
  WaitOnAThread() : done_(finished_.get_future()) {
    thread_ = std::thread([this] {
      WaitMainLoop(-1);
      finished_.set_value();
    });
  }
  ~WaitOnAThread() {
    while (done_.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
      WakeMainLoop();
    thread_.join();
  }
  bool Returns() { return done_.wait_for(std::chrono::seconds(30)) == std::future_status::ready; }

 private:
  std::promise<void> finished_;
  std::future<void> done_;
  std::thread thread_;
};

TEST(Display, WakeUpIsNeverLost) {
  DisplayConfigure(true, 0, false, "");
  ASSERT_EQ(DisplayOpen(PALETTE), 0);
  ASSERT_FALSE(DisplayHasWindow());
  {
    // Before the wait: kept, so the wait returns.
    WakeMainLoop();
    WaitOnAThread wait;
    EXPECT_TRUE(wait.Returns()) << "a wake-up before the wait was lost";
  }
  for (int i = 0; i < 100; ++i) {
    // From another thread while waiting, or just before: the race of the
    // wake-up with the start of the wait, many times.
    WaitOnAThread wait;
    WakeMainLoop();
    ASSERT_TRUE(wait.Returns()) << "a wake-up during the wait was lost, round " << i;
  }
  {
    // One wake-up ends one wait: the next one waits out its limit (a lower
    // bound, which a loaded machine only lengthens).
    WakeMainLoop();
    {
      WaitOnAThread first;
      ASSERT_TRUE(first.Returns());
    }
    const auto start = std::chrono::steady_clock::now();
    WaitMainLoop(50);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(49))
        << "the wake-up ended two waits";
  }
  DisplayClose();
}

}  // namespace
