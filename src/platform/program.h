// What the system hands a program at its start, in the program's terms: the
// arguments as UTF-8, and the text output (stdout, stderr) ready for UTF-8
// lines. Plain header.
//
// On POSIX systems both are as they come. On Windows the arguments are read
// from the wide command line (main's argv is in the ANSI code page), and the
// output goes where a person can read it: a console gets each line through
// WriteConsoleW, from a thread of its own, so no thread of the program ever
// waits on the console (a selection in it, say); a pipe or a file gets the
// UTF-8 bytes as they are; a window program started from a console writes
// into that console, and one started with no console anywhere appends its
// lines to r94panel.log in the state folder.
#pragma once
#include <string>
#include <vector>

// Main thread, first thing. `name` names the log file (NAME.log).
std::vector<std::string> StartProgram(int argc, char** argv, const char* name);

// Everything written so far has gone out (for an end that skips exit();
// exit() runs it by itself).
void FlushProgramOutput();
