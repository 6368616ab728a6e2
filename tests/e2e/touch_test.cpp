// The panel worked by the mouse end to end: the built r94panel in a real
// window under Xvfb with no window manager, its link on a pseudo-terminal,
// and real pointer events from xdotool (through the X server's own pointer,
// so the window gets them as an operator's would). Also full screen with no
// window manager, read back from the root window, and the fill fit.
//
// Every wait is on a real condition: a message on the link, the window's
// pixels, its geometry. The full state comes every 3 s on its own, so the
// helpers tell key messages and full states apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/window.h"

namespace {

using e2e::Bytes;
using e2e::Seconds;

using e2e::kWaitS;

using e2e::IsFullState;

// The colours of the panel's art as the window shows them (6-bit values
// times 255/63, rounded).
constexpr uint32_t kBlack = 0x000000, kDarkGrey = 0x828282, kDarkBlue = 0x0000A2,
                   kLightGrey = 0xC2C2C2, kWhite = 0xFFFFFF;

// A key image from the art sources, as window pixels, row by row.
std::vector<uint32_t> KeyArt(const std::string& name) {
  std::ifstream f(std::string(R94_ASSETS) + "/panel/keys.txt");
  std::string line;
  while (std::getline(f, line) && line != "image " + name + " 48 49") {
  }
  std::vector<uint32_t> px;
  for (int r = 0; r < 49 && std::getline(f, line); ++r)
    for (char c : line.substr(0, 48))
      px.push_back(c == '#' ? kBlack : c == '-' ? kDarkGrey : c == '.' ? kLightGrey : kWhite);
  return px;
}

struct Geometry {
  int x = 0, y = 0, w = 0, h = 0;
};

Geometry WindowGeometry(const std::string& display, Window w) {
  xvfb::Connection c(display);
  XWindowAttributes a;
  if (!c.get() || !XGetWindowAttributes(c.get(), w, &a)) return {};
  return {a.x, a.y, a.width, a.height};
}

class TouchTest : public ::testing::Test {
 protected:
  // Xvfb of w x h with no window manager, the terminal in its window with
  // `args`, its start-up messages read and the focus on it.
  void Start(int w, int h, const std::vector<std::string>& args) {
    ASSERT_TRUE(win_.StartServer(e2e::kSlowRepeat, w, h));
    ASSERT_TRUE(pty_.ok());
    std::vector<std::string> all = {"--device", pty_.slave()};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(win_.StartPanel(all, dir_.path()));
    ASSERT_TRUE(e2e::ReadStartup(pty_, 0));
    window_ = win_.window;
    ASSERT_TRUE(win_.Focus());
  }

  bool Xdo(const std::vector<std::string>& args) { return win_.Xdo(args); }

  std::string Id() const { return std::to_string(window_); }

  // The pointer to (x, y) of the window.
  void MoveTo(int x, int y) {
    ASSERT_TRUE(
        Xdo({"mousemove", "--sync", "--window", Id(), std::to_string(x), std::to_string(y)}));
  }

  void ExpectKey(uint8_t type, uint8_t index) { e2e::ExpectKey(pty_, type, index); }

  void ExpectState(uint8_t* last, uint8_t want) { e2e::ExpectState(pty_, last, want); }

  // Waits until the 48 x 49 pixels at (x, y) of `w` are `art`.
  bool WindowShows(Window w, int x, int y, const std::vector<uint32_t>& art) {
    return e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
      xvfb::Image img;
      if (!xvfb::Capture(win_.display(), w, &img) || img.w < x + 48 || img.h < y + 49) return false;
      for (int r = 0; r < 49; ++r)
        for (int c = 0; c < 48; ++c)
          if (img.At(x + c, y + r) != art[static_cast<size_t>(r) * 48 + static_cast<size_t>(c)])
            return false;
      return true;
    });
  }

  void EndWithEsc() {
    EXPECT_TRUE(Xdo({"key", "Escape"}));
    int status = 0;
    EXPECT_TRUE(panel_.WaitExit(Seconds(kWaitS), &status)) << "still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << panel_.err();
    EXPECT_EQ(panel_.err().find("Sanitizer"), std::string::npos) << panel_.err();
  }

  e2e::TempDir dir_;
  e2e::Pty pty_;
  e2e::PanelWindow win_;
  e2e::Child& panel_ = win_.panel;
  Window window_ = 0;
};

// At scale 1 the window's pixels are the screen's: F1's image is at
// (368, 126), the knob's centre at (527, 256).
constexpr int kF1X = 368, kF1Y = 126;

TEST_F(TouchTest, HoldingTheButtonOnF1HoldsF1AndShowsItPressed) {
  Start(1280, 1024, {"--scale", "1"});
  const std::vector<uint32_t> raised = KeyArt("F1Key"), pressed = KeyArt("F1KeyP");
  ASSERT_EQ(pressed.size(), 48u * 49u);
  ASSERT_TRUE(WindowShows(window_, kF1X, kF1Y, raised));
  MoveTo(kF1X + 24, kF1Y + 24);
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ExpectKey('l', 0x00);
  EXPECT_TRUE(WindowShows(window_, kF1X, kF1Y, pressed)) << "no pressed image while held";
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  ExpectKey('L', 0x00);
  EXPECT_TRUE(WindowShows(window_, kF1X, kF1Y, raised));
  EndWithEsc();
}

TEST_F(TouchTest, APressThatMovesOffItsKeyReleasesIt) {
  Start(1280, 1024, {"--scale", "1"});
  MoveTo(392, 210);  // F2
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ExpectKey('l', 0x03);
  MoveTo(392, 180);  // between F1 and F2
  ExpectKey('L', 0x03);
  MoveTo(392, 150);  // onto F1: nothing, the press began elsewhere
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  // The next key message is the next press's: nothing came in between.
  MoveTo(392, 330);  // F4
  ASSERT_TRUE(Xdo({"click", "1"}));
  ExpectKey('l', 0x01);
  ExpectKey('L', 0x01);
  EndWithEsc();
}

// A click on a position's mark moves the switch there one position at a
// time; the wheel over the knob turns it a position a notch, and a drag on
// the knob turns it step by step.
TEST_F(TouchTest, TheSwitchFollowsClicksTheWheelAndDrags) {
  Start(1280, 1024, {"--scale", "1"});
  uint8_t state = 0x01;                 // position 0
  MoveTo(448 + 94 + 10, 181 + 6 + 14);  // position 3's box marked N
  ASSERT_TRUE(Xdo({"click", "1"}));
  for (uint8_t want : {0x02, 0x03, 0x04}) ExpectState(&state, want);
  MoveTo(527, 256);
  ASSERT_TRUE(Xdo({"click", "4"}));  // the wheel one notch away
  ExpectState(&state, 0x05);
  ASSERT_TRUE(Xdo({"click", "5", "click", "5"}));
  ExpectState(&state, 0x04);
  ExpectState(&state, 0x03);
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  MoveTo(527 - 20, 256);
  ExpectState(&state, 0x02);
  MoveTo(527 - 33, 256);
  ExpectState(&state, 0x01);
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  EndWithEsc();
}

// Losing the window's picture under a held button lets go: the window
// unmapped (as minimised), and the picture moved by a full-screen change.
TEST_F(TouchTest, AHeldKeyIsLetGoWhenTheWindowGoesOrChanges) {
  Start(1024, 768, {"--scale", "1"});
  MoveTo(392, 210);
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ExpectKey('l', 0x03);
  ASSERT_TRUE(Xdo({"windowunmap", "--sync", Id()}));
  ExpectKey('L', 0x03);
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  ASSERT_TRUE(Xdo({"windowmap", "--sync", Id()}));
  ASSERT_TRUE(Xdo({"windowfocus", "--sync", Id()}));
  MoveTo(392, 150);
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ExpectKey('l', 0x00);
  ASSERT_TRUE(Xdo({"key", "alt+Return"}));
  ExpectKey('L', 0x00);
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  EndWithEsc();
}

// The root window read back: the panel's band whole and centred at the
// largest whole scale, the letterbox black.
struct Expected {
  int scale, x, y;  // the screen's place on the root window
};
void ExpectPanelAt(const xvfb::Image& root, const Expected& e, const std::string& what) {
  const struct {
    int x, y;
    uint32_t rgb;
  } points[] = {
      {0, 104, kLightGrey}, {639, 104, kLightGrey}, {0, 375, kLightGrey}, {639, 375, kLightGrey},
      {0, 103, kBlack},     {639, 376, kBlack},     {8, 112, kDarkBlue},  {343, 367, kDarkBlue},
      {12, 116, kBlack},    {350, 150, kDarkGrey},  {368, 126, kBlack},   {370, 128, kWhite},
  };
  for (const auto& p : points)
    for (int dy = 0; dy < e.scale; ++dy)
      for (int dx = 0; dx < e.scale; ++dx) {
        const int x = e.x + p.x * e.scale + dx, y = e.y + p.y * e.scale + dy;
        ASSERT_TRUE(x >= 0 && y >= 0 && x < root.w && y < root.h) << what;
        EXPECT_EQ(root.At(x, y), p.rgb) << what << ": screen " << p.x << "," << p.y;
      }
  if (e.x > 0) {
    EXPECT_EQ(root.At(e.x - 1, e.y + 200 * e.scale), kBlack) << what << ": left of the band";
  }
  if (e.x + 640 * e.scale < root.w) {
    EXPECT_EQ(root.At(e.x + 640 * e.scale, e.y + 200 * e.scale), kBlack) << what;
  }
}

bool RootShowsPanel(const std::string& display, int w, int h, const Expected& e) {
  return e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    xvfb::Connection c(display);
    xvfb::Image root;
    if (!c.get() || !xvfb::Capture(display, DefaultRootWindow(c.get()), &root)) return false;
    if (root.w != w || root.h != h) return false;
    const int x = e.x + 370 * e.scale, y = e.y + 128 * e.scale;  // F1's white edge
    return root.At(x, y) == kWhite && root.At(e.x + 8 * e.scale, e.y + 112 * e.scale) == kDarkBlue;
  });
}

xvfb::Image Root(const std::string& display) {
  xvfb::Connection c(display);
  xvfb::Image root;
  if (c.get()) xvfb::Capture(display, DefaultRootWindow(c.get()), &root);
  return root;
}

class FullScreenTest : public TouchTest,
                       public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(FullScreenTest, ShowsTheWholePanelCentredWithNoWindowManager) {
  const auto [w, h] = GetParam();
  Start(w, h, {"--fullscreen"});
  const int s = std::min(w / 640, h / 480);
  const Expected e{s, (w - 640 * s) / 2, (h - 480 * s) / 2};
  const std::string what = std::to_string(w) + "x" + std::to_string(h);
  ASSERT_TRUE(RootShowsPanel(win_.display(), w, h, e)) << what;
  const Geometry g = WindowGeometry(win_.display(), window_);
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(g.w, w);
  EXPECT_EQ(g.h, h);
  ExpectPanelAt(Root(win_.display()), e, what);
  // The mouse finds F1 where it shows.
  MoveTo(e.x + 392 * s, e.y + 150 * s);
  ASSERT_TRUE(Xdo({"click", "1"}));
  ExpectKey('l', 0x00);
  ExpectKey('L', 0x00);
  EndWithEsc();
}

INSTANTIATE_TEST_SUITE_P(Screens, FullScreenTest,
                         ::testing::Values(std::make_pair(1024, 768), std::make_pair(1280, 1024),
                                           std::make_pair(1920, 1080)));

TEST_F(TouchTest, AltEnterGoesToFullScreenAndBackWithNoWindowManager) {
  Start(1024, 768, {"--scale", "1"});
  const Geometry before = WindowGeometry(win_.display(), window_);
  EXPECT_EQ(before.w, 640);
  EXPECT_EQ(before.h, 480);
  ASSERT_TRUE(Xdo({"key", "alt+Return"}));
  ASSERT_TRUE(RootShowsPanel(win_.display(), 1024, 768, {1, 192, 144}));
  ExpectPanelAt(Root(win_.display()), {1, 192, 144}, "full screen");
  Geometry g;
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                           [&] {
                             g = WindowGeometry(win_.display(), window_);
                             return g.w == 1024 && g.h == 768 && g.x == 0 && g.y == 0;
                           }))
      << g.x << "," << g.y << " " << g.w << "x" << g.h;
  ASSERT_TRUE(Xdo({"key", "alt+Return"}));
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS),
                           [&] {
                             g = WindowGeometry(win_.display(), window_);
                             return g.w == before.w && g.h == before.h && g.x == before.x &&
                                    g.y == before.y;
                           }))
      << g.x << "," << g.y << " " << g.w << "x" << g.h;
  EndWithEsc();
}

// The fill fit on a 1024 x 768 panel: the band as wide as the screen, so
// the display's frame (336 pixels wide on the screen) is at least one and a
// half times its size; and the mouse finds the keys where they show.
TEST_F(TouchTest, TheFillFitEnlargesTheDisplayAndKeepsTheKeysWhereTheyShow) {
  Start(1024, 768, {"--fullscreen", "--fit", "fill"});
  // F1's centre: the band (0, 104)..(639, 375) shown at (0, 166), 1024 x 435.
  const int f1x = 392 * 1024 / 640, f1y = 166 + (150 - 104) * 435 / 272;
  int left = -1, right = -1, top = -1, bottom = -1;
  ASSERT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    const xvfb::Image root = Root(win_.display());
    if (root.w != 1024) return false;
    left = right = top = bottom = -1;
    const int row = 384, column = 100;
    for (int x = 0; x < root.w; ++x)
      if (root.At(x, row) == kDarkBlue) {
        if (left < 0) left = x;
        right = x;
      }
    for (int y = 0; y < root.h; ++y)
      if (root.At(column, y) == kDarkBlue) {
        if (top < 0) top = y;
        bottom = y;
      }
    return left >= 0 && top >= 0;
  }));
  EXPECT_GE(2 * (right - left + 1), 3 * 336) << left << ".." << right;
  EXPECT_GE(2 * (bottom - top + 1), 3 * 256) << top << ".." << bottom;
  MoveTo(f1x, f1y);
  ASSERT_TRUE(Xdo({"mousedown", "1"}));
  ExpectKey('l', 0x00);
  ASSERT_TRUE(Xdo({"mouseup", "1"}));
  ExpectKey('L', 0x00);
  EndWithEsc();
}

}  // namespace
