// Windows leaves no trace of how a process ended but its status, which a
// kill chooses freely (taskkill /F leaves 1, under wine 0): the supervisor
// hands over the write end of a pipe in R94_KIOSK_NOTE, and an end of the
// terminal's own writes its status there before it returns.
#include <windows.h>

#include <cstdint>
#include <cwchar>

#include "platform/end_note.h"

void NoteOwnEnd(int status) {
  wchar_t text[32];
  const DWORD n = GetEnvironmentVariableW(L"R94_KIOSK_NOTE", text, 32);
  if (n == 0 || n >= 32) return;
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(text, &end, 10);
  if (end == text || *end != L'\0') return;
  // A handle comes across a process start only as a number. Only a pipe
  // that is not one of the program's own outputs is written: a number set
  // by hand must not put four bytes into a file it writes.
  const HANDLE pipe =
      reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));  // NOLINT(performance-no-int-to-ptr)
  if (GetFileType(pipe) != FILE_TYPE_PIPE || pipe == GetStdHandle(STD_OUTPUT_HANDLE) ||
      pipe == GetStdHandle(STD_ERROR_HANDLE))
    return;
  const uint32_t bytes = static_cast<uint32_t>(status);
  DWORD written = 0;
  WriteFile(pipe, &bytes, sizeof bytes, &written, nullptr);
  CloseHandle(pipe);
}
