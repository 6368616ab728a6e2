// r94_terminate.exe PID STATUS: ends a Windows process from outside with the
// exit status given, as a crash or Task Manager would leave it, for the
// kiosk supervisor's tests under wine.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: r94_terminate PID STATUS\n");
    return 2;
  }
  const DWORD pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
  const UINT status = static_cast<UINT>(std::strtoul(argv[2], nullptr, 0));
  const HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  if (!h || !TerminateProcess(h, status)) {
    std::fprintf(stderr, "r94_terminate: process %lu: error %lu\n", pid, GetLastError());
    return 1;
  }
  WaitForSingleObject(h, INFINITE);
  CloseHandle(h);
  return 0;
}
