// Files written as they grow, a line at a time (the recording, the alarm
// journal), and whole files read at once (a recording to replay). Unlike the
// settings and the captures these are not replaced whole: a crash leaves
// them ending at the last write, which their readers detect. Plain header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Opens a regular file for writing, created with mode 0644 if missing;
// `append` keeps what is there, otherwise it is emptied. Anything else at
// the name (a FIFO, a device, a folder) is refused without being waited
// for: -1 with the reason in *error ("not a regular file").
int StreamOpen(const char* path, bool append, std::string* error);
// All n bytes, across short writes and interruptions; false with the reason
// (a full disk: "No space left on device").
bool StreamWrite(int fd, const void* data, size_t n, std::string* error);
void StreamClose(int fd, bool sync);

// The size of the file at `path`, -1 when there is none.
int64_t FileSizeOf(const char* path);
// Renames `from` over `to`; false when it could not.
bool RenameOver(const char* from, const char* to);
// The whole regular file; false with the reason.
bool ReadWholeFile(const char* path, std::string* out, std::string* error);
// A regular file opened to be read a piece at a time (nothing else is
// opened, nor waited for); -1 with the reason.
int StreamOpenRead(const char* path, std::string* error);
// Up to n bytes: how many, 0 at the end, -1 with the reason.
long StreamRead(int fd, void* data, size_t n, std::string* error);
