#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/small_file.h"

namespace {

std::string Kind(mode_t m) {
  if (S_ISFIFO(m)) return "not a regular file (a FIFO)";
  if (S_ISCHR(m)) return "not a regular file (a character device)";
  if (S_ISBLK(m)) return "not a regular file (a block device)";
  if (S_ISSOCK(m)) return "not a regular file (a socket)";
  if (S_ISDIR(m)) return std::strerror(EISDIR);
  return "not a regular file";
}

std::string Size(size_t limit) {
  return limit % 1024 == 0 ? std::to_string(limit / 1024) + " KiB"
                           : std::to_string(limit) + " bytes";
}

// The descriptor of the regular file at `path`, or -1 with `why` (and
// `missing` when there is none). Not blocking: opening a FIFO for reading
// would wait for a writer, and a terminal's open could take it over.
int OpenRegular(const std::string& path, struct stat* st, bool* missing, std::string* why) {
  *missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT;
    *why = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, st) != 0) {
    *why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st->st_mode)) {
    *why = Kind(st->st_mode);
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

SmallRead ReadSmallFile(const std::string& path, size_t limit, SmallFile* out, std::string* why) {
  out->text.clear();
  out->open_to_others = false;
  struct stat st {};
  bool missing = false;
  const int fd = OpenRegular(path, &st, &missing, why);
  if (fd < 0) return missing ? SmallRead::Missing : SmallRead::Error;
  if (st.st_size > static_cast<off_t>(limit)) {
    ::close(fd);
    *why = "larger than " + Size(limit);
    return SmallRead::Error;
  }
  out->open_to_others = (st.st_mode & 077) != 0;
  // The size is only what fstat said: a file that grows (or one under /proc
  // that says 0) is read up to one byte past the limit, no further.
  char buf[4096];
  for (;;) {
    const size_t room = limit + 1 - out->text.size();
    const ssize_t r = ::read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      *why = std::strerror(errno);
      ::close(fd);
      return SmallRead::Error;
    }
    if (r == 0) break;
    out->text.append(buf, static_cast<size_t>(r));
    if (out->text.size() > limit) {
      ::close(fd);
      out->text.clear();
      *why = "larger than " + Size(limit);
      return SmallRead::Error;
    }
  }
  ::close(fd);
  return SmallRead::Ok;
}

bool CheckRegularFile(const std::string& path, std::string* why) {
  struct stat st {};
  bool missing = false;
  const int fd = OpenRegular(path, &st, &missing, why);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}
