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
#include <memory>
#include <string>
#include <vector>

#include "e2e/window.h"

namespace {

using e2e::Bytes;
using e2e::CaptureFile;
using e2e::kWaitS;
using e2e::Seconds;

constexpr const char* kSettings = "R94CLCD.CFG";
constexpr int kScale = 2;

// Colours by palette index (src/ui/widgets.h).
constexpr int kBlack = 0, kShade = 1, kKeyBlue = 3, kLcdGreen = 5, kCyan = 7, kYellow = 13,
              kFace = 14, kWhite = 15;

// The soft-key zone of F(k+1), inside its light top and left edges and its
// dark bottom and right ones: frame (271, 11 + 60k)..(309, 49 + 60k).
int KeyTextPixels(const CaptureFile& c, int k) {
  return c.Count(271, 11 + 60 * k, 309, 49 + 60 * k, kYellow);
}

// The old LCD of the overlay at frame (3, 213), 103 x 24, and its green face.
constexpr int kLcdX = 3, kLcdY = 213;
int LcdGreen(const CaptureFile& c) {
  return c.Count(kLcdX + 2, kLcdY + 2, kLcdX + 100, kLcdY + 21, kLcdGreen);
}
// Ink in the hex status line of the overlay (frame rows 0..8 from x 3 on,
// left of the badges' top at y 10 and of the soft keys at x 270).
int HexLineInk(const CaptureFile& c) { return c.Count(3, 0, 160, 8, kBlack); }

// --- The window ----------------------------------------------------------------
// The panel's screen is 640 x 480, drawn at a whole scale into the middle of
// the window.
struct Shot {
  xvfb::Image img;
  xvfb::Fit fit;
  bool Fit() {
    fit = xvfb::FitIn(img.w, img.h);
    return fit.scale > 0;
  }
  // The window's pixels over screen (x0, y0)..(x1, y1), inclusive.
  std::vector<uint32_t> Region(int x0, int y0, int x1, int y1) const {
    std::vector<uint32_t> v;
    for (int y = y0 * fit.scale; y < (y1 + 1) * fit.scale; ++y)
      for (int x = x0 * fit.scale; x < (x1 + 1) * fit.scale; ++x)
        v.push_back(img.At(fit.ox + x, fit.oy + y));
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
  // Xvfb, r94sim playing `scenario` on its pseudo-terminal, and r94panel on
  // it in a window with the switch at position 0; the focus on the window.
  void Start(const std::string& scenario) {
    // A held key must not repeat within a case.
    ASSERT_TRUE(win_.StartServer(e2e::kSlowRepeat));
    ASSERT_TRUE(dir_.Write(kSettings, Bytes{0}));
    ASSERT_TRUE(sim_.Start(R94SIM_BIN,
                           {"--pty", "--scenario", std::string(R94_E2E_SCENARIOS) + "/" + scenario},
                           dir_.path()));
    const std::string slave = sim_.FirstLine(Seconds(kWaitS));
    ASSERT_EQ(slave.rfind("/dev/pts/", 0), 0u) << slave << sim_.err();
    keep_ = std::make_unique<e2e::KeepOpen>(slave);
    ASSERT_TRUE(
        win_.StartPanel({"--device", slave, "--scale", std::to_string(kScale)}, dir_.path()))
        << "r94sim:\n"
        << sim_.CollectedErr();
    ASSERT_TRUE(win_.Focus());
  }

  bool Xdo(const std::vector<std::string>& args) { return win_.Xdo(args); }

  ::testing::AssertionResult CaptureUntil(
      uint8_t mode, CaptureFile* c,
      const std::function<bool(const CaptureFile&)>& shows = nullptr) {
    auto r = win_.CaptureUntil(dir_, mode, c, shows);
    if (!r) r << "r94sim:\n" << sim_.CollectedErr();
    return r;
  }

  bool ReadWindow(Shot* s) { return win_.Read(&s->img) && s->Fit(); }

  std::vector<uint32_t> WindowRegion(const ScreenBox& b) {
    Shot s;
    if (!ReadWindow(&s)) return {};
    return s.Region(b.x0, b.y0, b.x1, b.y1);
  }

  // r94sim's scenario ran to its end with every expectation met; then Esc
  // ends the terminal cleanly. Each of the scenario's steps has a deadline
  // of its own, counted from the terminal's first message; this one only
  // bounds the whole.
  void ExpectScenarioHeldAndEnd() {
    int status = 0;
    ASSERT_TRUE(sim_.WaitExit(Seconds(e2e::kStartS + kScenarioS), &status))
        << "scenario still running\n"
        << sim_.err();
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\nr94sim:\n"
                                            << sim_.err() << "r94panel:\n"
                                            << win_.panel.CollectedErr();
    EXPECT_EQ(sim_.err().find("Sanitizer"), std::string::npos) << sim_.err();
    EXPECT_TRUE(Xdo({"key", "Escape"}));
    EXPECT_TRUE(win_.panel.WaitExit(Seconds(kWaitS), &status)) << "r94panel still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << win_.panel.err();
    EXPECT_EQ(win_.panel.err().find("Sanitizer"), std::string::npos) << win_.panel.err();
  }

  static constexpr int kScenarioS = 90;
  e2e::TempDir dir_;
  e2e::Child sim_;
  std::unique_ptr<e2e::KeepOpen> keep_;  // r94sim's pty, until r94panel has ended
  e2e::PanelWindow win_;
};

// The black ring round the display in every capture.
void ExpectRing(const CaptureFile& c) {
  EXPECT_EQ(c.RingNotBlack(), 0) << "pixels of the ring that are not black";
}

// What every screen on the face draws: white top and left edge, dark bottom
// and right edge, and the four blue soft-key zones.
void ExpectFaceAndKeys(const CaptureFile& c) {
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
  CaptureFile logo;
  ASSERT_TRUE(
      CaptureUntil(0x0C, &logo, [](const CaptureFile& c) { return KeyTextPixels(c, 1) > 0; }));
  ExpectRing(logo);
  ExpectFaceAndKeys(logo);
  EXPECT_EQ(KeyTextPixels(logo, 0), 0) << "F1 has a label before the wheel question";
  EXPECT_EQ(KeyTextPixels(logo, 2), 0);
  EXPECT_EQ(logo.At(12, 12), kWhite) << "the logo's sunken white panel";

  // GO (the F2 key). Then "Changed grinding wheel?": "ANO" on F1, "NE" on F2.
  ASSERT_TRUE(Xdo({"key", "F2"}));
  CaptureFile question;
  ASSERT_TRUE(
      CaptureUntil(0x0C, &question, [](const CaptureFile& c) { return KeyTextPixels(c, 0) > 0; }));
  EXPECT_GT(KeyTextPixels(question, 1), 0);
  EXPECT_EQ(KeyTextPixels(question, 2), 0);

  // "ANO": the prompts end and the switch, at position 0, gives manual mode.
  ASSERT_TRUE(Xdo({"key", "F1"}));
  CaptureFile manual;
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
  CaptureFile setup;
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
  CaptureFile manual;
  ASSERT_TRUE(CaptureUntil(0x00, &manual));
  const std::vector<uint32_t> f1Up = WindowRegion(KeyImage(0));
  const std::vector<uint32_t> f2Up = WindowRegion(KeyImage(1));
  ASSERT_EQ(f1Up.size(), size_t{48 * 49 * kScale * kScale});

  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  std::vector<uint32_t> f1Down;
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    f1Down = WindowRegion(KeyImage(0));
    return !f1Down.empty() && f1Down != f1Up;
  })) << "the F1 key image did not change while F1 is held";
  EXPECT_EQ(WindowRegion(KeyImage(1)), f2Up) << "F2's image changed with F1";

  ASSERT_TRUE(Xdo({"keyup", "F1"}));
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    return WindowRegion(KeyImage(0)) == f1Up;
  })) << "the F1 key image is not the released one again";
  ExpectScenarioHeldAndEnd();
}

TEST_F(SimWindow, F4UnderF3IsNotSentAndShowsTheOverlay) {
  Start("overlay_toggle.scn");
  if (HasFatalFailure()) return;
  CaptureFile before;
  ASSERT_TRUE(CaptureUntil(0x00, &before));
  EXPECT_EQ(LcdGreen(before), 0);
  EXPECT_EQ(HexLineInk(before), 0);

  ASSERT_TRUE(Xdo({"keydown", "F3"}));
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ASSERT_TRUE(Xdo({"keyup", "F3"}));
  CaptureFile after;
  ASSERT_TRUE(CaptureUntil(0x00, &after, [](const CaptureFile& c) { return LcdGreen(c) > 0; }));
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
