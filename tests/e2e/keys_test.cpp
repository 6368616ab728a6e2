// The operator's keys end to end: the built r94panel in a real window under
// Xvfb, its link on a pseudo-terminal, and real key events from xdotool.
// The keys go through the X server's own keyboard (XTEST, to the window
// that has the focus), so they auto-repeat and follow the focus as typed
// keys do; xdotool's --window would send synthetic events past both.
//
// Every wait is on a real condition: a message on the link, a file, the
// program's exit. The link's full state comes every 3 s on its own, so the
// helpers tell key messages and full states apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/window.h"

namespace {

using e2e::Bytes;
using e2e::kFastRepeat;
using e2e::kSlowRepeat;
using e2e::kWaitS;
using e2e::Seconds;

constexpr const char* kSettings = "R94CLCD.CFG";

using e2e::IsFullState;

// A plain top-level window of the test's own, to take the focus.
class OtherWindow {
 public:
  explicit OtherWindow(const std::string& display) : d_(XOpenDisplay(display.c_str())) {
    if (!d_) return;
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 700, 0, 100, 100, 0, 0, 0);
    XStoreName(d_, w_, "other");
    XMapWindow(d_, w_);
    XSync(d_, False);
  }
  ~OtherWindow() {
    if (!d_) return;
    XDestroyWindow(d_, w_);
    XCloseDisplay(d_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  Window id() const { return w_; }
  bool Viewable() const {
    XWindowAttributes a;
    return d_ && XGetWindowAttributes(d_, w_, &a) && a.map_state == IsViewable;
  }

 private:
  Display* d_;
  Window w_ = 0;
};

// What a window manager sends when the operator clicks the close button.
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

class KeysTest : public ::testing::Test {
 protected:
  // Xvfb with `repeat` options, the terminal in its window with `settings`
  // (none when empty) at `settings_at` and `extra` options, its start-up
  // messages read and the focus on it.
  void Start(const std::vector<std::string>& repeat, const Bytes& settings = {},
             const std::vector<std::string>& extra = {},
             const std::string& settings_at = kSettings) {
    ASSERT_TRUE(win_.StartServer(repeat));
    ASSERT_TRUE(pty_.ok());
    if (!settings.empty()) {
      ASSERT_TRUE(dir_.Write(settings_at, settings));
    }
    std::vector<std::string> args = {"--device", pty_.slave(), "--scale", "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(win_.StartPanel(args, dir_.path()));
    const uint8_t prep = settings.empty() || settings[0] > 6 ? 0 : settings[0];
    ASSERT_TRUE(e2e::ReadStartup(pty_, prep));
    ASSERT_TRUE(win_.Focus());
  }

  bool Xdo(const std::vector<std::string>& args) { return win_.Xdo(args); }
  std::string Id(Window w) const { return win_.Id(w); }
  void Focus(Window w) { ASSERT_TRUE(win_.Focus(w)); }

  void ExpectKey(uint8_t type, uint8_t index) { e2e::ExpectKey(pty_, type, index); }

  void ExpectState(uint8_t* last, uint8_t want) { e2e::ExpectState(pty_, last, want); }

  // Esc: the program ends by itself, cleanly; returns the settings file.
  Bytes EndWithEsc() {
    EXPECT_TRUE(Xdo({"key", "Escape"}));
    return ExpectCleanExit();
  }

  Bytes ExpectCleanExit() {
    int status = 0;
    EXPECT_TRUE(win_.panel.WaitExit(Seconds(kWaitS), &status)) << "still running";
    EXPECT_TRUE(e2e::ExitedWith(status, 0)) << "status " << status << "\n" << win_.panel.err();
    EXPECT_EQ(win_.panel.err().find("Sanitizer"), std::string::npos) << win_.panel.err();
    Bytes saved;
    EXPECT_TRUE(dir_.Read(kSettings, &saved)) << "no settings file";
    return saved;
  }

  e2e::TempDir dir_;
  e2e::Pty pty_;
  e2e::PanelWindow win_;
};

TEST_F(KeysTest, FunctionKeysAreReportedWhenPressedAndWhenReleased) {
  Start(kSlowRepeat);
  const struct {
    const char* keys;
    uint8_t index;
  } cases[] = {{"F1", 0x00}, {"ctrl+F2", 0x03}, {"shift+F3", 0x02}, {"alt+F4", 0x01}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ASSERT_TRUE(Xdo({"keydown", c.keys}));
    ExpectKey('l', c.index);
    ASSERT_TRUE(Xdo({"keyup", c.keys}));
    ExpectKey('L', c.index);
  }
  // A tap, press and release together, is reported both ways.
  ASSERT_TRUE(Xdo({"key", "F1"}));
  ExpectKey('l', 0x00);
  ExpectKey('L', 0x00);
  EndWithEsc();
}

TEST_F(KeysTest, F4UnderAHeldF3IsNotSent) {
  Start(kSlowRepeat);
  ASSERT_TRUE(Xdo({"keydown", "F3"}));
  ExpectKey('l', 0x02);
  // The overlay toggle: nothing goes out for F4, pressed or released.
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ASSERT_TRUE(Xdo({"keyup", "F3"}));
  ExpectKey('L', 0x02);
  // Without F3, F4 is a key like the others.
  ASSERT_TRUE(Xdo({"key", "F4"}));
  ExpectKey('l', 0x01);
  ExpectKey('L', 0x01);
  EndWithEsc();
}

TEST_F(KeysTest, ArrowsMoveTheSwitchWithinItsRangeAndEscSavesIt) {
  Start(kSlowRepeat);
  // Left at position 0 stays; seven Rights end at 6 (state byte 7).
  ASSERT_TRUE(Xdo({"key", "Left", "Right", "Right", "Right", "Right", "Right", "Right", "Right"}));
  uint8_t state = 0x01;
  for (uint8_t want = 0x02; want <= 0x07; ++want) {
    ExpectState(&state, want);
  }
  EXPECT_EQ(EndWithEsc(), Bytes{6});
  // Nothing past position 6 went out before the end.
  const Bytes rest = pty_.Pending();
  for (size_t i = 0; i + 1 < rest.size(); i += 2) {
    if (rest[i] == 0x0F) {
      EXPECT_EQ(rest[i + 1], 0x07) << e2e::Hex(rest);
    }
  }
}

TEST_F(KeysTest, LetterAndKeypadKeysMoveTheSwitchAsTheArrowsDo) {
  Start(kSlowRepeat, {2});
  // Alt+M and a small m are no switch keys; M and K are, and so are the
  // keypad's arrows without Num Lock.
  ASSERT_TRUE(Xdo({"key", "alt+M", "m", "M", "K", "K", "M", "KP_Left", "KP_Left", "KP_Right"}));
  uint8_t state = 0x03;
  for (uint8_t want : {0x04, 0x03, 0x02, 0x03, 0x02, 0x01, 0x02}) {
    ExpectState(&state, want);
  }
  EXPECT_EQ(EndWithEsc(), Bytes{1});
}

TEST_F(KeysTest, F5SavesTheDisplayNamedByTheMode) {
  Start(kSlowRepeat);
  // Before any frame the mode is 0xFF.
  e2e::CaptureFile ff;
  ASSERT_TRUE(win_.CaptureUntil(dir_, 0xFF, &ff));

  // A status frame with mode 26, then F5 until its capture appears: the key
  // may be read in a pass before the one that takes the frame in.
  Bytes data(52 + 89, 0);
  data[52 + 36] = 26;  // DATA3.REZIM
  ASSERT_TRUE(pty_.Write(wire::Frame('U', data)));
  e2e::CaptureFile mode26;
  ASSERT_TRUE(win_.CaptureUntil(dir_, 0x1A, &mode26));

  for (const e2e::CaptureFile* c : {&ff, &mode26}) {
    EXPECT_EQ(c->RingNotBlack(), 0) << "pixels of the ring that are not black";
    EXPECT_GT(c->FrameNotBlack(), 0) << "the display inside the ring is all black";
  }

  // '?' has F5's code and saves too.
  ASSERT_TRUE(win_.CaptureUntil(dir_, 0x1A, &mode26, nullptr, "question"));
  EndWithEsc();
}

// --workdir: the settings file is read from and written to that folder and
// the captures land there, never in the current folder; F5 says where on
// stderr and for a moment in the window's title, and the picture in the
// window stays as it was.
TEST_F(KeysTest, WorkdirHoldsSettingsAndCapturesAndF5SaysWhere) {
  ASSERT_EQ(mkdir(dir_.File("work").c_str(), 0755), 0);
  // A file of the current folder's own, which must be neither read nor written.
  ASSERT_TRUE(dir_.Write(kSettings, {5}));
  Start(kSlowRepeat, {3}, {"--workdir", "work"}, "work/R94CLCD.CFG");
  const std::string title = xvfb::Title(win_.display(), win_.window);
  xvfb::Image during, after;

  ASSERT_TRUE(Xdo({"key", "F5"}));
  const std::string saved = "r94panel: saved " + dir_.File("work/SCR_FF.BMP") + "\n";
  EXPECT_TRUE(win_.panel.WaitStderr(saved, Seconds(kWaitS))) << win_.panel.err();
  EXPECT_TRUE(dir_.Exists("work/SCR_FF.BMP"));
  EXPECT_FALSE(dir_.Exists("SCR_FF.BMP"));
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    return xvfb::Title(win_.display(), win_.window) == title + " - saved SCR_FF.BMP";
  })) << xvfb::Title(win_.display(), win_.window);
  ASSERT_TRUE(xvfb::Capture(win_.display(), win_.window, &during));
  // The sign goes again by itself.
  EXPECT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] {
    return xvfb::Title(win_.display(), win_.window) == title;
  })) << xvfb::Title(win_.display(), win_.window);
  // The sign is in the title alone: the picture with it is the picture
  // without it. (Both come seconds after the start, when the first passes
  // have long drawn the whole picture.)
  ASSERT_TRUE(xvfb::Capture(win_.display(), win_.window, &after));
  EXPECT_TRUE(during.rgb == after.rgb) << "the window's picture changed with the sign";

  ASSERT_TRUE(Xdo({"key", "Right"}));
  uint8_t state = 0x04;
  ExpectState(&state, 0x05);
  ASSERT_TRUE(Xdo({"key", "Escape"}));
  int status = 0;
  ASSERT_TRUE(win_.panel.WaitExit(Seconds(kWaitS), &status)) << "still running";
  EXPECT_TRUE(e2e::ExitedWith(status, 0)) << win_.panel.err();
  Bytes kept;
  ASSERT_TRUE(dir_.Read("work/R94CLCD.CFG", &kept));
  EXPECT_EQ(kept, Bytes{4});
  ASSERT_TRUE(dir_.Read(kSettings, &kept));
  EXPECT_EQ(kept, Bytes{5}) << "the current folder's file was written";
}

struct LoseCase {
  const char* name;
  bool unmap;  // the window is unmapped (hidden) instead of losing the focus
};

void PrintTo(const LoseCase& c, std::ostream* os) { *os << c.name; }

class KeysLost : public KeysTest, public ::testing::WithParamInterface<LoseCase> {};

TEST_P(KeysLost, AHeldKeyIsReleasedWhenTheWindowLosesTheKeyboard) {
  Start(kSlowRepeat);
  OtherWindow other(win_.display());
  ASSERT_TRUE(e2e::WaitFor(std::chrono::seconds(kWaitS), [&] { return other.Viewable(); }));
  ASSERT_TRUE(Xdo({"keydown", "F2"}));
  ExpectKey('l', 0x03);
  if (GetParam().unmap) {
    ASSERT_TRUE(Xdo({"windowunmap", "--sync", Id(win_.window)}));
  } else {
    Focus(other.id());
  }
  // Released while the key is still down: the release it will never see.
  ExpectKey('L', 0x03);
  ASSERT_TRUE(Xdo({"keyup", "F2"}));
  if (GetParam().unmap) {
    ASSERT_TRUE(Xdo({"windowmap", "--sync", Id(win_.window)}));
  }
  Focus(win_.window);
  // Back with the focus, keys count again and nothing stale went out.
  ASSERT_TRUE(Xdo({"key", "F1"}));
  ExpectKey('l', 0x00);
  ExpectKey('L', 0x00);
  EndWithEsc();
}

INSTANTIATE_TEST_SUITE_P(Window, KeysLost,
                         ::testing::Values(LoseCase{"FocusToAnotherWindow", false},
                                           LoseCase{"Unmapped", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeysTest, ClosingTheWindowReleasesHeldKeysAndEndsAsEscDoes) {
  Start(kSlowRepeat, {3});
  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  ExpectKey('l', 0x00);
  ASSERT_TRUE(Xdo({"key", "Right"}));
  uint8_t state = 0x84;  // F1 held, position 3
  ExpectState(&state, 0x85);
  ASSERT_TRUE(RequestClose(win_.display(), win_.window));
  ExpectKey('L', 0x00);
  EXPECT_EQ(ExpectCleanExit(), Bytes{4});
  Xdo({"keyup", "F1"});
}

TEST_F(KeysTest, AutoRepeatRepeatsKeysAndKeepsFunctionKeysHeld) {
  Start(kFastRepeat);
  // One press of Right held down walks the switch to its end.
  ASSERT_TRUE(Xdo({"keydown", "Right"}));
  uint8_t state = 0x01;
  for (uint8_t want = 0x02; want <= 0x07; ++want) {
    ExpectState(&state, want);
  }
  ASSERT_TRUE(Xdo({"keyup", "Right"}));
  // F1 held through two full states (at least 3 s of repeats): one press,
  // then only full states that show it held, then one release.
  ASSERT_TRUE(Xdo({"keydown", "F1"}));
  ExpectKey('l', 0x00);
  for (int i = 0; i < 2; ++i) {
    Bytes got;
    ASSERT_TRUE(pty_.ReadMessage(&got, Seconds(kWaitS)));
    EXPECT_EQ(got, (Bytes{0x0F, 0x87})) << e2e::Hex(got);
  }
  ASSERT_TRUE(Xdo({"keyup", "F1"}));
  ExpectKey('L', 0x00);
  EndWithEsc();
}

}  // namespace
