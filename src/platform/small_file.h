// Small files read whole at the start: a configuration file, a password, a
// token. Only a regular file is read (a symbolic link followed); anything
// else at the name (a FIFO, a device such as /dev/zero, a socket) is refused
// at once and never waited for, and a file larger than the reader's limit is
// refused before its bytes are taken. Plain header.
#pragma once
#include <cstddef>
#include <string>

enum class SmallRead { Ok, Missing, Error };

struct SmallFile {
  std::string text;
  // Someone besides the owner may read or write it (mode & 077 on POSIX;
  // always false on Windows, where a mode says nothing of it).
  bool open_to_others = false;
};

// Missing: there is no such file (`why` holds the system's words). Error:
// `why` says what is wrong in a few words, without the path ("not a regular
// file (a FIFO)", "larger than 4 KiB", "Permission denied").
SmallRead ReadSmallFile(const std::string& path, size_t limit, SmallFile* out, std::string* why);

// Whether `path` is a regular file this user may read, checked as the
// reader does but without taking its bytes; false with `why` as above.
bool CheckRegularFile(const std::string& path, std::string* why);
