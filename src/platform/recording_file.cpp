/*
 * Reads a recording line by line through a buffer refilled in pieces. Next cuts at each newline,
 * hands the line to lines_ and calls More when no full line is left. Open must succeed first, and
 * cut() and whole() are settled only when More reaches the end.
 */
#include "platform/recording_file.h"

#include <string_view>

#include "platform/stream_file.h"

namespace {
constexpr size_t kPiece = 64 * 1024;
}  // namespace

RecordingFile::~RecordingFile() {
  if (fd_ >= 0) StreamClose(fd_, false);
}

bool RecordingFile::Open(const std::string& path, std::string* error) {
  fd_ = StreamOpenRead(path.c_str(), error);
  return fd_ >= 0;
}

bool RecordingFile::Next(RecEvent* e, const uint8_t** bytes) {
  for (;;) {
    const size_t eol = buf_.find('\n', at_);
    if (eol == std::string::npos) {
      if (!More()) return false;
      continue;
    }
    const std::string_view line(buf_.data() + at_, eol - at_);
    const uint64_t offset = base_ + at_;
    at_ = eol + 1;
    if (!header_) {
      if (!lines_.Header(line, &error_)) return false;
      header_ = true;
      continue;
    }
    bool entry = false;
    // *bytes points into this buffer, so it holds only until the next call.
    bytes_.clear();
    if (!lines_.Line(line, offset, &bytes_, e, &entry, &error_)) return false;
    if (!entry) continue;
    *bytes = bytes_.data() + e->first;
    return true;
  }
}

// The next piece after what is left of the last one; false at the end.
bool RecordingFile::More() {
  buf_.erase(0, at_);
  base_ += at_;
  at_ = 0;
  if (!eof_) {
    // No newline is left here: a rest of 65536 bytes gets one more read, 65537 is refused.
    if (buf_.size() > kPiece) {
      if (!header_ && !lines_.Header(buf_, &error_)) return false;
      return Refuse(base_, "a line longer than any entry");
    }
    const size_t had = buf_.size();
    buf_.resize(had + kPiece);
    const long n = StreamRead(fd_, buf_.data() + had, kPiece, &error_);
    buf_.resize(had + static_cast<size_t>(n > 0 ? n : 0));
    if (n < 0) return Refuse(base_, error_);
    if (n > 0) return true;
    eof_ = true;
  }
  if (!header_) {
    if (lines_.Header(buf_, &error_)) Refuse(base_ + buf_.size(), "cut off after the first line");
    return false;
  }
  if (lines_.Ended() && !buf_.empty()) return Refuse(base_, "an entry after the end");
  cut_ = !lines_.Ended();
  // Complete lines end here; anything still in buf_ is an unfinished one.
  whole_ = base_;
  return false;
}

bool RecordingFile::Refuse(uint64_t offset, const std::string& why) {
  // `why` may be error_ itself; the sum is built before the assignment replaces it.
  error_ = "offset " + std::to_string(offset) + ": " + why;
  return false;
}
