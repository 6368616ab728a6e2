/*
 * Implements growing-file writes and whole or piecewise reads on POSIX descriptors. Both opens
 * check the type on the descriptor itself, so what was checked is what gets used. An open
 * descriptor belongs to the caller until StreamClose, while ReadWholeFile opens and closes its
 * own.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"
#include "platform/stream_file.h"

int StreamOpen(const char* path, bool append, std::string* error) {
  if (!RegularFileOrAbsent(path, error)) return -1;
  // Not blocking, should a FIFO take the name between the look and the
  // open: its open would wait for a reader.
  const int flags =
      O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path, flags, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  // The name may have changed since the first look, so the opened file is checked again.
  // Non-blocking mode is dropped only after that.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// If 6 of 10 bytes are taken, p advances by 6 and the next write asks for 4. After a failure, the
// bytes already written stay in the file.
bool StreamWrite(int fd, const void* data, size_t n, std::string* error) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    // An interrupted write took nothing and is repeated. A result of 0 sets no errno and ends the
    // loop, which could otherwise spin forever.
    if (w < 0 && errno == EINTR) continue;
    *error = w < 0 ? std::strerror(errno) : "nothing written";
    return false;
  }
  return true;
}

void StreamClose(int fd, bool sync) {
  // The -1 of a failed open may be passed here.
  if (fd < 0) return;
  if (sync) ::fsync(fd);
  ::close(fd);
}

int64_t FileSizeOf(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool RenameOver(const char* from, const char* to) { return ::rename(from, to) == 0; }

int StreamOpenRead(const char* path, std::string* error) {
  // Not blocking: a FIFO's open for reading would wait for a writer.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = "not a regular file";
    ::close(fd);
    return -1;
  }
  // O_NONBLOCK stays set, as it does not affect reads of a regular file.
  return fd;
}

long StreamRead(int fd, void* data, size_t n, std::string* error) {
  for (;;) {
    const ssize_t r = ::read(fd, data, n);
    if (r >= 0) return static_cast<long>(r);
    if (errno == EINTR) continue;
    *error = std::strerror(errno);
    return -1;
  }
}

bool ReadWholeFile(const char* path, std::string* out, std::string* error) {
  const int fd = StreamOpenRead(path, error);
  if (fd < 0) return false;
  // Cleared only after a successful open, so a failed open leaves *out as it was; a failed read
  // leaves the part read so far.
  out->clear();
  char buf[65536];
  for (;;) {
    const long n = StreamRead(fd, buf, sizeof buf, error);
    if (n > 0) {
      out->append(buf, static_cast<size_t>(n));
      continue;
    }
    ::close(fd);
    return n == 0;
  }
}
