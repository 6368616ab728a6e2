// The receiver's and the tick's working state, for com.cpp and the tests
// that check it step by step; nothing else reads or writes it.
//
// Guarded by LinkLock, like the calls in com.h that change it.
#pragma once
#include <cstdint>

extern int16_t comsts;      // 0 idle, 1 start seen, 2 type seen, 3 data/checksum
extern uint8_t msg;         // type byte of the frame being received
extern uint8_t len;         // announced data length
extern uint8_t ptr;         // data bytes received so far
extern uint8_t chksum;      // running sum of the frame's bytes
extern uint8_t dbuf1[256];  // data of the frame being received
extern uint8_t comtmr;      // inter-byte time-out in ticks

extern int16_t tmr;   // ticks until the next full panel state
extern uint8_t wdog;  // link watchdog; 0 = no good frame for 90 ticks
extern uint8_t btmr;  // blink divider
