// The controller's frames as bytes, for the unit and the end-to-end tests
// alike: a frame built with its checksum, and a byte stream split into the
// well-formed frames it holds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kStart = 0xAA;

// The byte that makes the sum of all the bytes of a frame 0 modulo 256.
inline uint8_t Checksum(const Bytes& head) {
  uint8_t sum = 0;
  for (uint8_t b : head) sum = static_cast<uint8_t>(sum + b);
  return static_cast<uint8_t>(-sum);
}

// A whole frame: start byte, type, length, data, checksum.
inline Bytes Frame(uint8_t type, const Bytes& data) {
  Bytes f(data.size() + 3);
  f[0] = kStart;
  f[1] = type;
  f[2] = static_cast<uint8_t>(data.size());
  std::copy(data.begin(), data.end(), f.begin() + 3);
  f.push_back(Checksum(f));
  return f;
}

struct Parsed {
  uint8_t type;
  Bytes data;
};

// The next well-formed frame of `b` from *at on, with *at moved past it.
// False when there is none; *at then stands where the scan ended. A start
// byte whose frame the bytes cut short is noise, unless `more_may_come`:
// then the scan ends there, for the reader to try again with more.
inline bool Next(const Bytes& b, size_t* at, Parsed* f, bool more_may_come = false) {
  size_t i = *at;
  while (i + 4 <= b.size()) {
    const size_t n = b[i + 2];
    if (b[i] != kStart) {
      ++i;
      continue;
    }
    if (i + 4 + n > b.size()) {
      if (more_may_come) break;
      ++i;
      continue;
    }
    uint8_t sum = 0;
    for (size_t k = 0; k < n + 4; ++k) sum = static_cast<uint8_t>(sum + b[i + k]);
    if (sum != 0) {
      ++i;
      continue;
    }
    f->type = b[i + 1];
    f->data.assign(b.begin() + static_cast<std::ptrdiff_t>(i + 3),
                   b.begin() + static_cast<std::ptrdiff_t>(i + 3 + n));
    *at = i + n + 4;
    return true;
  }
  *at = i;
  return false;
}

// Every well-formed frame of a whole stream, in order.
inline std::vector<Parsed> Split(const Bytes& b) {
  std::vector<Parsed> out;
  size_t at = 0;
  Parsed f;
  while (Next(b, &at, &f)) out.push_back(f);
  return out;
}

}  // namespace wire
