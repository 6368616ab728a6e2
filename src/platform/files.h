// The terminal's files (settings, screen captures) in its folder, and the
// folder itself.
//
// Whole-file writes never leave a damaged file: the data goes to a temporary
// file in the target's folder, is synced, renamed over the old file, and the
// folder is synced. On any error the old file stays as it was.
//
// A file that is already there decides how it is written:
//   - one this user may not write (read-only, no permissions) is left as it
//     is, and so is a name taken by anything but a regular file (a folder, a
//     FIFO, a device);
//   - a symbolic link is followed: its target is written, the link stays;
//   - the new file gets the old one's owner and mode.
//
// The temporary file has one fixed name, the target's name with ".tmp" added,
// so a write cut short (the process killed) leaves at most that one file; the
// next write of the same target replaces it, and RemoveLeftoverOf removes it.
// Writers in one folder take turns through a lock on the folder, so two
// instances writing the same target at once never share a temporary file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

bool WriteFileAtomic(const char* path, const void* data, size_t size);

// The same for a file of one byte, which may also be written in place where
// the whole-file write cannot keep the file (the folder takes no temporary
// file, or the owner cannot be given to a new file): a single byte written
// cannot be half written, so the file is still never damaged.
bool WriteByteFile(const char* path, uint8_t byte);

// Why the last of these writes on this thread failed, in the operator's
// words ("in use by another program"); empty when the system's twin keeps
// no reason (the POSIX one) or the write went well.
std::string LastWriteError();

// Reads up to `n` bytes from the start of the regular file at `path` (a
// symbolic link followed); returns how many, or -1 when there is no regular
// file to read. Anything else at the name (a FIFO, a device) counts as no
// file and is never waited for.
long ReadFileStart(const char* path, void* out, size_t n);

// Whether `path` can be a file that is written as it grows or read through
// (a recording, the alarm journal, a capture): true when nothing is there
// yet or a regular file is (a symbolic link followed); false with the
// reason otherwise: "not a regular file" for a FIFO, a device or a folder,
// which are never opened here (a FIFO's open waits for its other end, a
// device's may do anything), or why the name cannot be looked at.
bool RegularFileOrAbsent(const char* path, std::string* why);

// Removes the temporary file that a write of `path` cut short left behind. A
// write of the same target in progress in another instance keeps its file.
void RemoveLeftoverOf(const char* path);

// Makes `folder` (with the folders above it) unless it is there, checks
// that it can be written, and gives its absolute name. An empty `folder` is
// the current one, taken as it is (its name, or "" when it has none). False
// with a short reason when `folder` cannot be used.
bool UseFolder(const std::string& folder, std::string* absolute, std::string* reason);
