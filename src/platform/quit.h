// Ending the program from outside the key queue: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (on Windows Ctrl+C, Ctrl+Break, closing the console, logging off
// and shutting down) ask the main loop to leave as Esc does (closing the
// window does the same through the window's input), so the held keys are
// released, the full shutdown runs and the switch position is saved.
//
// On POSIX systems the quit signals are blocked in every thread
// (BlockQuitSignals runs before any thread starts) and taken synchronously by
// the link thread (platform/quit_posix.h): no handler runs at an arbitrary
// point of the program, and a signal that comes before the link thread runs
// stays pending until it does. SIGUSR1, blocked and taken the same way, asks
// for the link's summary on stderr: it wakes the main loop, which asks
// TakeSummaryRequest. On Windows WM_CLOSE to the program's hidden window
// (taskkill, Task Manager), the end of the session, and the events of the
// console it was started from request the quit, each on a thread of its
// own; there is no SIGUSR1.
// Plain header: no system types.
#pragma once

// Main thread, first thing, before any other thread exists. Also ignores
// SIGPIPE, so a write to a vanished device is an error, not the end. On
// Windows it installs the console control handler and starts the hidden
// window's thread.
void BlockQuitSignals();

// Any thread: sets the quit flag and wakes the main loop.
void RequestQuit();
bool QuitRequested();

// Main thread: true once after each SIGUSR1 (never on Windows).
bool TakeSummaryRequest();
