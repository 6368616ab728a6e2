#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

namespace {

bool WriteAll(int fd, const unsigned char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool WriteFileAtomic(const char* path, const void* data, size_t size) {
  const std::string target(path);
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(attempt);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = WriteAll(fd, static_cast<const unsigned char*>(data), size) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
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
