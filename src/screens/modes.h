// The mode codes the terminal has a screen for, in one table: the screen
// the dispatcher calls for DATA3.REZIM, and its name and what it shows, as
// network publishing reports them. A code without a row shows ScrX,
// "unknown mode". A new screen is its function and one row here.
//
// The help line is not in the table: each screen passes its own help mode
// to Msg, and one screen may pass several (messages/msg.h).
#pragma once
#include <cstdint>
#include <span>

#include "screens/screen.h"

struct ModeScreen {
  uint8_t rezim;
  ScreenFn screen;
  const char* name;  // the screen by the dispatcher's name ("ScrA1")
  const char* text;  // what it shows ("manual mode")
};

// Every row, ascending by code.
std::span<const ModeScreen> ModeScreens();
// The row of a code, or the unknown mode's for a code without one.
const ModeScreen& ModeScreenOf(uint8_t rezim);
