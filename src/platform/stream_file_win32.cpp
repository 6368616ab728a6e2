/*
 * The Windows counterpart, built on the C runtime's descriptors with paths converted from UTF-8 to
 * UTF-16. Files are opened in binary mode, so bytes pass unchanged in both directions and sizes
 * match what was written. As elsewhere, a descriptor is handed out only after its type has been
 * checked.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "platform/stream_file.h"

namespace {

// Length -1 makes the count include the terminating zero: "a.txt" gives len 6 and a string of 5.
// The second call writes that zero over the string's own terminator. A failed conversion gives an
// empty string.
std::wstring Wide(const char* s) {
  const int len = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(len > 0 ? static_cast<size_t>(len - 1) : 0, L'\0');
  if (len > 1) MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), len);
  return w;
}

}  // namespace

int StreamOpen(const char* path, bool append, std::string* error) {
  const int flags =
      _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : _O_TRUNC);
  // This look comes before the open, since _O_TRUNC empties an existing file as it opens.
  if (!RegularFileOrAbsent(path, error)) return -1;
  const int fd = _wopen(Wide(path).c_str(), flags, _S_IREAD | _S_IWRITE);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    *error = "not a regular file";
    _close(fd);
    return -1;
  }
  return fd;
}

bool StreamWrite(int fd, const void* data, size_t n, std::string* error) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // _write returns an int, so a piece is capped at 1 GiB to keep its count positive. 3 GiB goes
    // out in at least three writes.
    const unsigned chunk = n > 0x40000000 ? 0x40000000u : static_cast<unsigned>(n);
    const int w = _write(fd, p, chunk);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    *error = w < 0 ? std::strerror(errno) : "nothing written";
    return false;
  }
  return true;
}

void StreamClose(int fd, bool sync) {
  if (fd < 0) return;
  // _commit needs the descriptor still open, so it precedes _close.
  if (sync) _commit(fd);
  _close(fd);
}

int64_t FileSizeOf(const char* path) {
  struct _stat64 st {};
  if (_wstat64(Wide(path).c_str(), &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

// rename() refuses an existing target on Windows; the move replaces it.
bool RenameOver(const char* from, const char* to) {
  // Without MOVEFILE_COPY_ALLOWED, a move to another volume fails instead of becoming a copy.
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

int StreamOpenRead(const char* path, std::string* error) {
  // Text mode would turn CR LF into LF and take a Ctrl-Z byte as the end of the file.
  const int fd = _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct _stat64 st {};
  if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    *error = "not a regular file";
    _close(fd);
    return -1;
  }
  return fd;
}

long StreamRead(int fd, void* data, size_t n, std::string* error) {
  // The cap keeps the count within int and the 32-bit long. A larger request may return less than
  // n before the end, so only 0 means the end.
  const unsigned chunk = n > 0x40000000 ? 0x40000000u : static_cast<unsigned>(n);
  const int r = _read(fd, data, chunk);
  if (r < 0) *error = std::strerror(errno);
  return r;
}

bool ReadWholeFile(const char* path, std::string* out, std::string* error) {
  const int fd = StreamOpenRead(path, error);
  if (fd < 0) return false;
  out->clear();
  char buf[65536];
  for (;;) {
    const long n = StreamRead(fd, buf, sizeof buf, error);
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
      continue;
    }
    _close(fd);
    // On -1, StreamRead has already set *error, and *out keeps the pieces read before it.
    return n == 0;
  }
}
