#include "platform/port_lock_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kPrefix = "LCK..";

void AddOnce(std::vector<std::string>* v, const std::string& s) {
  if (!s.empty() && std::find(v->begin(), v->end(), s) == v->end()) v->push_back(s);
}

std::string InDir(const std::string& dir, const std::string& name) {
  std::string f = dir;
  f += '/';
  f += name;
  return f;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string MinicomName(const std::string& path) {
  if (path.rfind("/dev/", 0) != 0) return BaseName(path);
  std::string rest = path.substr(5);
  std::replace(rest.begin(), rest.end(), '/', '_');
  return rest;
}

// The PID in lock file `file`: 1 with *pid, 0 when it names none, -1 when
// there is no such file.
int ReadLock(const std::string& file, long* pid) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? -1 : 0;
  uint8_t buf[64];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 && ParseLockPid(buf, static_cast<size_t>(n), pid) ? 1 : 0;
}

bool Alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH; }

enum class Lock : uint8_t { None, Ours, Stale, Held };

Lock LockIn(const std::string& file) {
  long pid = 0;
  switch (ReadLock(file, &pid)) {
    case -1: return Lock::None;
    case 0: return Lock::Held;
    default: break;
  }
  if (pid == static_cast<long>(::getpid())) return Lock::Ours;
  return Alive(pid) ? Lock::Held : Lock::Stale;
}

}  // namespace

bool ParseLockPid(const uint8_t* data, size_t n, long* pid) {
  // Ten ASCII digits padded with blanks and a newline; an int of the
  // machine's own order when the bytes are no such text.
  size_t i = 0;
  while (i < n && data[i] == ' ') ++i;
  long v = 0;
  size_t digits = 0;
  while (i < n && data[i] >= '0' && data[i] <= '9' && digits < 10) {
    v = v * 10 + (data[i] - '0');
    ++i;
    ++digits;
  }
  if (digits > 0 && (i == n || data[i] == '\n')) {
    *pid = v;
    return v > 0;
  }
  if (n == sizeof(int32_t)) {
    int32_t b = 0;
    std::memcpy(&b, data, sizeof b);
    *pid = b;
    return b > 0;
  }
  return false;
}

PortLockNames PortLockNamesOf(const std::string& path, const std::string& device) {
  PortLockNames names;
  for (const std::string& p : {path, device}) {
    if (p.empty()) continue;
    AddOnce(&names.take, kPrefix + MinicomName(p));
    AddOnce(&names.check, kPrefix + MinicomName(p));
    AddOnce(&names.check, kPrefix + BaseName(p));
  }
  return names;
}

std::vector<std::string> PortLockDirs() {
  std::vector<std::string> dirs;
  struct stat run {};
  const bool have_run = ::stat("/run/lock", &run) == 0 && S_ISDIR(run.st_mode);
  if (have_run) dirs.push_back("/run/lock");
  struct stat var {};
  if (::stat("/var/lock", &var) == 0 && S_ISDIR(var.st_mode) &&
      !(have_run && var.st_dev == run.st_dev && var.st_ino == run.st_ino))
    dirs.push_back("/var/lock");
  return dirs;
}

bool PortLockHeld(const std::vector<std::string>& dirs, const std::vector<std::string>& names,
                  std::string* file) {
  for (const std::string& dir : dirs)
    for (const std::string& name : names) {
      const std::string f = InDir(dir, name);
      if (LockIn(f) == Lock::Held) {
        *file = f;
        return true;
      }
    }
  return false;
}

bool PortLockTake(const std::string& dir, const std::vector<std::string>& names,
                  std::vector<std::string>* made, std::string* file) {
  char text[16];
  std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(::getpid()));
  const size_t len = std::strlen(text);
  for (const std::string& name : names) {
    const std::string f = InDir(dir, name);
    // A stale lock goes, once; one that was just taken by another stays.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (fd >= 0) {
        // The PID first and whole, so the file never names another.
        const bool written = ::write(fd, text, len) == static_cast<ssize_t>(len);
        ::close(fd);
        if (!written) {
          ::unlink(f.c_str());
          break;
        }
        made->push_back(f);
        break;
      }
      if (errno != EEXIST) break;  // a folder we may not write: no lock, no failure
      const Lock l = LockIn(f);
      if (l == Lock::Ours) break;  // an earlier open of this process still has it
      if (l != Lock::Held) {
        // Gone meanwhile, or stale. A stale lock of another user's that the
        // folder's sticky bit keeps holds nothing either; ours is not made.
        if (attempt == 0 && (l == Lock::None || ::unlink(f.c_str()) == 0 || errno == ENOENT))
          continue;
        break;
      }
      PortLockRelease(*made);
      made->clear();
      *file = f;
      return false;
    }
  }
  return true;
}

void PortLockRelease(const std::vector<std::string>& made) {
  for (const std::string& f : made) {
    long pid = 0;
    if (ReadLock(f, &pid) == 1 && pid == static_cast<long>(::getpid())) ::unlink(f.c_str());
  }
}
