// Panel state shared by the main loop, the panel picture and the transmitter:
// the held flags of F1..F4, the selector position and the LCD overlay flag.
// All are touched only on the main thread.
#pragma once
#include <cstdint>

extern int16_t Fn1, Fn2, Fn3, Fn4;  // 1 while the key is held
extern uint8_t Prep;                // selector position 0..6
extern uint8_t LCDOn;               // non-zero: old LCD and diagnostic line shown
