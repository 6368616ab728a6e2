// The arguments from the wide command line, and the text output of a
// Windows program: a console through WriteConsoleW, a pipe or a file as
// UTF-8 bytes, a log file in the state folder when there is neither.
// The system's headers need windows.h first.
// clang-format off
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/options.h"
#include "platform/program.h"
#include "platform/text_win32.h"

namespace {

// How long the end waits for a console to take the last lines: a console
// frozen by a selection must not keep the program from ending.
constexpr DWORD kRelayEndWaitMs = 2000;
// A pipe this large holds minutes of the program's lines while the console
// does not take them.
constexpr DWORD kRelayPipeBytes = 1 << 20;
// How large the log file in the state folder may grow before it starts anew.
constexpr uint64_t kLogKeepBytes = 4 << 20;

// One stream (stdout or stderr) into the console: the C library writes into
// a pipe, and a thread of its own takes the lines out of it to the console.
struct Relay {
  FILE* stream = nullptr;
  int fd = -1;
  HANDLE read = nullptr;
  HANDLE console = nullptr;
  HANDLE thread = nullptr;
};
Relay relays[2];

HANDLE conin = INVALID_HANDLE_VALUE;
DWORD conin_mode = 0;
bool conin_mode_saved = false;
bool ended = false;

DWORD WINAPI RelayMain(void* arg) {
  const Relay* r = static_cast<const Relay*>(arg);
  std::string pending;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(r->read, buf, sizeof buf, &n, nullptr) && n > 0) {
    pending.append(buf, n);
    const size_t whole = WholeUtf8Prefix(pending);
    const std::wstring w = WideFromUtf8(pending.substr(0, whole));
    pending.erase(0, whole);
    for (size_t at = 0; at < w.size();) {
      DWORD written = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<size_t>(w.size() - at, 8192));
      if (!WriteConsoleW(r->console, w.data() + at, chunk, &written, nullptr) || written == 0)
        break;
      at += written;
    }
  }
  return 0;
}

// The stream's descriptor now writes into a pipe whose other end the relay
// thread reads into `console`.
// `stream` (stdout, descriptor 1, or stderr, 2) writes into `fd` from now
// on, and so does its standard handle.
bool Redirect(FILE* stream, int standard, DWORD which, int fd) {
  std::fflush(stream);
  if (_dup2(fd, standard) != 0) return false;
  // A program that started with no handle there has a stream with no
  // descriptor (-2), which freopen refuses under wine: it is given its
  // standard one.
  if (_fileno(stream) < 0) {
#ifdef _UCRT
    _wfreopen(L"NUL", L"w", stream);
    _dup2(fd, _fileno(stream));
#else
    stream->_file = standard;
#endif
  }
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(standard)));
  return true;
}

bool RelayToConsole(Relay* r, FILE* stream, int standard, DWORD which, HANDLE console) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
  HANDLE rd = nullptr, wr = nullptr;
  if (!CreatePipe(&rd, &wr, &sa, kRelayPipeBytes)) return false;
  // Text mode, as the C library's own streams are: lines end in CR LF.
  const int wfd = _open_osfhandle(reinterpret_cast<intptr_t>(wr), _O_WRONLY | _O_TEXT);
  if (wfd < 0) {
    CloseHandle(rd);
    CloseHandle(wr);
    return false;
  }
  const bool redirected = Redirect(stream, standard, which, wfd);
  _close(wfd);
  if (!redirected) {
    CloseHandle(rd);
    return false;
  }
  r->stream = stream;
  r->fd = standard;
  r->read = rd;
  r->console = console;
  r->thread = CreateThread(nullptr, 0, RelayMain, r, 0, nullptr);
  return true;
}

enum class Output { None, Console, Bytes, Device };

// What a standard handle is: a console of ours; a pipe or a file the C
// library writes as it is; a character device that is no console of ours
// (a Unix terminal under wine, or the console of a parent that a window
// program is not attached to).
Output KindOf(HANDLE h) {
  if (!h || h == INVALID_HANDLE_VALUE) return Output::None;
  DWORD mode = 0;
  if (GetConsoleMode(h, &mode)) return Output::Console;
  switch (GetFileType(h)) {
    case FILE_TYPE_PIPE:
    case FILE_TYPE_DISK: return Output::Bytes;
    case FILE_TYPE_CHAR: return Output::Device;
    default: return Output::None;
  }
}

// QuickEdit freezes every write to the console while a selection is made
// with the mouse; the panel's lines must not wait for that. The mode goes
// back as it was at the end.
void QuickEditOff() {
  conin = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
  if (conin == INVALID_HANDLE_VALUE || !GetConsoleMode(conin, &conin_mode)) return;
  conin_mode_saved = true;
  SetConsoleMode(
      conin, (conin_mode & ~static_cast<DWORD>(ENABLE_QUICK_EDIT_MODE)) | ENABLE_EXTENDED_FLAGS);
}

// Both streams into the log file NAME.log in the state folder, appended.
void LogToFile(const char* name) {
  const std::string state = XdgStateHome();
  if (state.empty()) return;
  const std::wstring folder = WideFromUtf8(state) + L"\\r94panel";
  CreateDirectoryW(folder.c_str(), nullptr);
  const std::wstring file = folder + L"\\" + WideFromUtf8(name) + L".log";
  // A panel PC runs for years: past kLogKeepBytes the log starts afresh,
  // the one before kept beside it as NAME.log.1.
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &a) &&
      (static_cast<uint64_t>(a.nFileSizeHigh) << 32 | a.nFileSizeLow) > kLogKeepBytes)
    MoveFileExW(file.c_str(), (file + L".1").c_str(), MOVEFILE_REPLACE_EXISTING);
  const int fd =
      _wopen(file.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_TEXT | _O_NOINHERIT, 0644);
  if (fd < 0) return;
  Redirect(stdout, 1, STD_OUTPUT_HANDLE, fd);
  Redirect(stderr, 2, STD_ERROR_HANDLE, fd);
  _close(fd);
}

void SetUpOutput(const char* name) {
  Output out = KindOf(GetStdHandle(STD_OUTPUT_HANDLE));
  Output err = KindOf(GetStdHandle(STD_ERROR_HANDLE));
  auto mine = [](Output k) { return k == Output::Console || k == Output::Bytes; };
  if (!mine(out) && !mine(err)) {
    // A window program has no console of its own: the one it was started
    // from, if any; else a device it was given; else the log file.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
      out = err = Output::Console;
    } else if (out != Output::Device && err != Output::Device) {
      return LogToFile(name);
    }
  }
  if (out != Output::Console && err != Output::Console) return;
  const HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  QuickEditOff();
  if (out == Output::Console) RelayToConsole(&relays[0], stdout, 1, STD_OUTPUT_HANDLE, console);
  if (err == Output::Console) RelayToConsole(&relays[1], stderr, 2, STD_ERROR_HANDLE, console);
}

void EndOutput() {
  if (ended) return;
  ended = true;
  std::fflush(nullptr);
  // Closing the writing end lets each relay read to the end and stop.
  for (Relay& r : relays)
    if (r.thread) _close(r.fd);
  for (Relay& r : relays) {
    if (!r.thread) continue;
    WaitForSingleObject(r.thread, kRelayEndWaitMs);
    CloseHandle(r.thread);
    r.thread = nullptr;
  }
  if (conin_mode_saved) SetConsoleMode(conin, conin_mode | ENABLE_EXTENDED_FLAGS);
}

}  // namespace

std::vector<std::string> StartProgram(int argc, char** argv, const char* name) {
  std::vector<std::string> args;
  int n = 0;
  if (wchar_t** w = CommandLineToArgvW(GetCommandLineW(), &n)) {
    for (int i = 0; i < n; ++i) args.push_back(Utf8FromWide(w[i]));
    LocalFree(w);
  } else {
    args.assign(argv, argv + argc);
  }
  SetUpOutput(name);
  std::atexit(EndOutput);
  return args;
}

void FlushProgramOutput() { EndOutput(); }
