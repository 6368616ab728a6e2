// The terminal's files on Windows. The temporary file is the target's name
// with ".tmp" added; it is flushed to the disk and moved over the target
// with write-through, so the move itself is on the disk when the call
// returns (there is no folder to sync). Writers of one target take turns
// through a named mutex for its full path. The new file gets the folder's
// inherited permissions; a read-only file is left as it is.
#include "platform/files_win32.h"

#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/serial_win32.h"  // ErrorText

std::string FileErrorText(DWORD err) {
  switch (err) {
    // Another program has the file open and does not share it (a viewer,
    // an editor, a virus scanner).
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE: return "in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_WRITE_PROTECT: return "the disk is write-protected";
    default: return ErrorText(err);
  }
}

size_t PathRootLength(const std::wstring& p) {
  auto sep = [&](size_t i) { return i < p.size() && (p[i] == L'\\' || p[i] == L'/'); };
  // The end of the component that starts at `from`, and past its separator.
  auto past = [&](size_t from) {
    size_t i = from;
    while (i < p.size() && !sep(i)) ++i;
    return sep(i) ? i + 1 : i;
  };
  auto drive = [&](size_t at) {
    return at + 1 < p.size() && p[at + 1] == L':' &&
           ((p[at] >= L'A' && p[at] <= L'Z') || (p[at] >= L'a' && p[at] <= L'z'));
  };
  if (sep(0) && sep(1)) {
    // \\?\ and \\.\: a drive after it, UNC\server\share, or a device
    // name (a volume), which is there already.
    if (p.size() >= 4 && (p[2] == L'?' || p[2] == L'.') && sep(3)) {
      if (drive(4)) return sep(6) ? 7 : 6;
      if (p.compare(4, 4, L"UNC\\") == 0 || p.compare(4, 4, L"UNC/") == 0) return past(past(8));
      return past(4);
    }
    return past(past(2));  // a share: \\server\share
  }
  if (drive(0)) return sep(2) ? 3 : 2;
  return sep(0) ? 1 : 0;
}

std::vector<std::wstring> FoldersOnTheWay(const std::wstring& path) {
  std::vector<std::wstring> out;
  const size_t root = PathRootLength(path);
  for (size_t at = root; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != L'\\' && path[at] != L'/') continue;
    if (at > root && path[at - 1] != L'\\' && path[at - 1] != L'/')
      out.push_back(path.substr(0, at));
  }
  return out;
}

namespace {

// How long a write waits for another instance's write of the same file.
constexpr DWORD kLockWaitMs = 3000;

// Why the last whole-file write of this thread failed.
thread_local std::string lastWriteError;

bool Failed(const std::string& why) {
  lastWriteError = why;
  return false;
}
bool FailedWith(DWORD err) { return Failed(FileErrorText(err)); }

std::wstring Wide(const std::string& s) {
  std::wstring w;
  const int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), len);
  return w;
}

std::string Narrow(const std::wstring& w) {
  const int len = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                      nullptr, nullptr);
  std::string s(static_cast<size_t>(len), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), len, nullptr,
                      nullptr);
  return s;
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring full(n, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
  full.resize(got);
  return full;
}

class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~Handle() { Close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  void Reset(HANDLE h) {
    Close();
    h_ = h;
  }
  HANDLE get() const { return h_; }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  bool Close() {
    if (!ok()) return true;
    const bool closed = CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE h_;
};

// The turn of one writer of `target` (a full path): a named mutex, taken for
// the write and released when this goes.
class Turn {
 public:
  Turn(const std::wstring& target, DWORD wait_ms) {
    std::wstring name = L"Local\\r94-file-";
    for (wchar_t c : target) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      name += c == L'\\' ? L'/' : c;
    }
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex_) return;  // no turn to take: one instance is the rule
    const DWORD r = WaitForSingleObject(mutex_, wait_ms);
    held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;  // abandoned: its writer died
    busy_ = !held_;
  }
  ~Turn() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
  bool busy() const { return busy_; }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
  bool busy_ = false;
};

bool WriteAll(HANDLE h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD w = 0;
    if (!WriteFile(h, p, chunk, &w, nullptr) || w == 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

// One byte over the old file's first, then the file cut to it, then flushed.
bool WriteInPlace(HANDLE h, const void* data, size_t size) {
  LARGE_INTEGER start{};
  return SetFilePointerEx(h, start, nullptr, FILE_BEGIN) && WriteAll(h, data, size) &&
         SetEndOfFile(h) && FlushFileBuffers(h);
}

bool Write(const char* path, const void* data, size_t size, bool in_place_ok) {
  lastWriteError.clear();
  const std::wstring target = FullPath(Wide(path));
  const Turn turn(target, kLockWaitMs);
  if (turn.busy()) return Failed("another r94 program is writing it");
  Handle existing;
  const DWORD attrs = GetFileAttributesW(target.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    // Only a plain file this user may write is replaced: Windows keeps a
    // read-only file from being replaced, and so does this on every system
    // the program runs on.
    if (attrs & FILE_ATTRIBUTE_DIRECTORY) return Failed("a folder has that name");
    if (attrs & FILE_ATTRIBUTE_DEVICE) return Failed("not a file");
    if (attrs & FILE_ATTRIBUTE_READONLY) return Failed("the file is read-only");
    existing.Reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing.ok()) return FailedWith(GetLastError());
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) return Failed("not a file");
  } else {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND) return FailedWith(err);
  }

  const std::wstring tmp = target + L".tmp";
  // In our turn nobody else writes it: what is there is a leftover.
  Handle fd(CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD err = fd.ok() ? ERROR_SUCCESS : GetLastError();
  if (fd.ok()) {
    bool ok = WriteAll(fd.get(), data, size) && FlushFileBuffers(fd.get());
    if (!ok) err = GetLastError();
    ok = fd.Close() && ok;
    if (ok) {
      existing.Close();
      ok = MoveFileExW(tmp.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      if (!ok) err = GetLastError();
    }
    if (ok) return true;
    DeleteFileW(tmp.c_str());
    if (!existing.ok() && in_place_ok)
      existing.Reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (in_place_ok && existing.ok() && WriteInPlace(existing.get(), data, size)) return true;
  return FailedWith(err != ERROR_SUCCESS ? err : GetLastError());
}

}  // namespace

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
  return Write(path, data, size, false);
}

bool WriteByteFile(const char* path, uint8_t byte) { return Write(path, &byte, 1, true); }

std::string LastWriteError() { return lastWriteError; }

long ReadFileStart(const char* path, void* out, size_t n) {
  Handle fd(CreateFileW(Wide(path).c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!fd.ok() || GetFileType(fd.get()) != FILE_TYPE_DISK) return -1;
  size_t got = 0;
  while (got < n) {
    DWORD r = 0;
    const DWORD want = n - got > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n - got);
    if (!ReadFile(fd.get(), static_cast<char*>(out) + got, want, &r, nullptr))
      return got > 0 ? static_cast<long>(got) : -1;
    if (r == 0) break;
    got += r;
  }
  return static_cast<long>(got);
}

// Devices (NUL, COM1, CON) stat as character devices; a pipe's name stats
// as nothing, and its open is refused after the fact by the file type.
bool RegularFileOrAbsent(const char* path, std::string* why) {
  struct _stat64 st {};
  if (_wstat64(Wide(path).c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *why = std::strerror(errno);
    return false;
  }
  if ((st.st_mode & _S_IFMT) == _S_IFREG) return true;
  *why = "not a regular file";
  return false;
}

void RemoveLeftoverOf(const char* path) {
  const std::wstring target = FullPath(Wide(path));
  // A write in progress has the turn, and its file stays.
  const Turn turn(target, 0);
  if (turn.busy()) return;
  DeleteFileW((target + L".tmp").c_str());
}

bool UseFolder(const std::string& folder, std::string* absolute, std::string* reason) {
  // The current folder is used as it is: files that cannot be written there
  // are skipped.
  if (folder.empty()) {
    *absolute = Narrow(FullPath(L"."));
    return true;
  }
  const std::wstring path = FullPath(Wide(folder));
  // Each folder on the way, as mkdir -p does; the root (a drive, a share,
  // \\?\C:\) is there already.
  for (const std::wstring& part : FoldersOnTheWay(path)) {
    if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS &&
        GetLastError() != ERROR_ACCESS_DENIED) {
      *reason = ErrorText(GetLastError());
      return false;
    }
  }
  const DWORD attrs = GetFileAttributesW(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    *reason = "not a folder";
    return false;
  }
  // Writable: a file can be made in it.
  const std::wstring probe = path + L"\\.r94probe" + std::to_wstring(GetCurrentProcessId());
  const HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *reason = ErrorText(GetLastError());
    return false;
  }
  CloseHandle(h);
  *absolute = Narrow(path);
  return true;
}
