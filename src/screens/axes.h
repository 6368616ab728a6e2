// The machine-state elements most screens share: DispXAZ, the large axis
// read-outs with the optional override and offset fields; DispZBarGraph, the
// table travel with its reversal points and their dwell fields; DispTlacT,
// the soft key that sets the dwell times. X is the X position last taken
// while the axis was not frozen (HYDR bit 0).
#pragma once
#include <cstdint>

// DispXAZ option bits.
constexpr uint8_t kXazOverride = 0x01;  // the "Override" field
constexpr uint8_t kXazOffset = 0x02;    // the "Offset" field
constexpr uint8_t kXazVar = 0x04;       // the value being set in place of X

// DispZBarGraph option bits.
constexpr uint8_t kBarDressing = 0x01;   // dressing reversal points LUOROV/PUOROV
constexpr uint8_t kBarZeroDwell = 0x02;  // dwell fields at 0 s while a value is set
constexpr uint8_t kBarBlink = 0x80;      // blinking position marker

// The read-out labels in the large font's upper set, entry 4g + (HYDR & 3):
// group 0 the difference to XABS (A), 1 the difference to VABS (V), 2 the X
// position (X), each followed by the state mark '>', '*', '=' or '*'.
extern const char AVX[12][3];

extern int32_t X;

// Writes the scratch buffer s.
void DispXAZ(uint8_t mode);
// Writes the scratch buffer s.
void DispZBarGraph(uint8_t mode);
// May set F3 in Btns: call after the screen's own labels, before Buttons.
void DispTlacT();
