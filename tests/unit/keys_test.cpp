#include "app/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/panel_state.h"

namespace {

std::vector<uint16_t> Drain() {
  std::vector<uint16_t> codes;
  while (KeyWaiting()) codes.push_back(ReadKeyCode());
  return codes;
}

struct KeyCase {
  const char* name;
  Key key;
  uint8_t mods;
  std::vector<uint16_t> codes;
  KeyAction action;
};

TEST(Keys, ExtendedKeysArriveAsZeroAndScanCode) {
  const KeyCase cases[] = {
      {"Right", Key::Right, 0, {0, 0x4D}, KeyAction::SwitchRight},
      {"Left", Key::Left, 0, {0, 0x4B}, KeyAction::SwitchLeft},
      {"F5", Key::F5, 0, {0, 0x3F}, KeyAction::Capture},
      {"Shift+F5", Key::F5, kModShift, {0, 0x58}, KeyAction::None},
      {"F6", Key::F6, 0, {0, 0x40}, KeyAction::None},
      {"F10", Key::F10, 0, {0, 0x44}, KeyAction::None},
      {"Ctrl+Right", Key::Right, kModCtrl, {0, 0x74}, KeyAction::None},
      {"Esc", Key::Escape, 0, {27}, KeyAction::Quit},
      {"Enter", Key::Enter, 0, {13}, KeyAction::None},
  };
  for (const auto& c : cases) {
    InitKbd();
    KeyPressed(c.key, c.mods);
    EXPECT_EQ(Drain(), c.codes) << c.name;
    InitKbd();
    KeyPressed(c.key, c.mods);
    EXPECT_EQ(TakeKey(), c.action) << c.name;
    EXPECT_FALSE(KeyWaiting()) << c.name;
  }
}

// The codes the PC's BIOS puts into its buffer for the keys without a
// character of their own, and the modifier that counts when several are held.
TEST(Keys, EveryKeyReadsAsTheBiosDeliversIt) {
  using C = std::vector<uint16_t>;
  const struct {
    const char* name;
    Key key;
    uint8_t mods;
    C codes;
  } cases[] = {
      {"F6", Key::F6, 0, {0, 0x40}},
      {"Shift+F7", Key::F7, kModShift, {0, 0x5A}},
      {"Ctrl+F8", Key::F8, kModCtrl, {0, 0x65}},
      {"Alt+F9", Key::F9, kModAlt, {0, 0x70}},
      {"Alt+F10", Key::F10, kModAlt, {0, 0x71}},
      {"F11", Key::F11, 0, {0, 0x85}},
      {"Ctrl+F12", Key::F12, kModCtrl, {0, 0x8A}},
      {"Shift+Left", Key::Left, kModShift, {0, 0x4B}},
      {"Alt+Left", Key::Left, kModAlt, {0, 0x9B}},
      {"Shift+Right", Key::Right, kModShift, {0, 0x4D}},
      {"Alt+Right", Key::Right, kModAlt, {0, 0x9D}},
      {"Up", Key::Up, 0, {0, 0x48}},
      {"Ctrl+Down", Key::Down, kModCtrl, {0, 0x91}},
      {"Home", Key::Home, 0, {0, 0x47}},
      {"End", Key::End, 0, {0, 0x4F}},
      {"PageUp", Key::PageUp, 0, {0, 0x49}},
      {"Ctrl+PageDown", Key::PageDown, kModCtrl, {0, 0x76}},
      {"Insert", Key::Insert, 0, {0, 0x52}},
      {"Delete", Key::Delete, 0, {0, 0x53}},
      {"Alt+Delete", Key::Delete, kModAlt, {0, 0xA3}},
      {"Shift+Esc", Key::Escape, kModShift, {27}},
      {"Ctrl+Esc", Key::Escape, kModCtrl, {27}},
      {"Alt+Esc is no Esc", Key::Escape, kModAlt, {0, 0x01}},
      {"Ctrl+Enter", Key::Enter, kModCtrl, {10}},
      {"Backspace", Key::Backspace, 0, {8}},
      {"Ctrl+Backspace", Key::Backspace, kModCtrl, {0x7F}},
      {"Tab", Key::Tab, 0, {9}},
      {"Shift+Tab", Key::Tab, kModShift, {0, 0x0F}},
      {"Alt before Ctrl and Shift", Key::F5, kModAlt | kModCtrl | kModShift, {0, 0x6C}},
      {"Ctrl before Shift", Key::F5, kModCtrl | kModShift, {0, 0x62}},
      {"a character key gives its code as text only", Key::Other, kModShift, {}},
  };
  for (const auto& c : cases) {
    InitKbd();
    KeyPressed(c.key, c.mods);
    EXPECT_EQ(Drain(), c.codes) << c.name;
  }
}

// Only the final code counts: none of the modified function and cursor keys
// moves the switch, captures or quits, though Shift+arrows move like arrows.
TEST(Keys, ModifiedKeysActByTheirFinalCode) {
  const struct {
    Key key;
    uint8_t mods;
    KeyAction action;
  } cases[] = {
      {Key::Right, kModShift, KeyAction::SwitchRight},
      {Key::Left, kModShift, KeyAction::SwitchLeft},
      {Key::Right, kModAlt, KeyAction::None},
      {Key::Left, kModCtrl, KeyAction::None},
      {Key::F5, kModCtrl, KeyAction::None},
      {Key::Escape, kModCtrl, KeyAction::Quit},
      {Key::Escape, kModAlt, KeyAction::None},
      {Key::F7, 0, KeyAction::None},
      {Key::F8, 0, KeyAction::None},
      {Key::F9, 0, KeyAction::None},
  };
  for (const auto& c : cases) {
    InitKbd();
    KeyPressed(c.key, c.mods);
    EXPECT_EQ(TakeKey(), c.action) << static_cast<int>(c.key) << " mods " << int{c.mods};
    EXPECT_FALSE(KeyWaiting());
  }
}

TEST(Keys, CharactersActByTheirCodeAlone) {
  const struct {
    uint8_t ch;
    KeyAction action;
  } cases[] = {{'M', KeyAction::SwitchRight}, {'K', KeyAction::SwitchLeft},
               {'?', KeyAction::Capture},     {'m', KeyAction::None},
               {'@', KeyAction::None},        {'D', KeyAction::None}};
  for (const auto& c : cases) {
    InitKbd();
    CharTyped(c.ch);
    EXPECT_EQ(TakeKey(), c.action) << c.ch;
  }
}

TEST(Keys, FunctionKeysOnlySetHeldFlags) {
  InitKbd();
  KeyPressed(Key::F1, 0);
  KeyPressed(Key::F1, 0);  // auto-repeat
  KeyPressed(Key::F2, kModShift | kModCtrl);
  EXPECT_EQ(Fn1, 1);
  EXPECT_EQ(Fn2, 1);
  EXPECT_FALSE(KeyWaiting());
  KeyReleased(Key::F1);
  EXPECT_EQ(Fn1, 0);
  EXPECT_EQ(Fn2, 1);
  KeyPressed(Key::F1, 0);
  KeyReleased(Key::F2);
  EXPECT_EQ(Fn1, 1);
  EXPECT_EQ(Fn2, 0);
  KeyReleased(Key::F1);
  KeyReleased(Key::F1);  // a second release changes nothing
  EXPECT_EQ(Fn1, 0);
  KeyPressed(Key::F3, 0);
  KeyPressed(Key::F4, kModAlt);
  KeyPressed(Key::F4, kModAlt);  // auto-repeat
  EXPECT_EQ(Fn3, 1);
  EXPECT_EQ(Fn4, 1);
  KeyPressed(Key::F1, kModCtrl);
  ReleaseHeldKeys();  // focus lost
  EXPECT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0);
  EXPECT_FALSE(KeyWaiting());
}

TEST(Keys, OneKeyPerTakeAndAFullBufferDropsNewKeys) {
  InitKbd();
  for (int i = 0; i < 20; ++i) KeyPressed(Key::Right, 0);
  int taken = 0;
  while (TakeKey() == KeyAction::SwitchRight) ++taken;
  EXPECT_EQ(taken, 15);
  InitKbd();
  KeyPressed(Key::Right, 0);
  CharTyped('K');
  EXPECT_EQ(TakeKey(), KeyAction::SwitchRight);
  EXPECT_EQ(TakeKey(), KeyAction::SwitchLeft);
  EXPECT_EQ(TakeKey(), KeyAction::None);
}

}  // namespace
