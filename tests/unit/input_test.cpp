// The window's input into the key queue and the held keys, run as the main
// loop runs it: one ApplyInput and one SendSts a pass, the events that must
// wait carried over to the next pass.
#include "app/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/keys.h"
#include "app/monitor.h"
#include "link/com.h"
#include "link/panel_state.h"
#include "platform/fit.h"
#include "platform/pointer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Codes = std::vector<uint16_t>;

std::vector<Bytes> sent;
void Capture(const uint8_t* b, size_t n) { sent.emplace_back(b, b + n); }

InputEvent Down(Key k, uint8_t mods = 0, bool repeat = false) {
  return {InputKind::KeyDown, k, repeat, 0, mods};
}
InputEvent Up(Key k) { return {InputKind::KeyUp, k}; }
InputEvent Text(char c, uint8_t mods = 0) {
  return {InputKind::Text, Key::Other, false, static_cast<uint8_t>(c), mods};
}
InputEvent FocusLost() { return {InputKind::FocusLost}; }
InputEvent Quit() { return {InputKind::Quit}; }

Codes Drain() {
  Codes codes;
  while (KeyWaiting()) codes.push_back(ReadKeyCode());
  return codes;
}

std::string Show(const std::vector<Bytes>& msgs) {
  std::string s;
  char t[8];
  for (const Bytes& m : msgs) {
    for (uint8_t b : m) {
      std::snprintf(t, sizeof t, "%02X", b);
      s += t;
    }
    s += ' ';
  }
  return s;
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ComInitState();
    InitKbd();
    ResetPointers();
    MonitorConfigure(false, "");  // F11 and F12 switch its pages
    Prep = 0;
    LCDOn = 0;
    ComSend = Capture;
    while (SendPending()) SendSts();  // the start-up messages
    sent.clear();
  }
  void TearDown() override {
    ComSend = nullptr;
    InitKbd();
    ResetPointers();
    MonitorConfigure(false, "");
    LCDOn = 0;
  }

  // Passes until every event is applied and nothing is left to send; the
  // messages sent meanwhile. The key queue is left alone.
  std::vector<Bytes> Run(std::vector<InputEvent> ev, bool* closed = nullptr) {
    bool quit = false;
    size_t at = 0;
    for (int pass = 0; pass < 50 && (at < ev.size() || SendPending()); ++pass) {
      SendSts();
      if (!quit && at < ev.size())
        at += ApplyInput(ev.data() + at, static_cast<int>(ev.size() - at), &quit);
    }
    EXPECT_FALSE(SendPending());
    if (closed) *closed = quit;
    return sent;
  }

  // The same, with the main loop's handling of one key a pass, so that the
  // switch moves as it does in the terminal.
  std::vector<Bytes> RunLoop(std::vector<InputEvent> ev) {
    bool quit = false;
    size_t at = 0;
    for (int pass = 0; pass < 80 && (at < ev.size() || SendPending() || KeyWaiting()); ++pass) {
      SendSts();
      if (at < ev.size()) at += ApplyInput(ev.data() + at, static_cast<int>(ev.size() - at), &quit);
      MoveSwitch(TakeKey());
    }
    EXPECT_FALSE(SendPending());
    EXPECT_FALSE(KeyWaiting());
    return sent;
  }

  // Starts with the switch at `prep`, its full state already sent.
  void StartAt(uint8_t prep) {
    Prep = prep;
    while (SendPending()) SendSts();
    sent.clear();
  }
};

// Each key with a code of its own, through the window's names and
// modifiers: the codes the PC's BIOS puts into its buffer for it, and what
// the main loop does with the key. Only the final code counts: none of the
// modified function and cursor keys moves the switch, captures or quits,
// though Shift+arrows move like arrows; with several modifiers held Alt
// counts before Ctrl and Ctrl before Shift, and either Alt counts as Alt.
TEST_F(InputTest, EveryKeyGivesItsBiosCodeAndItsAction) {
  using A = KeyAction;
  constexpr uint8_t kShift = kInputShift, kCtrl = kInputCtrl, kAlt = kInputAlt;
  const struct {
    const char* name;
    InputEvent ev;
    Codes codes;
    KeyAction action;
  } cases[] = {
      {"F5", Down(Key::F5), {0, 0x3F}, A::Capture},
      {"Shift+F5", Down(Key::F5, kShift), {0, 0x58}, A::None},
      {"Ctrl+F5", Down(Key::F5, kCtrl), {0, 0x62}, A::None},
      {"Alt+F5", Down(Key::F5, kAlt), {0, 0x6C}, A::None},
      {"right Alt+F5", Down(Key::F5, kInputAltGr), {0, 0x6C}, A::None},
      {"Alt before Ctrl and Shift", Down(Key::F5, kAlt | kCtrl | kShift), {0, 0x6C}, A::None},
      {"Ctrl before Shift", Down(Key::F5, kCtrl | kShift), {0, 0x62}, A::None},
      {"F6", Down(Key::F6), {0, 0x40}, A::None},
      {"F7", Down(Key::F7), {0, 0x41}, A::None},
      {"Shift+F7", Down(Key::F7, kShift), {0, 0x5A}, A::None},
      {"F8", Down(Key::F8), {0, 0x42}, A::None},
      {"Ctrl+F8", Down(Key::F8, kCtrl), {0, 0x65}, A::None},
      {"F9", Down(Key::F9), {0, 0x43}, A::None},
      {"Alt+F9", Down(Key::F9, kAlt), {0, 0x70}, A::None},
      {"F10", Down(Key::F10), {0, 0x44}, A::None},
      {"Alt+F10", Down(Key::F10, kAlt), {0, 0x71}, A::None},
      {"F11", Down(Key::F11), {0, 0x85}, A::None},
      {"F12", Down(Key::F12), {0, 0x86}, A::None},
      {"Ctrl+F12", Down(Key::F12, kCtrl), {0, 0x8A}, A::None},
      {"Left", Down(Key::Left), {0, 0x4B}, A::SwitchLeft},
      {"Shift+Left", Down(Key::Left, kShift), {0, 0x4B}, A::SwitchLeft},
      {"Ctrl+Left", Down(Key::Left, kCtrl), {0, 0x73}, A::None},
      {"Alt+Left", Down(Key::Left, kAlt), {0, 0x9B}, A::None},
      {"Right", Down(Key::Right), {0, 0x4D}, A::SwitchRight},
      {"Shift+Right", Down(Key::Right, kShift), {0, 0x4D}, A::SwitchRight},
      {"Ctrl+Right", Down(Key::Right, kCtrl), {0, 0x74}, A::None},
      {"Alt+Right", Down(Key::Right, kAlt), {0, 0x9D}, A::None},
      {"auto-repeat repeats the code", Down(Key::Right, 0, true), {0, 0x4D}, A::SwitchRight},
      {"Up", Down(Key::Up), {0, 0x48}, A::None},
      {"Down", Down(Key::Down), {0, 0x50}, A::None},
      {"Ctrl+Down", Down(Key::Down, kCtrl), {0, 0x91}, A::None},
      {"Home", Down(Key::Home), {0, 0x47}, A::None},
      {"End", Down(Key::End), {0, 0x4F}, A::None},
      {"PageUp", Down(Key::PageUp), {0, 0x49}, A::None},
      {"PageDown", Down(Key::PageDown), {0, 0x51}, A::None},
      {"Ctrl+PageDown", Down(Key::PageDown, kCtrl), {0, 0x76}, A::None},
      {"Insert", Down(Key::Insert), {0, 0x52}, A::None},
      {"Delete", Down(Key::Delete), {0, 0x53}, A::None},
      {"Alt+Delete", Down(Key::Delete, kAlt), {0, 0xA3}, A::None},
      {"Escape", Down(Key::Escape), {27}, A::Quit},
      {"Shift+Esc", Down(Key::Escape, kShift), {27}, A::Quit},
      {"Ctrl+Esc", Down(Key::Escape, kCtrl), {27}, A::Quit},
      {"Alt+Esc is no Esc", Down(Key::Escape, kAlt), {0, 0x01}, A::None},
      {"Enter", Down(Key::Enter), {13}, A::None},
      {"Ctrl+Enter", Down(Key::Enter, kCtrl), {10}, A::None},
      {"Backspace", Down(Key::Backspace), {8}, A::None},
      {"Ctrl+Backspace", Down(Key::Backspace, kCtrl), {0x7F}, A::None},
      {"Tab", Down(Key::Tab), {9}, A::None},
      {"Shift+Tab", Down(Key::Tab, kShift), {0, 0x0F}, A::None},
      {"a character key's press gives nothing", Down(Key::Other, kShift), {}, A::None},
      {"a release gives nothing", Up(Key::Right), {}, A::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InitKbd();
    bool closed = false;
    EXPECT_EQ(ApplyInput(&c.ev, 1, &closed), 1);
    EXPECT_EQ(Drain(), c.codes);
    EXPECT_FALSE(closed);
    InitKbd();
    ApplyInput(&c.ev, 1, &closed);
    EXPECT_EQ(TakeKey(), c.action);
    EXPECT_FALSE(KeyWaiting()) << "one key is taken whole";
  }
}

// A character comes once, from its text; with Ctrl or the left Alt the PC
// keyboard gives no character at all.
TEST_F(InputTest, CharactersComeOnceFromTheirText) {
  const struct {
    const char* name;
    std::vector<InputEvent> ev;
    Codes codes;
  } cases[] = {
      {"M", {Down(Key::Other, kInputShift), Text('M', kInputShift), Up(Key::Other)}, {'M'}},
      {"K", {Text('K', kInputShift)}, {'K'}},
      {"?", {Text('?', kInputShift)}, {'?'}},
      {"m", {Text('m')}, {'m'}},
      {"Ctrl+M", {Text('M', kInputCtrl | kInputShift)}, {}},
      {"Alt+M", {Text('M', kInputAlt | kInputShift)}, {}},
      {"right Alt's third character", {Text('@', kInputAltGr)}, {'@'}},
      {"two characters in order", {Text('K', kInputShift), Text('M', kInputShift)}, {'K', 'M'}},
  };
  for (const auto& c : cases) {
    InitKbd();
    bool closed = false;
    EXPECT_EQ(ApplyInput(c.ev.data(), static_cast<int>(c.ev.size()), &closed),
              static_cast<int>(c.ev.size()))
        << c.name;
    EXPECT_EQ(Drain(), c.codes) << c.name;
  }
}

TEST_F(InputTest, FunctionKeysWithAnyModifierOnlySetTheirHeldFlags) {
  const Key keys[] = {Key::F1, Key::F2, Key::F3, Key::F4};
  int16_t* const flags[] = {&Fn1, &Fn2, &Fn3, &Fn4};
  const uint8_t mods[] = {0,         kInputShift, kInputCtrl,
                          kInputAlt, kInputAltGr, kInputShift | kInputCtrl | kInputAlt};
  for (int k = 0; k < 4; ++k)
    for (uint8_t m : mods) {
      InitKbd();
      const InputEvent held[] = {Down(keys[k], m), Down(keys[k], m, true), Down(keys[k], m, true)};
      bool closed = false;
      EXPECT_EQ(ApplyInput(held, 3, &closed), 3);
      EXPECT_EQ(*flags[k], 1) << "F" << k + 1 << " mods " << int{m};
      EXPECT_FALSE(KeyWaiting()) << "F" << k + 1 << " mods " << int{m};
      SendSts();
      const InputEvent up = Up(keys[k]);
      EXPECT_EQ(ApplyInput(&up, 1, &closed), 1);
      EXPECT_EQ(*flags[k], 0) << "F" << k + 1 << " mods " << int{m};
      SendSts();
    }
}

// Every change of a held key is reported, even when the press and the
// release come in the same batch of window events. Each batch comes once the
// one before it is reported (one key action after another); the changes of
// different keys in one batch go out in the transmitter's order, F1 to F4,
// as keys that changed within one pass.
TEST_F(InputTest, EveryHeldKeyChangeIsReportedInOrder) {
  using Batches = std::vector<std::vector<InputEvent>>;
  const struct {
    const char* name;
    Batches batches;
    std::string messages;
    uint8_t overlay;  // LCDOn at the end
  } cases[] = {
      {"a tap", {{Down(Key::F1), Up(Key::F1)}}, "6C00 4C00 ", 0},
      {"auto-repeat sends nothing more",
       {{Down(Key::F2), Down(Key::F2, 0, true), Down(Key::F2, 0, true), Up(Key::F2)}},
       "6C03 4C03 ",
       0},
      {"two keys released in press order",
       {{Down(Key::F1), Down(Key::F2), Up(Key::F1), Up(Key::F2)}},
       "6C00 6C03 4C00 4C03 ",
       0},
      {"two keys released in the other order",
       {{Down(Key::F1), Down(Key::F2)}, {Up(Key::F2)}, {Up(Key::F1)}},
       "6C00 6C03 4C03 4C00 ",
       0},
      {"two keys released in the other order in one batch: F1 first",
       {{Down(Key::F1), Down(Key::F2), Up(Key::F2), Up(Key::F1)}},
       "6C00 6C03 4C00 4C03 ",
       0},
      {"F2 and F1 pressed in one batch: F1 first",
       {{Down(Key::F2), Down(Key::F1)}, {Up(Key::F2)}, {Up(Key::F1)}},
       "6C00 6C03 4C03 4C00 ",
       0},
      {"a press behind a tap goes out before the tap's release",
       {{Down(Key::F1), Down(Key::F2), Up(Key::F1)}, {Up(Key::F2)}},
       "6C00 6C03 4C00 4C03 ",
       0},
      {"a release without its press", {{Up(Key::F3)}}, "", 0},
      {"focus lost releases every held key",
       {{Down(Key::F2), Down(Key::F3), FocusLost(), Up(Key::F2)}},
       "6C03 6C02 4C03 4C02 ",
       0},
      {"F4 under F3 is the local toggle",
       {{Down(Key::F3)}, {Down(Key::F4)}, {Up(Key::F4)}, {Up(Key::F3)}},
       "6C02 4C02 ",
       1},
      {"F4 before F3 in one batch is the local toggle too",
       {{Down(Key::F4), Down(Key::F3)}, {Up(Key::F4)}, {Up(Key::F3)}},
       "6C02 4C02 ",
       1},
      {"F4 and F3 released in one batch: F3 first, then F4 as a key of its own",
       {{Down(Key::F3)}, {Down(Key::F4)}, {Up(Key::F4), Up(Key::F3)}},
       "6C02 4C02 4C01 ",
       1},
  };
  for (const auto& c : cases) {
    SetUp();
    for (const auto& batch : c.batches) Run(batch);
    EXPECT_EQ(Show(sent), c.messages) << c.name;
    EXPECT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0) << c.name;
    EXPECT_EQ(LCDOn, c.overlay) << c.name;
  }
}

TEST_F(InputTest, F4UnderF3TogglesTheOverlayOncePerPress) {
  Run({Down(Key::F3), Down(Key::F4), Down(Key::F4, 0, true), Up(Key::F4)});
  EXPECT_EQ(LCDOn, 1);
  Run({Down(Key::F4), Up(Key::F4)});
  Run({Up(Key::F3)});
  EXPECT_EQ(LCDOn, 0);
  EXPECT_EQ(Show(sent), "6C02 4C02 ");
}

// Keys behind a held-key change that must wait wait with it: nothing is
// taken out of order.
TEST_F(InputTest, KeysBehindAWaitingChangeKeepTheirPlace) {
  const InputEvent ev[] = {Down(Key::F1), Up(Key::F1), Text('M', kInputShift)};
  bool closed = false;
  EXPECT_EQ(ApplyInput(ev, 3, &closed), 1);
  EXPECT_FALSE(KeyWaiting());
  SendSts();  // 'l' F1
  EXPECT_EQ(ApplyInput(ev + 1, 2, &closed), 2);
  EXPECT_EQ(Fn1, 0);
  EXPECT_EQ(Drain(), Codes{'M'});
}

// Esc, SIGTERM or the window closed with keys held: every release reaches
// the wire before the link closes, also behind a full state that is due.
TEST_F(InputTest, ShutdownSendsTheReleaseOfEveryHeldKey) {
  Run({Down(Key::F4), Down(Key::F1), Down(Key::F2), Down(Key::F3)});
  ASSERT_EQ(Fn1 & Fn2 & Fn3 & Fn4, 1);
  sent.clear();
  Prep = 5;  // the switch moved in the last pass: a full state first
  SendReleases();
  EXPECT_FALSE(SendPending());
  EXPECT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0);
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), (Bytes{0x0F, 0x06})) << "the full state, no key held";
  std::vector<Bytes> releases(sent.begin() + 1, sent.end());
  std::sort(releases.begin(), releases.end());
  EXPECT_EQ(releases, (std::vector<Bytes>{{'L', 0x00}, {'L', 0x01}, {'L', 0x02}, {'L', 0x03}}))
      << Show(sent);
  // Nothing held: nothing more to send.
  sent.clear();
  SendReleases();
  EXPECT_TRUE(sent.empty()) << Show(sent);
}

TEST_F(InputTest, ClosingTheWindowReleasesTheKeysAndStopsThere) {
  bool closed = false;
  const auto msgs =
      Run({Down(Key::F1), Down(Key::F4), Quit(), Down(Key::F2), Down(Key::Right)}, &closed);
  EXPECT_TRUE(closed);
  EXPECT_EQ(Show(msgs), "6C00 6C01 4C00 4C01 ");
  EXPECT_EQ(Fn2, 0);
  EXPECT_FALSE(KeyWaiting());
}

//-----------------------------------------------------------------------------
// The mouse and the fingers on the panel's picture
//-----------------------------------------------------------------------------
// At scale 1 window pixels are screen pixels.
const PictureFit kScale1 = FitPicture(FitMode::Whole, 640, 480);

struct Point {
  int x, y;
};
constexpr Point kF1{392, 150}, kF2{392, 210}, kF3{392, 270}, kF4{392, 330};
constexpr Point kKnobCentre{527, 256}, kDisplay{100, 200}, kOffPanel{300, 50};
Point PositionMark(int p) {
  const PanelArea a = kSwitchPositionArea[p];
  return {a.x + a.w / 2, a.y + a.h / 2};
}

InputEvent Mouse(PointerPhase ph, Point at) { return PointerInput(ph, 0, kScale1, at.x, at.y); }
InputEvent Press(Point at) { return Mouse(PointerPhase::Down, at); }
InputEvent MoveTo(Point at) { return Mouse(PointerPhase::Move, at); }
InputEvent Lift(Point at) { return Mouse(PointerPhase::Up, at); }
InputEvent Cancel() { return {InputKind::PointerCancel}; }
InputEvent WheelOn(Point at, int detents) {
  InputEvent e{InputKind::Wheel};
  e.detents = static_cast<int8_t>(detents);
  e.target = HitTest(kScale1, at.x, at.y);
  return e;
}

// Fingers as the window layer reports them: fractions of a 1024 x 768
// window showing the fill fit, turned into input events by the same slots.
class Fingers {
 public:
  InputEvent At(PointerPhase ph, int64_t id, Point screen) {
    // The window pixel whose centre shows screen pixel `screen`.
    const float ox = static_cast<float>(fit_.dst.x) +
                     (static_cast<float>(screen.x - fit_.src.x) + 0.5f) * fit_.dst.w / fit_.src.w;
    const float oy = static_cast<float>(fit_.dst.y) +
                     (static_cast<float>(screen.y - fit_.src.y) + 0.5f) * fit_.dst.h / fit_.src.h;
    return Report({ph, id, ox / 1024.0f, oy / 768.0f});
  }
  InputEvent Report(const FingerReport& r) {
    InputEvent e;
    ok_ = slots_.Translate(r, fit_, 1024, 768, &e);
    return e;
  }
  bool ok() const { return ok_; }

 private:
  PictureFit fit_ = FitPicture(FitMode::Fill, 1024, 768);
  FingerSlots slots_;
  bool ok_ = false;
};

// F3 held by one finger and F4 tapped by another is the overlay toggle, as
// on the keyboard: LCDOn flips and the controller hears nothing of F4.
TEST_F(InputTest, F4TappedUnderAFingerOnF3TogglesTheOverlay) {
  Fingers f;
  const InputEvent ev[] = {f.At(PointerPhase::Down, 7001, kF3), f.At(PointerPhase::Down, 42, kF4),
                           f.At(PointerPhase::Up, 42, kF4)};
  EXPECT_EQ(ev[0].kind, InputKind::PointerDown);
  EXPECT_EQ(ev[1].target, (PanelTarget{PanelTargetKind::Key, 3}));
  EXPECT_NE(ev[0].source, ev[1].source);
  EXPECT_EQ(Show(Run({ev[0], ev[1], ev[2]})), "6C02 ");
  EXPECT_EQ(LCDOn, 1);
  EXPECT_EQ(Fn3, 1);
  EXPECT_EQ(Fn4, 0);
  EXPECT_EQ(Show(Run({f.At(PointerPhase::Up, 7001, kF3)})), "6C02 4C02 ");
}

// What the controller hears, and what is left held, for each way a press
// can go.
TEST_F(InputTest, APointerHoldsItsKeyUntilItLiftsOrSlidesOff) {
  Fingers f;
  auto down = [&](int64_t id, Point p) { return f.At(PointerPhase::Down, id, p); };
  auto move = [&](int64_t id, Point p) { return f.At(PointerPhase::Move, id, p); };
  auto up = [&](int64_t id, Point p) { return f.At(PointerPhase::Up, id, p); };
  const struct {
    const char* name;
    std::vector<InputEvent> ev;
    std::string messages;
    int16_t fn1, fn2;  // held at the end
  } cases[] = {
      {"a click on F1", {Press(kF1), Lift(kF1)}, "6C00 4C00 ", 0, 0},
      {"held while it moves on the key",
       {Press(kF1), MoveTo({370, 128}), MoveTo({415, 174})},
       "6C00 ",
       1,
       0},
      {"a press that slides off is let go",
       {Press(kF1), MoveTo({392, 175}), MoveTo(kF1), Lift(kF1)},
       "6C00 4C00 ",
       0,
       0},
      {"sliding onto F2 presses nothing", {Press(kF1), MoveTo(kF2), Lift(kF2)}, "6C00 4C00 ", 0, 0},
      {"a press next to a key holds nothing",
       {Press({367, 150}), MoveTo(kF1), Lift(kF1)},
       "",
       0,
       0},
      {"a release off the key lets go", {Press(kF2), Lift(kOffPanel)}, "6C03 4C03 ", 0, 0},
      {"the picture moved under the pointer",
       {Press(kF1), Cancel(), Lift(kF1)},
       "6C00 4C00 ",
       0,
       0},
      {"the focus lost, then the button released",
       {Press(kF1), FocusLost(), Lift(kF1), Press(kF2)},
       "6C00 4C00 6C03 ",
       0,
       1},
      {"two fingers on F1: held until the second lifts",
       {down(1, kF1), down(2, kF1), up(1, kF1)},
       "6C00 ",
       1,
       0},
      {"two fingers on two keys",
       {down(1, kF1), down(2, kF2), up(1, kF1), up(2, kF2)},
       "6C00 6C03 4C00 4C03 ",
       0,
       0},
      {"a finger lifted outside the window",
       {down(5, kF2), f.Report({PointerPhase::Up, 5, 1.7f, -0.2f})},
       "6C03 4C03 ",
       0,
       0},
      {"a finger pressed again without its lift lets go of the first key",
       {down(9, kF1), down(9, kF2)},
       "6C00 4C00 6C03 ",
       0,
       1},
      {"the mouse and a finger apart",
       {Press(kF1), down(3, kF1), Lift(kF1), move(3, kF2)},
       "6C00 4C00 ",
       0,
       0},
  };
  for (const auto& c : cases) {
    SetUp();
    EXPECT_EQ(Show(Run(c.ev)), c.messages) << c.name;
    EXPECT_EQ(Fn1, c.fn1) << c.name;
    EXPECT_EQ(Fn2, c.fn2) << c.name;
    EXPECT_EQ(Fn3 | Fn4, 0) << c.name;
  }
}

// A key held from the keyboard and by a pointer is released when the last
// of them lets go, whichever that is.
TEST_F(InputTest, AKeyHeldByTheKeyboardAndAPointerWaitsForBoth) {
  EXPECT_EQ(Show(Run({Down(Key::F1), Press(kF1), Up(Key::F1)})), "6C00 ");
  EXPECT_EQ(Fn1, 1);
  EXPECT_EQ(Show(Run({Lift(kF1)})), "6C00 4C00 ");
  sent.clear();
  EXPECT_EQ(Show(Run({Press(kF4), Down(Key::F4), Lift(kF4)})), "6C01 ");
  EXPECT_EQ(Fn4, 1);
  // The picture moving lets go of the pointer's hold only.
  EXPECT_EQ(Show(Run({Press(kF4), Cancel()})), "6C01 ");
  EXPECT_EQ(Fn4, 1);
  EXPECT_EQ(Show(Run({Up(Key::F4)})), "6C01 4C01 ");
}

// A page of the link monitor (F12) hides the panel: a press or a wheel on
// where its keys and knob are does nothing; the keyboard's F1 still works.
TEST_F(InputTest, NothingUnderAMonitorPageIsPressed) {
  EXPECT_EQ(Show(Run({Down(Key::F12), Up(Key::F12)})), "");
  ASSERT_EQ(MonitorShown(), MonitorPage::Link);
  EXPECT_EQ(Show(Run({Press(kF1), Lift(kF1), WheelOn(kKnobCentre, 2)})), "");
  EXPECT_EQ(Prep, 0);
  EXPECT_EQ(Show(Run({Down(Key::F1), Up(Key::F1)})), "6C00 4C00 ");
  sent.clear();
  EXPECT_EQ(Show(Run({Down(Key::F12), Press(kF2), Lift(kF2)})), "6C03 4C03 ") << "back: it works";
  EXPECT_EQ(MonitorShown(), MonitorPage::None);
}

// Reports no window should send, at any coordinate, leave nothing held and
// read nothing outside a table.
TEST_F(InputTest, BrokenPointerReportsHoldNothing) {
  Fingers f;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<InputEvent> ev;
  for (const FingerReport& r : {FingerReport{PointerPhase::Down, 1, nan, 0.5f},
                                FingerReport{PointerPhase::Down, 2, inf, -inf},
                                FingerReport{PointerPhase::Down, 3, 3e9f, -3e9f},
                                FingerReport{PointerPhase::Move, 4, 0.5f, 0.5f},
                                FingerReport{PointerPhase::Up, 5, 0.5f, 0.5f}}) {
    const InputEvent e = f.Report(r);
    if (f.ok()) ev.push_back(e);
  }
  EXPECT_EQ(ev.size(), 3u);  // a finger never pressed moves and lifts nothing
  for (const InputEvent& e : ev) EXPECT_EQ(e.target, PanelTarget{});
  for (int x : {INT32_MIN, -1, 640, INT32_MAX}) ev.push_back(Press({x, 150}));
  InputEvent stray = Press(kF1);
  stray.source = 200;  // no such pointer
  ev.push_back(stray);
  stray.kind = InputKind::PointerUp;
  ev.push_back(stray);
  EXPECT_EQ(Show(Run(ev)), "");
  EXPECT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0);
}

// Ten fingers hold at once; an eleventh is ignored from its press to its
// lift, and its slot is free again after.
TEST_F(InputTest, FingersBeyondTheTenHoldNothing) {
  Fingers f;
  std::vector<InputEvent> ev;
  for (int id = 0; id < 10; ++id) ev.push_back(f.At(PointerPhase::Down, 100 + id, kF3));
  f.At(PointerPhase::Down, 999, kF1);
  EXPECT_FALSE(f.ok());
  f.At(PointerPhase::Up, 999, kF1);
  EXPECT_FALSE(f.ok());
  for (int id = 0; id < 10; ++id) ev.push_back(f.At(PointerPhase::Up, 100 + id, kF3));
  ev.push_back(f.At(PointerPhase::Down, 999, kF1));
  EXPECT_TRUE(f.ok());
  // The release of F3 and the press of F1 change together: F1 goes first.
  EXPECT_EQ(Show(Run(ev)), "6C02 6C00 4C02 ");
}

// A tap on a switch position moves the switch there one position a pass,
// each move a full state, as the arrow keys do.
TEST_F(InputTest, ATapOnAPositionMovesTheSwitchThereOneFullStateAMove) {
  const struct {
    int from, to;
    std::string messages;
  } cases[] = {
      {1, 4, "0F03 0F04 0F05 "},
      {5, 0, "0F05 0F04 0F03 0F02 0F01 "},
      {0, 6, "0F02 0F03 0F04 0F05 0F06 0F07 "},
      {3, 3, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    StartAt(static_cast<uint8_t>(c.from));
    EXPECT_EQ(Show(RunLoop({Press(PositionMark(c.to)), Lift(PositionMark(c.to))})), c.messages)
        << c.from << " to " << c.to;
    EXPECT_EQ(Prep, c.to);
  }
  // Arrow keys still waiting count: the tap goes to the position tapped.
  SetUp();
  StartAt(2);
  EXPECT_EQ(Show(RunLoop({Down(Key::Right), Down(Key::Right), Press(PositionMark(1))})),
            "0F04 0F05 0F04 0F03 0F02 ");
  EXPECT_EQ(Prep, 1);
}

// Dragging the knob sideways turns it one position every 16 screen pixels,
// also once the pointer has left the knob; the wheel over it turns it a
// position a notch; neither goes past the ends. Each move is a full state.
TEST_F(InputTest, TheKnobTurnsByDragAndByWheel) {
  const int x = kKnobCentre.x, y = kKnobCentre.y;
  const struct {
    const char* name;
    int from;
    std::vector<InputEvent> ev;
    std::string messages;
  } cases[] = {
      {"15 pixels: no step", 2, {Press(kKnobCentre), MoveTo({x + 15, y})}, ""},
      {"16 pixels: one step", 2, {Press(kKnobCentre), MoveTo({x + 16, y})}, "0F04 "},
      {"step by step",
       2,
       {Press(kKnobCentre), MoveTo({x + 16, y}), MoveTo({x + 33, y}), MoveTo({x - 10, y})},
       "0F04 0F05 0F04 0F03 "},
      {"beyond the knob",
       0,
       {Press(kKnobCentre), MoveTo({x + 70, y + 90})},
       "0F02 0F03 0F04 0F05 "},
      {"not past the end", 5, {Press(kKnobCentre), MoveTo({x + 200, y})}, "0F07 "},
      {"after the lift nothing",
       3,
       {Press(kKnobCentre), Lift(kKnobCentre), MoveTo({x - 50, y})},
       ""},
      {"a drag from off the knob", 3, {Press({x, y + 42}), MoveTo({x + 50, y})}, ""},
      {"a click on the knob alone", 3, {Press(kKnobCentre), Lift(kKnobCentre)}, ""},
      {"wheel one notch", 3, {WheelOn(kKnobCentre, 1)}, "0F05 "},
      {"wheel three notches back", 4, {WheelOn(kKnobCentre, -3)}, "0F04 0F03 0F02 "},
      {"wheel past the start", 1, {WheelOn(kKnobCentre, -4)}, "0F01 "},
      {"wheel over the display", 3, {WheelOn(kDisplay, 2)}, ""},
      {"wheel over nothing", 3, {WheelOn(kOffPanel, 2)}, ""},
  };
  for (const auto& c : cases) {
    SetUp();
    StartAt(static_cast<uint8_t>(c.from));
    EXPECT_EQ(Show(RunLoop(c.ev)), c.messages) << c.name;
  }
}

// Whatever the window reports, in any order, at any coordinate, with any
// source or target: once every pointer has lifted, slid off or lost the
// focus, and every key is up, nothing is held and the controller was told so. (The sanitizers catch
// a read outside a table on the way.)
TEST_F(InputTest, NoKeyStaysHeldAfterAnyEventsOnceEverythingLetGo) {
  std::mt19937 g(7);
  const InputKind kinds[] = {InputKind::PointerDown,   InputKind::PointerMove, InputKind::PointerUp,
                             InputKind::PointerCancel, InputKind::KeyDown,     InputKind::KeyUp,
                             InputKind::Wheel,         InputKind::FocusLost};
  const Point places[] = {kF1, kF2, kF3, kF4, kKnobCentre, kDisplay, kOffPanel, PositionMark(6)};
  for (int round = 0; round < 200; ++round) {
    SetUp();
    StartAt(static_cast<uint8_t>(g() % 7));
    std::vector<InputEvent> ev;
    for (int i = 0; i < 40; ++i) {
      InputEvent e;
      const InputKind kind = kinds[g() % 8];
      if (kind == InputKind::KeyDown || kind == InputKind::KeyUp) {
        e = {kind, static_cast<Key>(g() % 4)};
      } else if (g() % 4 == 0) {
        // Anything at all in the pointer's fields.
        e.kind = kind;
        e.source = static_cast<uint8_t>(g());
        e.target = {static_cast<PanelTargetKind>(g() % 5), static_cast<uint8_t>(g())};
        e.x = static_cast<int16_t>(g());
        e.y = static_cast<int16_t>(g());
        e.detents = static_cast<int8_t>(g());
      } else {
        const Point p = places[g() % 8];
        e = PointerInput(kind == InputKind::PointerDown ? PointerPhase::Down
                         : kind == InputKind::PointerUp ? PointerPhase::Up
                                                        : PointerPhase::Move,
                         static_cast<uint8_t>(g() % kPointerSources), kScale1, p.x, p.y);
        if (kind == InputKind::PointerCancel || kind == InputKind::FocusLost ||
            kind == InputKind::Wheel)
          e.kind = kind;
      }
      ev.push_back(e);
    }
    // The round ends one of three ways, each of which must let go of
    // everything: every pointer lifted and every key up; the focus lost
    // alone; every pointer slid off onto nothing, and the keys up.
    const int end = round % 3;
    size_t heard = 0;
    uint8_t prep = 0;
    if (end == 1) {
      ev.push_back({InputKind::FocusLost});
      RunLoop(ev);
      heard = sent.size();
      prep = Prep;
      // No pointer is down after it: moving one turns no knob, holds no key.
      ev.clear();
      for (int s = 0; s < kPointerSources; ++s)
        for (const Point p : {Point{kKnobCentre.x + 70, kKnobCentre.y},
                              Point{kKnobCentre.x - 70, kKnobCentre.y}, kF1, kF2, kF3, kF4})
          ev.push_back(
              PointerInput(PointerPhase::Move, static_cast<uint8_t>(s), kScale1, p.x, p.y));
    } else {
      for (int s = 0; s < kPointerSources; ++s)
        ev.push_back(PointerInput(end == 0 ? PointerPhase::Up : PointerPhase::Move,
                                  static_cast<uint8_t>(s), kScale1, kOffPanel.x, kOffPanel.y));
      for (Key k : {Key::F1, Key::F2, Key::F3, Key::F4}) ev.push_back(Up(k));
    }
    RunLoop(ev);
    if (end == 1) {
      EXPECT_EQ(Prep, prep) << "round " << round;
      EXPECT_EQ(sent.size(), heard) << "round " << round << ": " << Show(sent);
    }
    ASSERT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0) << "round " << round;
    ASSERT_LE(Prep, 6) << "round " << round;
    // The controller's picture of the keys: released, whatever it heard.
    // (F4's release under a held F3 is never sent; the next full state
    // tells, so F4 is left out here.)
    std::string last[4];
    for (const Bytes& m : sent)
      if (m.size() == 2 && (m[0] == 'l' || m[0] == 'L'))
        last[m[1] == 0 ? 0 : m[1] == 3 ? 1 : m[1] == 2 ? 2 : 3] = m[0] == 'l' ? "held" : "released";
    for (int k = 0; k < 3; ++k) EXPECT_NE(last[k], "held") << "F" << k + 1 << " round " << round;
  }
}

}  // namespace
