// The per-pass screen: picks the screen of the controller's mode code
// DATA3.REZIM, draws the diagnostic overlay (the old LCD and the raw status
// bytes) while LCDOn is set, and shows the frame. InitScr puts the
// presentation state into its start-up condition.
#pragma once
#include <cstdint>

using ScreenFn = void (*)();

void InitScr();
void Screen();
// The screen function of a mode code, from the table of screens/modes.h;
// ScrX for a code without a screen.
ScreenFn ScreenOf(uint8_t rezim);
