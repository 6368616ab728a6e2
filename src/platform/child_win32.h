// Starting and waiting for another program on Windows, for the kiosk start's
// supervisor. Plain header: no system types. Texts are UTF-8.
#pragma once
#include <cstdint>
#include <string>

struct ChildProcess {
  void* handle = nullptr;
  uint32_t id = 0;  // the process id, as Task Manager and taskkill show it
};

// The folder of this program's .exe, without a trailing backslash.
std::string ProgramFolder();
// This process's command line after its program's name, quoted as given.
std::string CommandLineTail();

// Starts `exe` with the command line `args` (already quoted), with this
// process's standard handles; false with the reason.
bool ChildStart(const std::string& exe, const std::string& args, ChildProcess* out,
                std::string* why);
// Waits for the child's end and gives its exit status; the child is closed.
uint32_t ChildWait(ChildProcess* child);

// Ctrl+C and Ctrl+Break at the console are the child's to answer (it ends in
// order and says so by its status); this process lets them pass.
void IgnoreConsoleInterrupts();

// A line to this process's standard error, when it has one.
void ChildLog(const std::string& line);

// Milliseconds of a monotonic clock, and a pause.
int64_t ChildClockMs();
void ChildPauseMs(int64_t ms);
