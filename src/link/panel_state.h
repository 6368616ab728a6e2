// The panel's state as the transmitter reports it: the held flags of F1..F4,
// the selector position, and the LCD overlay flag. The key logic writes
// Fn1..Fn4, the main loop and the settings file Prep; the transmitter flips
// LCDOn on F3+F4 and InitScr clears it; the screens read them. All on the
// main thread.
#pragma once
#include <cstdint>

extern int16_t Fn1, Fn2, Fn3, Fn4;  // 1 while the key is held
extern uint8_t Prep;                // selector position 0..6
extern uint8_t LCDOn;               // non-zero: old LCD and diagnostic line shown
