/*
 * Reads a small settings-sized file whole into memory on Windows, with an upper bound on its size.
 * Both public functions go through OpenRegular, which yields an open handle only for a file on a
 * disk; the caller then owns that handle and closes it on every path. ReadSmallFile checks the
 * limit twice, by the reported size and again while reading, and leaves the text empty on each
 * error.
 */
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/serial_win32.h"  // ErrorText
#include "platform/small_file.h"

namespace {

std::wstring Wide(const std::string& s) {
  std::wstring w;
  const int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), len);
  return w;
}

// 65536 gives "64 KiB", 1000 gives "1000 bytes".
std::string Size(size_t limit) {
  return limit % 1024 == 0 ? std::to_string(limit / 1024) + " KiB"
                           : std::to_string(limit) + " bytes";
}

// The handle of the file on a disk at `path`, or INVALID_HANDLE_VALUE with
// `why` (and `missing` when there is none). A pipe, a console or a device
// (NUL, CON, COM1) is refused before anything is read from it.
HANDLE OpenRegular(const std::string& path, bool* missing, std::string* why) {
  *missing = false;
  const std::wstring name = Wide(path);
  const DWORD attributes = GetFileAttributesW(name.c_str());
  // CreateFileW would report a folder as access denied, so it is caught here for a clearer reason.
  // When the attributes cannot be read, the open below supplies the error.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    *why = std::strerror(EISDIR);
    return INVALID_HANDLE_VALUE;
  }
  // Full sharing lets other programs write, rename or delete the file meanwhile.
  HANDLE h = CreateFileW(name.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    *missing = err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND;
    *why = *missing ? std::strerror(ENOENT) : ErrorText(err);
    return INVALID_HANDLE_VALUE;
  }
  switch (GetFileType(h)) {
    case FILE_TYPE_DISK: return h;
    case FILE_TYPE_PIPE: *why = "not a regular file (a pipe)"; break;
    case FILE_TYPE_CHAR: *why = "not a regular file (a device)"; break;
    default: *why = "not a regular file"; break;
  }
  CloseHandle(h);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

SmallRead ReadSmallFile(const std::string& path, size_t limit, SmallFile* out, std::string* why) {
  out->text.clear();
  out->open_to_others = false;
  bool missing = false;
  HANDLE h = OpenRegular(path, &missing, why);
  if (h == INVALID_HANDLE_VALUE) return missing ? SmallRead::Missing : SmallRead::Error;
  LARGE_INTEGER size{};
  // Refuses early, before reading. A failed size query is no error, because the loop enforces the
  // limit too.
  if (GetFileSizeEx(h, &size) && size.QuadPart > static_cast<LONGLONG>(limit)) {
    CloseHandle(h);
    *why = "larger than " + Size(limit);
    return SmallRead::Error;
  }
  char buf[4096];
  for (;;) {
    // One byte beyond the limit is enough to prove the file too large. With limit 4096, a
    // 4096-byte file fills the first read, then room is 1 and the next read returns 0: Ok. Room
    // never reaches 0 here, which would look like the end of the file.
    const size_t room = limit + 1 - out->text.size();
    DWORD r = 0;
    if (!ReadFile(h, buf, static_cast<DWORD>(room < sizeof buf ? room : sizeof buf), &r, nullptr)) {
      *why = ErrorText(GetLastError());
      CloseHandle(h);
      out->text.clear();
      return SmallRead::Error;
    }
    if (r == 0) break;
    out->text.append(buf, r);
    if (out->text.size() > limit) {
      CloseHandle(h);
      out->text.clear();
      *why = "larger than " + Size(limit);
      return SmallRead::Error;
    }
  }
  CloseHandle(h);
  return SmallRead::Ok;
}

bool CheckRegularFile(const std::string& path, std::string* why) {
  bool missing = false;
  HANDLE h = OpenRegular(path, &missing, why);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}
