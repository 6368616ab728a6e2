// A file that a thread of its own writes: the callers only append to a
// buffer, under a lock held for the copy, so a thread that must never wait
// for a disk or a reader (the link thread, the main loop) can hand lines to
// it. The writer thread takes no signals.
//
// What a full buffer (a stalled disk, a reader that stopped reading) does
// is the file's choice:
//   - Stop (a recording): `failed` is called once, on the writer thread,
//     and every append after it is dropped; so does a write that fails (a
//     full disk).
//   - Drop (the log on stderr): appends are dropped and counted until the
//     writer has written what was there; then the line `dropped` makes for
//     the count goes out first, and appends are taken again.
// Plain header.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class BackgroundFile {
 public:
  enum class WhenFull { Stop, Drop };
  struct Setup {
    size_t max_pending = 32u << 20;
    WhenFull when_full = WhenFull::Stop;
    // Each append wakes the writer (lines for a person); otherwise the
    // buffer goes out at 64 KiB and at least every 250 ms.
    bool eager = false;
    void (*failed)(const std::string& why) = nullptr;
    std::string (*dropped)(uint64_t appends) = nullptr;
  };

  BackgroundFile() = default;
  ~BackgroundFile() { Close(); }
  BackgroundFile(const BackgroundFile&) = delete;
  BackgroundFile& operator=(const BackgroundFile&) = delete;

  // Creates or empties the regular file `path` (nothing else is taken);
  // false with the reason in *error.
  bool Open(const std::string& path, const Setup& setup, std::string* error);
  // Writes to `fd`, which stays the caller's: never synced nor closed.
  void Attach(int fd, const Setup& setup);
  // Any thread. False when the data was not taken.
  bool Append(const char* data, size_t n);
  bool On() const;
  // Waits until everything appended so far is written, at most
  // `max_wait_ms`; false when it is not.
  bool Drain(int max_wait_ms);
  // Writes what is left, syncs and closes; nothing is appended after it.
  // A writer still held by its disk or reader after `max_wait_ms` (-1: no
  // limit) is left to finish or to end with the process, with what it had
  // not written: false then.
  bool Close(int max_wait_ms = -1);

 private:
  struct State;
  State* s_ = nullptr;
};
