// The keys the window reports by position rather than by character, one enum
// for the window layer that reports them and the key logic (app/keys.h) that
// turns them into the keyboard's codes. Plain header.
#pragma once
#include <cstdint>

// The key logic indexes its code table by this order: Other stays last.
enum class Key : uint8_t {
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Left,
  Right,
  Up,
  Down,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  Escape,
  Enter,
  Backspace,
  Tab,
  Other,  // anything else: a character key, whose code arrives as text
};
