#include <gtest/gtest.h>

#include <vector>

#include "app/app_state.h"
#include "app/keys.h"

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
  KeyPressed(Key::F3, 0);
  KeyPressed(Key::F4, kModAlt);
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
