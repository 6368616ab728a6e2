// Ending the program from outside the key queue: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT ask the main loop to leave as Esc does (closing the window does the
// same through the window's input), so the held keys are released, the full
// shutdown runs and the switch position is saved.
//
// The quit signals are blocked in every thread (BlockQuitSignals runs before
// any thread starts) and taken synchronously from a signalfd that the link
// thread polls: no handler runs at an arbitrary point of the program, and a
// signal that comes before the link thread runs stays pending until it does.
// SIGUSR1, blocked and taken the same way, asks for the link's summary on
// stderr: it wakes the main loop, which asks TakeSummaryRequest.
// Plain header: no system types.
#pragma once

// Main thread, first thing, before any other thread exists. Also ignores
// SIGPIPE, so a write to a vanished device is an error, not the end.
void BlockQuitSignals();

// Any thread: sets the quit flag and wakes the main loop.
void RequestQuit();
bool QuitRequested();

// For the link thread: a non-blocking descriptor that becomes readable when
// a quit signal or SIGUSR1 is pending (-1 if it cannot be made), and the
// call that takes the pending signals: a quit request, or a summary request.
int OpenQuitSignalFd();
void TakeQuitSignals(int fd);
// Main thread: true once after each SIGUSR1.
bool TakeSummaryRequest();
