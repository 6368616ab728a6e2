// Starting and waiting for another program on Windows, for the kiosk start's
// supervisor. Plain header: no system types. Texts are UTF-8.
#pragma once
#include <cstdint>
#include <string>

struct ChildProcess {
  void* handle = nullptr;
  void* note = nullptr;  // the read end of the pipe the child tells its own end through
  uint32_t id = 0;       // the process id, as Task Manager and taskkill show it
};

// How a child ended: its exit status, and whether it told of that end itself
// (platform/end_note.h) rather than being ended from outside or crashing.
struct ChildEnd {
  uint32_t status = 0;
  bool told = false;
};

// The folder of this program's .exe, without a trailing backslash.
std::string ProgramFolder();
// This process's command line after its program's name, quoted as given.
std::string CommandLineTail();

// Starts `exe` with the command line `args` (already quoted), with this
// process's standard handles and the pipe for its note; false with the
// reason.
bool ChildStart(const std::string& exe, const std::string& args, ChildProcess* out,
                std::string* why);
// Waits for the child's end; the child is closed.
ChildEnd ChildWait(ChildProcess* child);

// Ctrl+C and Ctrl+Break at the console are the child's to answer (it ends in
// order and says so by its status); this process lets them pass.
void IgnoreConsoleInterrupts();

// A line to this process's standard error, when it has one.
void ChildLog(const std::string& line);

// Milliseconds of a monotonic clock, and a pause.
int64_t ChildClockMs();
void ChildPauseMs(int64_t ms);
