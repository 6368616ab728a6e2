// A file that a thread of its own writes: the callers only append to a
// buffer, under a lock held for the copy, so a thread that must never wait
// for a disk (the link thread) can hand lines to it. The buffer goes to the
// file whenever it holds 64 KiB and at least every 250 ms. A write that
// fails (a full disk), or a buffer that a stalled disk let grow past its
// limit, ends the file's life: `failed` is called once, on the writer
// thread, with the reason, and every append after it is dropped. Plain
// header.
#pragma once
#include <cstddef>
#include <string>

class BackgroundFile {
 public:
  BackgroundFile() = default;
  ~BackgroundFile() { Close(); }
  BackgroundFile(const BackgroundFile&) = delete;
  BackgroundFile& operator=(const BackgroundFile&) = delete;

  // Creates or empties `path`; false with the reason in *error.
  bool Open(const std::string& path, size_t max_pending, void (*failed)(const std::string& why),
            std::string* error);
  // Any thread. False once the file is closed or has failed.
  bool Append(const char* data, size_t n);
  bool On() const;
  // Writes what is left, syncs and closes; nothing is appended after it.
  void Close();

 private:
  struct State;
  State* s_ = nullptr;
};
