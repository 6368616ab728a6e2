// The window's input into the key queue and the held keys, run as the main
// loop runs it: one ApplyInput and one SendSts a pass, the events that must
// wait carried over to the next pass.
#include "app/input.h"

#include <gtest/gtest.h>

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
// modifiers (either Alt counts as Alt here).
TEST_F(InputTest, EveryKeyReachesTheQueueAsItsCode) {
  const struct {
    const char* name;
    InputEvent ev;
    Codes codes;
  } cases[] = {
      {"F5", Down(Key::F5), {0, 0x3F}},
      {"F6", Down(Key::F6), {0, 0x40}},
      {"F7", Down(Key::F7), {0, 0x41}},
      {"F8", Down(Key::F8), {0, 0x42}},
      {"F9", Down(Key::F9), {0, 0x43}},
      {"F10", Down(Key::F10), {0, 0x44}},
      {"F11", Down(Key::F11), {0, 0x85}},
      {"F12", Down(Key::F12), {0, 0x86}},
      {"Left", Down(Key::Left), {0, 0x4B}},
      {"Right", Down(Key::Right), {0, 0x4D}},
      {"Up", Down(Key::Up), {0, 0x48}},
      {"Down", Down(Key::Down), {0, 0x50}},
      {"Home", Down(Key::Home), {0, 0x47}},
      {"End", Down(Key::End), {0, 0x4F}},
      {"PageUp", Down(Key::PageUp), {0, 0x49}},
      {"PageDown", Down(Key::PageDown), {0, 0x51}},
      {"Insert", Down(Key::Insert), {0, 0x52}},
      {"Delete", Down(Key::Delete), {0, 0x53}},
      {"Escape", Down(Key::Escape), {27}},
      {"Enter", Down(Key::Enter), {13}},
      {"Backspace", Down(Key::Backspace), {8}},
      {"Tab", Down(Key::Tab), {9}},
      {"Shift+F5", Down(Key::F5, kInputShift), {0, 0x58}},
      {"Ctrl+F5", Down(Key::F5, kInputCtrl), {0, 0x62}},
      {"Alt+F5", Down(Key::F5, kInputAlt), {0, 0x6C}},
      {"right Alt+F5", Down(Key::F5, kInputAltGr), {0, 0x6C}},
      {"Ctrl+Right", Down(Key::Right, kInputCtrl), {0, 0x74}},
      {"Shift+Tab", Down(Key::Tab, kInputShift), {0, 0x0F}},
      {"auto-repeat repeats the code", Down(Key::Right, 0, true), {0, 0x4D}},
      {"a character key's press gives nothing", Down(Key::Other, kInputShift), {}},
      {"a release gives nothing", Up(Key::Right), {}},
  };
  for (const auto& c : cases) {
    InitKbd();
    bool closed = false;
    EXPECT_EQ(ApplyInput(&c.ev, 1, &closed), 1) << c.name;
    EXPECT_EQ(Drain(), c.codes) << c.name;
    EXPECT_FALSE(closed) << c.name;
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
