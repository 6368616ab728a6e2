/*
 * Feeds characters, presses and releases to the keyboard code and checks its two outputs. Actions
 * wait in a buffer until TakeKey hands them out, one per call and oldest first, while Fn1 to Fn4
 * merely tell whether a function key is down and put nothing in that buffer. Both are shared
 * state, so InitKbd has to run before each independent check.
 */
#include "app/keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/panel_state.h"

// Which code each key gives and what it does: one table in input_test,
// through the window's events.

namespace {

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
  // The OR is 0 only when all four flags are down, F1 with Ctrl included.
  EXPECT_EQ(Fn1 | Fn2 | Fn3 | Fn4, 0);
  EXPECT_FALSE(KeyWaiting());
}

TEST(Keys, OneKeyPerTakeAndAFullBufferDropsNewKeys) {
  InitKbd();
  for (int i = 0; i < 20; ++i) KeyPressed(Key::Right, 0);
  // Of the 20 presses 15 are kept and 5 lost; the loop ends at the None that an empty buffer
  // gives.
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
