// The terminal's lines for a person on stderr: each stamped with the local
// time, "2024-05-07 09:13:02.250 +0200 r94panel: <text>". Any thread; a
// line is written whole.
#pragma once
#include <string>

void LogLine(const std::string& text);
