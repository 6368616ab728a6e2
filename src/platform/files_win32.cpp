#include <windows.h>

#include <string>

#include "platform/files.h"

namespace {

std::wstring Wide(const std::string& s) {
  std::wstring w;
  const int len = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  w.resize(static_cast<size_t>(len));
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), len);
  return w;
}

bool WriteAll(HANDLE h, const unsigned char* p, size_t n) {
  while (n > 0) {
    const DWORD chunk = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD w = 0;
    if (!WriteFile(h, p, chunk, &w, nullptr) || w == 0) return false;
    p += w;
    n -= w;
  }
  return true;
}

}  // namespace

// The temporary file is made new (CREATE_NEW) beside the target, flushed to
// the disk, and moved over the target with write-through, so the move itself
// is on the disk when the call returns: there is no folder to sync here.
bool WriteFileAtomic(const char* path, const void* data, size_t size) {
  const std::wstring target = Wide(path);
  std::wstring tmp;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    tmp =
        target + L".tmp" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(attempt);
    h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                    nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = WriteAll(h, static_cast<const unsigned char*>(data), size) && FlushFileBuffers(h);
  ok = CloseHandle(h) && ok;
  if (ok)
    ok = MoveFileExW(tmp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    DeleteFileW(tmp.c_str());
    return false;
  }
  return true;
}
