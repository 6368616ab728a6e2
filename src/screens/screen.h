// The per-pass screen: picks the screen of the controller's mode code
// DATA3.REZIM, draws the diagnostic overlay (the old LCD and the raw status
// bytes) while LCDOn is set, and shows the frame. InitScr puts the
// presentation state into its start-up condition.
#pragma once
#include <cstdint>

using ScreenFn = void (*)();

void InitScr();
void Screen();
// True when nothing the screen reads has changed since the last Screen()
// began: drawing again would give the same pixels, so a pass may skip it
// (and the present). False before the first Screen() after InitScr or
// ScreenForget.
bool ScreenUnchanged();
// The next ScreenUnchanged() is false: something outside the screen's inputs
// changed the picture.
void ScreenForget();
// The screen function of a mode code, from the table of screens/modes.h;
// ScrX for a code without a screen.
ScreenFn ScreenOf(uint8_t rezim);
