/*
 * Runs another program as a child and learns how it ended. ChildStart hands the child this
 * process's standard handles and the write end of a pipe, whose handle number travels in an
 * environment variable. The caller's ChildProcess then owns the process handle and the pipe's read
 * end until ChildWait closes both, so each successful start needs one wait. Texts are UTF-8
 * outside and converted to UTF-16 for the system calls.
 */
#include "platform/child_win32.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  // With the length passed in, n counts no terminating null: the two bytes of "é" give n = 1. A
  // length of 0 is an error to this call, hence the early return.
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::string LastError() {
  // Read first, since later system calls may overwrite the thread's error code.
  const DWORD err = GetLastError();
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A code without a system text becomes, say, "error 1234".
  std::wstring w = n > 0 ? std::wstring(text, n) : L"error " + std::to_wstring(err);
  LocalFree(text);
  while (!w.empty() && (w.back() == L'\n' || w.back() == L'\r' || w.back() == L'.')) w.pop_back();
  return Utf8(w);
}

// A standard handle the child can inherit, or null.
HANDLE Inheritable(DWORD which) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return h;
}

// TRUE ends the handling here, before the default handler would end the process; other events,
// such as closing the console, go on to that handler.
BOOL WINAPI LetPass(DWORD event) { return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT; }

}  // namespace

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // A return equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // 520, ...) and the call is repeated.
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "";
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const size_t slash = path.find_last_of(L"\\/");
  return Utf8(slash == std::wstring::npos ? L"." : path.substr(0, slash));
}

// For "C:\a b\p.exe" --x "1 2" the result is --x "1 2", its quotes kept.
std::string CommandLineTail() {
  const wchar_t* p = GetCommandLineW();
  // The program's name ends at the closing quote or the first blank; no
  // escapes inside it.
  if (*p == L'"') {
    ++p;
    while (*p && *p != L'"') ++p;
    if (*p) ++p;
  } else {
    while (*p && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  return Utf8(p);
}

bool ChildStart(const std::string& exe, const std::string& args, ChildProcess* out,
                std::string* why) {
  const std::wstring app = Wide(exe);
  // The quotes keep a path with blanks one argument. CreateProcessW may write into this buffer, so
  // it has to be a modifiable string.
  std::wstring line = L"\"" + app + L"\"";
  if (!args.empty()) line += L" " + Wide(args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.hStdInput = Inheritable(STD_INPUT_HANDLE);
  si.hStdOutput = Inheritable(STD_OUTPUT_HANDLE);
  si.hStdError = Inheritable(STD_ERROR_HANDLE);
  if (si.hStdInput || si.hStdOutput || si.hStdError) si.dwFlags = STARTF_USESTDHANDLES;
  // Only the write end goes to the child; this process's copy is closed once
  // the child has it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE note_read = nullptr, note_write = nullptr;
  if (!CreatePipe(&note_read, &note_write, &inherit, 0)) {
    *why = LastError();
    return false;
  }
  // CreatePipe made both ends inheritable; this takes the read end back.
  SetHandleInformation(note_read, HANDLE_FLAG_INHERIT, 0);
  // An inherited handle has the same value in the child, so its number as decimal text is enough.
  const std::wstring handle = std::to_wstring(reinterpret_cast<uintptr_t>(note_write));
  SetEnvironmentVariableW(L"R94_KIOSK_NOTE", handle.c_str());
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &si, &pi);
  if (!started) *why = LastError();
  // Removes the variable, so that no later child gets the number of a closed handle.
  SetEnvironmentVariableW(L"R94_KIOSK_NOTE", nullptr);
  CloseHandle(note_write);
  if (!started) {
    CloseHandle(note_read);
    return false;
  }
  CloseHandle(pi.hThread);
  out->handle = pi.hProcess;
  out->note = note_read;
  out->id = pi.dwProcessId;
  return true;
}

ChildEnd ChildWait(ChildProcess* child) {
  const HANDLE h = static_cast<HANDLE>(child->handle);
  WaitForSingleObject(h, INFINITE);
  // Stays 1, a failure, if the exit code cannot be read.
  DWORD status = 1;
  GetExitCodeProcess(h, &status);
  CloseHandle(h);
  child->handle = nullptr;
  // The note was written before the child ended, so it is in the pipe now
  // or never. Only what is there is read: the write end may live on in a
  // process that inherited it from the child (a console host).
  ChildEnd end;
  end.status = status;
  uint32_t noted = 0;
  DWORD there = 0, got = 0;
  const HANDLE note = static_cast<HANDLE>(child->note);
  // Peeking first keeps ReadFile from blocking on an empty pipe. The note must also match the exit
  // status: a noted 0 with status 3 leaves told false.
  end.told = PeekNamedPipe(note, nullptr, 0, nullptr, &there, nullptr) && there >= sizeof noted &&
             ReadFile(note, &noted, sizeof noted, &got, nullptr) && got == sizeof noted &&
             noted == status;
  CloseHandle(note);
  child->note = nullptr;
  return end;
}

void IgnoreConsoleInterrupts() { SetConsoleCtrlHandler(LetPass, TRUE); }

void ChildLog(const std::string& line) {
  const HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
  const std::string text = line + "\r\n";
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int64_t ChildClockMs() { return static_cast<int64_t>(GetTickCount64()); }

// Needs 0 or more: the cast would turn -1 into INFINITE, a sleep without end.
void ChildPauseMs(int64_t ms) { Sleep(static_cast<DWORD>(ms)); }
