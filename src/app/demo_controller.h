// --demo: the simulated controller (src/sim) inside the terminal. It serves
// the master of a new pseudo-terminal (on Windows an in-process byte pipe)
// from a thread of its own with the same loop as r94sim, and the terminal
// opens the other end through its ordinary InitCOM, so the receiver and the
// transmitter run as on a port. The mouse wheel over the display
// turns the simulated hand wheel.
//
// With the environment variable R94_DEMO_TRACE set (not empty), stderr gets a
// line for each new mode code in the frames the terminal's receiver accepts,
// for each new panel state the controller receives and for each turn of the
// hand wheel it is given (the detents the serving thread took at once).
// Plain header: no system types.
#pragma once
#include <string>

// Main thread, after BlockQuitSignals (the thread inherits the blocked quit
// signals) and before InitCOM. With `tour` the built-in tour plays again and
// again; otherwise the model answers the panel. True with the slave's path in
// *device; false with the reason in *error.
bool DemoStart(bool tour, std::string* device, std::string* error);

// Main thread, after CloseCOM. Does nothing when no demo runs.
void DemoStop();

// Any thread, never blocks: the simulated hand wheel turned by `detents`
// (positive clockwise). Does nothing when no demo runs.
void DemoWheel(int detents);
