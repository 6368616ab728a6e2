#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

// How long a write waits for another instance's write in the same folder;
// one that holds the folder longer (stopped in a debugger) makes this write
// give up rather than hang the shutdown.
constexpr long kLockWaitMs = 3000;
constexpr long kLockPollMs = 5;
// Links followed from one name before it counts as no file (as the kernel's
// own limit).
constexpr int kMaxLinks = 40;

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // The close result counts for a file just written.
  bool Close() {
    if (fd_ < 0) return true;
    const bool ok = ::close(fd_) == 0;
    fd_ = -1;
    return ok;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const unsigned char* p, size_t n, off_t at = -1) {
  while (n > 0) {
    const ssize_t w = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    if (at >= 0) at += w;
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The name a write goes to: `path` with its symbolic links followed. A
// dangling link gives the missing target, which the write then creates.
std::string Resolve(const std::string& path) {
  std::string p = path;
  for (int i = 0; i < kMaxLinks; ++i) {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) return p;
    const std::string to(buf, static_cast<size_t>(n));
    if (to[0] == '/') {
      p = to;
    } else {
      p = FolderOf(p);
      p += '/';
      p += to;
    }
  }
  return p;  // still a link: the callers see no regular file there
}

std::string TemporaryOf(const std::string& target) { return target + ".tmp"; }

// The target's folder, open and locked for one write. Without a folder that
// can be opened (no read permission) or locked (a file system without
// locks) the write goes ahead unlocked and unsynced: one instance is the
// rule, and the rename still keeps the file whole.
class Folder {
 public:
  explicit Folder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!fd_.ok()) return;
    for (long waited = 0;; waited += kLockPollMs) {
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return;
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) return;  // no locks here
      if (waited >= kLockWaitMs) {
        busy_ = true;
        return;
      }
      const timespec pause{0, kLockPollMs * 1000000L};
      ::nanosleep(&pause, nullptr);
    }
  }
  // Another instance kept the folder for too long.
  bool busy() const { return busy_; }
  void Sync() const {
    if (fd_.ok()) ::fsync(fd_.get());
  }

 private:
  Fd fd_;  // closing it releases the lock
  bool busy_ = false;
};

// One byte over the old file's first, then the file cut to it, then synced:
// whatever is on disk if it stops half way, its first byte is the old or the
// new one.
bool WriteInPlace(int fd, const void* data, size_t size) {
  return WriteAll(fd, static_cast<const unsigned char*>(data), size, 0) &&
         ::ftruncate(fd, static_cast<off_t>(size)) == 0 && ::fsync(fd) == 0;
}

bool WriteFile(const char* path, const void* data, size_t size, bool in_place_ok) {
  const std::string target = Resolve(path);
  // Locked before the old file is looked at: an instance that is renaming
  // its new file over it has finished by then.
  const Folder folder(FolderOf(target));
  if (folder.busy()) return false;
  struct stat old {};
  Fd existing;
  if (::lstat(target.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) return false;
    // Opened for writing without truncating: the kernel's answer is whether
    // this user may write it, whatever the file's permissions say to a
    // program that guesses.
    existing.Reset(
        ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!existing.ok() || ::fstat(existing.get(), &old) != 0 || !S_ISREG(old.st_mode)) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  const std::string tmp = TemporaryOf(target);
  // Under the lock nobody else writes it: what is there is a leftover.
  ::unlink(tmp.c_str());
  Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (fd.ok()) {
    bool ok = true, owner_kept = true;
    if (existing.ok()) {
      struct stat now {};
      ok = ::fstat(fd.get(), &now) == 0;
      if (ok && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        owner_kept = ::fchown(fd.get(), old.st_uid, old.st_gid) == 0;
      // After the owner: a change of owner clears the set-id bits.
      ok = ok && ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    }
    if (!owner_kept && in_place_ok) ok = false;
    ok = ok && WriteAll(fd.get(), static_cast<const unsigned char*>(data), size) &&
         ::fsync(fd.get()) == 0;
    ok = fd.Close() && ok;
    ok = ok && ::rename(tmp.c_str(), target.c_str()) == 0;
    if (ok) {
      folder.Sync();
      return true;
    }
    ::unlink(tmp.c_str());
  }
  return in_place_ok && existing.ok() && WriteInPlace(existing.get(), data, size);
}

}  // namespace

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
  return WriteFile(path, data, size, false);
}

bool WriteByteFile(const char* path, uint8_t byte) { return WriteFile(path, &byte, 1, true); }

long ReadFileStart(const char* path, void* out, size_t n) {
  // Not blocking: opening a FIFO for reading would wait for a writer.
  Fd fd(::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::read(fd.get(), static_cast<char*>(out) + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return got > 0 ? static_cast<long>(got) : -1;
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<long>(got);
}

std::string LastWriteError() { return ""; }

bool RegularFileOrAbsent(const char* path, std::string* why) {
  struct stat st {};
  if (::stat(path, &st) != 0) {
    if (errno == ENOENT) return true;
    *why = std::strerror(errno);
    return false;
  }
  if (S_ISREG(st.st_mode)) return true;
  *why = "not a regular file";
  return false;
}

void RemoveLeftoverOf(const char* path) {
  const std::string tmp = TemporaryOf(Resolve(path));
  struct stat st {};
  if (::lstat(tmp.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // A write in progress has the folder locked and will have renamed its
  // file by the time the lock is ours.
  const Folder folder(FolderOf(tmp));
  if (folder.busy()) return;
  if (::lstat(tmp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(tmp.c_str());
}

bool UseFolder(const std::string& folder, std::string* absolute, std::string* reason) {
  char cwd[PATH_MAX];
  const bool named = ::getcwd(cwd, sizeof cwd) != nullptr;
  // The current folder is used as it is, as it always was: files that
  // cannot be written there are skipped. Without a name (removed under the
  // program) the files go by their plain names.
  if (folder.empty()) {
    *absolute = named ? cwd : "";
    return true;
  }
  std::string path = folder;
  if (path[0] != '/') {
    if (!named) {
      *reason = std::string("the current folder has no name: ") + std::strerror(errno);
      return false;
    }
    path = std::string(cwd) + "/" + path;
  }
  // Each folder on the way, as mkdir -p does.
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      *reason = std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *reason = "not a folder";
    return false;
  }
  if (::access(path.c_str(), W_OK | X_OK) != 0) {
    *reason = std::strerror(errno);
    return false;
  }
  char real[PATH_MAX];
  *absolute = ::realpath(path.c_str(), real) ? std::string(real) : path;
  return true;
}
