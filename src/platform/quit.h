// Ending the program from outside the key queue: SIGINT and SIGTERM ask the
// main loop to leave as Esc does (closing the window does the same through
// the window's input), so the full shutdown runs and the switch position is
// saved.
//
// The two signals are blocked in every thread (BlockQuitSignals runs before
// any thread starts) and taken synchronously from a signalfd that the link
// thread polls: no handler runs at an arbitrary point of the program, and a
// signal that comes before the link thread runs stays pending until it does.
// Plain header: no system types.
#pragma once

// Main thread, first thing, before any other thread exists. Also ignores
// SIGPIPE, so a write to a vanished device is an error, not the end.
void BlockQuitSignals();

// Any thread: sets the quit flag and wakes the main loop.
void RequestQuit();
bool QuitRequested();

// For the link thread: a non-blocking descriptor that becomes readable when
// SIGINT or SIGTERM is pending (-1 if it cannot be made), and the call that
// takes the pending signals and requests the quit.
int OpenQuitSignalFd();
void TakeQuitSignals(int fd);
