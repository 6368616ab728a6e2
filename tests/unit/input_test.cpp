// The window's input into the key queue and the held keys, run as the main
// loop runs it: one ApplyInput and one SendSts a pass, the events that must
// wait carried over to the next pass.
#include "app/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/keys.h"
#include "link/com.h"
#include "link/panel_state.h"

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
    Prep = 0;
    LCDOn = 0;
    ComSend = Capture;
    while (SendPending()) SendSts();  // the start-up messages
    sent.clear();
  }
  void TearDown() override {
    ComSend = nullptr;
    InitKbd();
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

}  // namespace
