// A recording (link/rec_format.h) read from its file a piece at a time and
// never held whole: a replay takes the same memory for an hour's recording
// as for a minute's. Only a regular file is opened, never waited for. The
// same checks as ParseRecording, as the reading comes to each line. Plain
// header.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "link/rec_format.h"

class RecordingFile : public RecordingEntries {
 public:
  RecordingFile() = default;
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  // False with the reason ("not a regular file" for a FIFO or a device).
  bool Open(const std::string& path, std::string* error);
  bool Next(RecEvent* e, const uint8_t** bytes) override;
  bool cut() const override { return cut_; }
  uint64_t whole() const override { return whole_; }
  const std::string& error() const override { return error_; }

 private:
  bool More();
  bool Refuse(uint64_t offset, const std::string& why);

  int fd_ = -1;
  std::string buf_;
  size_t at_ = 0;      // the next line's start in buf_
  uint64_t base_ = 0;  // buf_[0]'s offset in the file
  bool eof_ = false, header_ = false, cut_ = false;
  uint64_t whole_ = 0;
  RecordingLines lines_;
  std::vector<uint8_t> bytes_;
  std::string error_;
};
