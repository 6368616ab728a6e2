// The lock files by which the classic serial programs (minicom, cu, uucp)
// claim a port, beside flock and exclusive use: LCK..<name> in /run/lock
// (/var/lock), holding the owner's PID as ten ASCII digits and a newline,
// or in old programs as a binary int. A lock whose PID no longer lives is
// stale and holds nothing. Private to the POSIX platform files; no system
// types.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The PID that a lock file's bytes name; false when they name none (empty,
// being written, or unreadable).
bool ParseLockPid(const uint8_t* data, size_t n, long* pid);

// The lock file names a port goes by. minicom names a port below /dev by the
// rest of its path with '/' made '_' (LCK..ttyS0, LCK..pts_3), and any other
// by its base name; the others use the base name. Both for the path as given
// and for the device it leads to (a /dev/serial/by-id name, a link).
struct PortLockNames {
  std::vector<std::string> check;  // every name another program may hold
  std::vector<std::string> take;   // the names minicom would look for
};
PortLockNames PortLockNamesOf(const std::string& path, const std::string& device);

// The folders searched, /run/lock first; /var/lock only when it is another
// folder (it is usually a link to /run/lock).
std::vector<std::string> PortLockDirs();

// Whether a living program other than this one holds one of `names` in
// `dirs`; *file is that lock file. A lock that names no PID counts as held:
// its owner may be writing it.
bool PortLockHeld(const std::vector<std::string>& dirs, const std::vector<std::string>& names,
                  std::string* file);

// Takes `names` in `dir` for this process (a stale lock is replaced); *made
// gets the files made. False when another program holds one (*file), and
// nothing of ours is left. A folder that cannot be written is no failure:
// nothing is made and the port is used all the same.
bool PortLockTake(const std::string& dir, const std::vector<std::string>& names,
                  std::vector<std::string>* made, std::string* file);

// Removes the files that still name this process.
void PortLockRelease(const std::vector<std::string>& made);
