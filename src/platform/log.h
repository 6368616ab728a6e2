// The terminal's lines for a person on stderr: each stamped with the local
// time, "2024-05-07 09:13:02.250 +0200 r94panel: <text>". Any thread; a
// line is written whole.
//
// No caller ever waits for stderr (a console stopped with Ctrl+S, a pipe
// that nobody reads): the lines go to a bounded queue that a thread of its
// own writes out. While the queue is full, lines are dropped; once it has
// drained, one line says how many. At the end of the process what is
// queued is written, waiting for stderr for a bounded time only.
#pragma once
#include <string>

void LogLine(const std::string& text);
// A line of its own form (its "r94panel: ..." start and its line break),
// through the same queue: the lines that are not stamped.
void LogText(const std::string& line);
// LogText with printf's formatting.
void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Waits until the queued lines are written, at most the bound of the end.
void LogFlush();
