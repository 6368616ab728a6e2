// The built r94sim and r94panel together in a real window: r94sim plays a
// scenario on its pseudo-terminal, r94panel shows it under Xvfb, and the
// operator's keys are real X key events (xdotool). Each case checks both
// sides: what the controller received (the scenario's expectations, and so
// r94sim's exit status) and what the screen shows (the terminal's own F5
// captures, and the window read back).
//
// The screen's mode is seen only through the captures: F5 is pressed again
// until the capture named by the expected mode appears (or shows what is
// expected), each try bounded by a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/xvfb.h"

namespace {

using namespace std::chrono_literals;
using e2e::Bytes;
using e2e::Seconds;

constexpr const char* kSettings = "R94CLCD.CFG";
constexpr int kWaitS = 30;
constexpr int kScenarioS = 90;
constexpr int kScale = 2;

// A held key must not repeat within a case.
const std::vector<std::string> kSlowRepeat = {"-ardelay", "5000", "-arinterval", "1000"};

bool Xdo(const std::vector<std::string>& args) {
  return xvfb::Xdo(args, std::chrono::seconds(kWaitS));
}

// --- The capture file ----------------------------------------------------------
// 328 x 248 pixels: the 320 x 240 frame and the 4 black pixels of the ring
// round it, rows bottom-up, two pixels a byte, the left one in the high half.
constexpr int kBmpW = 328, kBmpH = 248, kRing = 4;
constexpr size_t kBmpBytes = 40790, kPixelsAt = 118, kRowBytes = 164;

struct Capture {
  Bytes bmp;
  // Palette index of the capture's pixel (col, top-down row).
  int Raw(int col, int row) const {
    const uint8_t b = bmp[kPixelsAt + static_cast<size_t>(kBmpH - 1 - row) * kRowBytes + col / 2];
    return col % 2 ? b & 0x0F : b >> 4;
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
};

// Colours by palette index (src/ui/widgets.h).
constexpr int kBlack = 0, kShade = 1, kKeyBlue = 3, kLcdGreen = 5, kCyan = 7, kYellow = 13,
              kFace = 14, kWhite = 15;

// The soft-key zone of F(k+1), inside its light top and left edges and its
// dark bottom and right ones: frame (271, 11 + 60k)..(309, 49 + 60k).
int KeyTextPixels(const Capture& c, int k) {
  return c.Count(271, 11 + 60 * k, 309, 49 + 60 * k, kYellow);
}

// The old LCD of the overlay at frame (3, 213), 103 x 24, and its green face.
constexpr int kLcdX = 3, kLcdY = 213;
int LcdGreen(const Capture& c) {
  return c.Count(kLcdX + 2, kLcdY + 2, kLcdX + 100, kLcdY + 21, kLcdGreen);
}
// Ink in the hex status line of the overlay (frame rows 0..8 from x 3 on,
// left of the badges' top at y 10 and of the soft keys at x 270).
int HexLineInk(const Capture& c) { return c.Count(3, 0, 160, 8, kBlack); }

// --- The window ----------------------------------------------------------------
// The panel's screen is 640 x 480, drawn at a whole scale into the middle of
// the window.
struct Shot {
  xvfb::Image img;
  int scale = 0, ox = 0, oy = 0;
  bool Fit() {
    scale = std::min(img.w / 640, img.h / 480);
    ox = (img.w - 640 * scale) / 2;
    oy = (img.h - 480 * scale) / 2;
    return scale > 0;
  }
  // The window's pixels over screen (x0, y0)..(x1, y1), inclusive.
  std::vector<uint32_t> Region(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> v;
    for (int y = y0 * scale; y < (y1 + 1) * scale; ++y)
      for (int x = x0 * scale; x < (x1 + 1) * scale; ++x) v.push_back(img.At(ox + x, oy + y));
    return v;
  }
};

// The key images of F(k+1) at screen (368, 126 + 60k), 48 x 49.
struct ScreenBox {
  int x0, y0, x1, y1;
};
constexpr ScreenBox KeyImage(int k) { return {368, 126 + 60 * k, 415, 174 + 60 * k}; }

class SimWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    Restore("DISPLAY", display_was_);
    Restore("ASAN_OPTIONS", asan_was_);
  }

  // Xvfb, r94sim playing `scenario` on its pseudo-terminal, and r94panel on
  // it in a window with the switch at position 0; the focus on the window.
  void Start(const std::string& scenario) {
    ASSERT_TRUE(x_.Start(1280, 1024, kSlowRepeat)) << x_.error();
    ASSERT_TRUE(dir_.Write(kSettings, {0}));
    // r94sim before the environment below: its leak check stays on.
    ASSERT_TRUE(sim_.Start(R94SIM_BIN,
                           {"--pty", "--scenario", std::string(R94_E2E_SCENARIOS) + "/" + scenario},
                           dir_.path()));
    ASSERT_TRUE(sim_.WaitStdout("\n", Seconds(kWaitS))) << sim_.err();
    const std::string slave = sim_.out().substr(0, sim_.out().find('\n'));
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave;

    Remember("DISPLAY", &display_was_);
    Remember("ASAN_OPTIONS", &asan_was_);
    setenv("DISPLAY", x_.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    // The window libraries keep some memory to the end of the process.
    setenv("ASAN_OPTIONS",
           (asan_was_.empty() ? "" : asan_was_ + ":").append("detect_leaks=0").c_str(), 1);
    ASSERT_TRUE(panel_.Start(R94PANEL_BIN, {"--device", slave, "--scale", std::to_string(kScale)},
                             dir_.path()));
    window_ = xvfb::FindWindow(x_.display(), "r94panel", std::chrono::seconds(kWaitS));
    if (window_ == 0) {
      int status = 0;
      const bool ended = panel_.WaitExit(Seconds(1), &status);
      FAIL() << "no window on " << x_.display()
             << (ended ? ", r94panel ended with status " + std::to_string(status)
                       : ", r94panel still running")
             << "\nr94panel:\n"
             << panel_.err() << "r94sim:\n"
             << sim_.err();
    }
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window_)}));
  }

  // F5 until SCR_<mode>.BMP appears and `shows` holds for it; an old file of
  // that name is removed first. The key may come in a pass before the one
  // that takes in the frame or the key that changes the screen.
  ::testing::AssertionResult CaptureUntil(
      uint8_t mode, Capture* c, const std::function<bool(const Capture&)>& shows = nullptr) {
    char name[16];
    std::snprintf(name, sizeof name, "SCR_%02X.BMP", mode);
    e2e::Deadline d = Seconds(kWaitS);
    while (!d.Passed()) {
      std::remove(dir_.File(name).c_str());
      if (!Xdo({"key", "F5"})) return ::testing::AssertionFailure() << "xdotool failed";
      const bool saved = xvfb::WaitUntil(2s, [&] { return dir_.Read(name, &c->bmp); });
      if (!saved) continue;
      if (c->bmp.size() != kBmpBytes)
        return ::testing::AssertionFailure() << name << " has " << c->bmp.size() << " bytes";
      if (!shows || shows(*c)) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "no " << name << " that shows it\nr94sim:\n"
                                         << sim_.err() << "r94panel:\n"
                                         << panel_.err();
  }

  bool ReadWindow(Shot* s) { return xvfb::Capture(x_.display(), window_, &s->img) && s->Fit(); }

  std::vector<uint32_t> WindowRegion(const ScreenBox& b) {
    Shot s;
    if (!ReadWindow(&s)) return {};
    return s.Region(b.x0, b.y0, b.x1, b.y1);
  }

  // r94sim's scenario ran to its end with every expectation met; then Esc
  // ends the terminal cleanly.
  void ExpectScenarioHeldAndEnd() {
    int status = 0;
    ASSERT_TRUE(sim_.WaitExit(Seconds(kScenarioS), &status)) << "scenario still running\n"
                                                             << sim_.err();
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim:\n"
                                            << sim_.err() << "r94panel:\n"
                                            << panel_.err();
    EXPECT_EQ(sim_.err().find("Sanitizer"), std::string::npos) << sim_.err();
    EXPECT_TRUE(Xdo({"key", "Escape"}));
    EXPECT_TRUE(panel_.WaitExit(Seconds(kWaitS), &status)) << "r94panel still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << panel_.err();
    EXPECT_EQ(panel_.err().find("Sanitizer"), std::string::npos) << panel_.err();
  }

  xvfb::Server x_;
  e2e::TempDir dir_;
  e2e::Child sim_;
  e2e::Child panel_;
  Window window_ = 0;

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

// The black ring round the display in every capture.
void ExpectRing(const Capture& c) {
  int ring = 0;
  for (int r = 0; r < kBmpH; ++r)
    for (int col = 0; col < kBmpW; ++col)
      if (r < kRing || r >= kBmpH - kRing || col < kRing || col >= kBmpW - kRing)
        ring += c.Raw(col, r) != kBlack;
  EXPECT_EQ(ring, 0) << "pixels of the ring that are not black";
}

// What every screen on the face draws: white top and left edge, dark bottom
// and right edge, and the four blue soft-key zones.
void ExpectFaceAndKeys(const Capture& c) {
  EXPECT_EQ(c.At(160, 0), kWhite);
  EXPECT_EQ(c.At(0, 120), kWhite);
  EXPECT_EQ(c.At(160, 239), kShade);
  EXPECT_EQ(c.At(319, 120), kShade);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE("soft key " + std::to_string(k + 1));
    EXPECT_EQ(c.At(272, 12 + 60 * k), kKeyBlue);
    EXPECT_EQ(c.At(308, 48 + 60 * k), kKeyBlue);
    EXPECT_EQ(c.At(310, 50 + 60 * k), kKeyBlue - 1) << "its shade";
  }
}

TEST_F(SimWindow, PowerOnPromptsThenTheSwitchChoosesTheScreen) {
  Start("power_on.scn");
  if (HasFatalFailure()) return;
  // The logo with "Power is off, push START and GO": "GO" on F2's zone only.
  Capture logo;
  ASSERT_TRUE(CaptureUntil(0x0C, &logo, [](const Capture& c) { return KeyTextPixels(c, 1) > 0; }));
  ExpectRing(logo);
  ExpectFaceAndKeys(logo);
  EXPECT_EQ(KeyTextPixels(logo, 0), 0) << "F1 has a label before the wheel question";
  EXPECT_EQ(KeyTextPixels(logo, 2), 0);
  EXPECT_EQ(logo.At(12, 12), kWhite) << "the logo's sunken white panel";

  // GO (the F2 key). Then "Changed grinding wheel?": "ANO" on F1, "NE" on F2.
  ASSERT_TRUE(Xdo({"key", "F2"}));
  Capture question;
  ASSERT_TRUE(
      CaptureUntil(0x0C, &question, [](const Capture& c) { return KeyTextPixels(c, 0) > 0; }));
  EXPECT_GT(KeyTextPixels(question, 1), 0);
  EXPECT_EQ(KeyTextPixels(question, 2), 0);

  // "ANO": the prompts end and the switch, at position 0, gives manual mode.
  ASSERT_TRUE(Xdo({"key", "F1"}));
  Capture manual;
  ASSERT_TRUE(CaptureUntil(0x00, &manual));
  ExpectRing(manual);
  ExpectFaceAndKeys(manual);
  // The cyan mode badge (10, 10)..(50, 50) over its shadow, the face beside it.
  EXPECT_EQ(manual.At(12, 12), kCyan);
  EXPECT_EQ(manual.At(48, 13), kCyan);
  EXPECT_EQ(manual.At(52, 52), kShade) << "the badge's drop shadow";
  EXPECT_EQ(manual.At(56, 5), kFace);
  EXPECT_GT(KeyTextPixels(manual, 0), 0) << "\"GO TO\" \"0\"";
  EXPECT_EQ(LcdGreen(manual), 0) << "no overlay";

  // Four steps right: position 4, set-up, with the yellow program badge
  // (60, 10)..(100, 50) and no mode badge.
  ASSERT_TRUE(Xdo({"key", "Right", "Right", "Right", "Right"}));
  Capture setup;
  ASSERT_TRUE(CaptureUntil(0x03, &setup));
  ExpectRing(setup);
  ExpectFaceAndKeys(setup);
  EXPECT_EQ(setup.At(62, 12), kYellow);
  EXPECT_EQ(setup.At(98, 13), kYellow);
  EXPECT_EQ(setup.At(12, 12), kFace);

  // And back: manual mode again, where F4 ends the scenario.
  ASSERT_TRUE(Xdo({"key", "Left", "Left", "Left", "Left"}));
  ASSERT_TRUE(CaptureUntil(0x00, &manual));
  EXPECT_EQ(manual.At(12, 12), kCyan);
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ExpectScenarioHeldAndEnd();
}

TEST_F(SimWindow, HeldF1IsSentPressedThenReleasedAndShowsPressed) {
  Start("held_key.scn");
  if (HasFatalFailure()) return;
  Capture manual;
  ASSERT_TRUE(CaptureUntil(0x00, &manual));
  const std::vector<uint32_t> f1Up = WindowRegion(KeyImage(0));
  const std::vector<uint32_t> f2Up = WindowRegion(KeyImage(1));
  ASSERT_EQ(f1Up.size(), size_t{48 * 49 * kScale * kScale});

  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  std::vector<uint32_t> f1Down;
  EXPECT_TRUE(xvfb::WaitUntil(std::chrono::seconds(kWaitS), [&] {
    f1Down = WindowRegion(KeyImage(0));
    return !f1Down.empty() && f1Down != f1Up;
  })) << "the F1 key image did not change while F1 is held";
  EXPECT_EQ(WindowRegion(KeyImage(1)), f2Up) << "F2's image changed with F1";

  ASSERT_TRUE(Xdo({"keyup", "F1"}));
  EXPECT_TRUE(xvfb::WaitUntil(std::chrono::seconds(kWaitS), [&] {
    return WindowRegion(KeyImage(0)) == f1Up;
  })) << "the F1 key image is not the released one again";
  ExpectScenarioHeldAndEnd();
}

TEST_F(SimWindow, F4UnderF3IsNotSentAndShowsTheOverlay) {
  Start("overlay_toggle.scn");
  if (HasFatalFailure()) return;
  Capture before;
  ASSERT_TRUE(CaptureUntil(0x00, &before));
  EXPECT_EQ(LcdGreen(before), 0);
  EXPECT_EQ(HexLineInk(before), 0);

  ASSERT_TRUE(Xdo({"keydown", "F3"}));
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ASSERT_TRUE(Xdo({"keyup", "F3"}));
  Capture after;
  ASSERT_TRUE(CaptureUntil(0x00, &after, [](const Capture& c) { return LcdGreen(c) > 0; }));
  ExpectRing(after);
  // The LCD's black double border and its green face, mostly free of
  // characters; the hex line's digits in ink at the top.
  EXPECT_EQ(after.At(kLcdX, kLcdY), kBlack);
  EXPECT_EQ(after.At(kLcdX + 102, kLcdY + 23), kBlack);
  EXPECT_EQ(after.At(kLcdX + 1, kLcdY + 12), kBlack);
  EXPECT_GT(LcdGreen(after), 99 * 20 / 2);
  EXPECT_GT(HexLineInk(after), 0);
  // The screen under it is still manual mode.
  EXPECT_EQ(after.At(12, 12), kCyan);

  // F4 alone is a key for the controller again; the scenario ends on it.
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ExpectScenarioHeldAndEnd();
}

}  // namespace
