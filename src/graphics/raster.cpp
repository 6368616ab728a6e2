#include "graphics/raster.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "graphics/vram.h"

namespace {

inline void Set(unsigned x, unsigned y, char color) {
  VRAM[FramePix(static_cast<int16_t>(x), static_cast<int>(y))] = static_cast<uint8_t>(color & 0x0F);
}

// Pixels x0..x1 (x0 <= x1) of row y. They are one stretch of memory unless
// the run crosses the 64 KiB wrap of the offset or the sign change of x as
// 16 bits; then it goes pixel by pixel, landing where the adapter put it.
void Span(unsigned x0, unsigned x1, unsigned y, char color) {
  const size_t a = FramePix(static_cast<int16_t>(x0), static_cast<int>(y));
  const size_t b = FramePix(static_cast<int16_t>(x1), static_cast<int>(y));
  if (b >= a && b - a == x1 - x0) {
    std::memset(VRAM + a, color & 0x0F, b - a + 1);
    return;
  }
  for (unsigned x = x0; x <= x1; ++x) Set(x, y, color);
}

}  // namespace

void PutPixel_(unsigned x, unsigned y, char color) { Set(x, y, color); }

void VLine_(unsigned x, unsigned ys, unsigned ye, char color) {
  for (unsigned y = std::min(ys, ye), last = std::max(ys, ye); y <= last; ++y) Set(x, y, color);
}

void HLine_(unsigned xs, unsigned xe, unsigned y, char color) {
  Span(std::min(xs, xe), std::max(xs, xe), y, color);
}

// phase selects which rows get a dot: the even ones when non-zero.
void DVLine_(unsigned x, unsigned ys, unsigned ye, uint8_t phase, char color) {
  const unsigned want = phase ? 0 : 1;
  for (unsigned y = std::min(ys, ye), last = std::max(ys, ye); y <= last; ++y)
    if ((y & 1) == want) Set(x, y, color);
}

// phase selects which columns get a dot: the odd ones when non-zero.
void DHLine_(unsigned xs, unsigned xe, unsigned y, uint8_t phase, char color) {
  const unsigned want = phase ? 1 : 0;
  for (unsigned x = std::min(xs, xe), last = std::max(xs, xe); x <= last; ++x)
    if ((x & 1) == want) Set(x, y, color);
}

// Run-length line: whole runs along the major axis, the remainder spread by
// an error term, so a line and its reverse set the same pixels.
void Line_(unsigned xs, unsigned ys, unsigned xe, unsigned ye, char color) {
  if (ye == ys) return HLine_(xs, xe, ys, color);
  if (xe == xs) return VLine_(xs, ys, ye, color);
  if (xe < xs) {
    std::swap(xs, xe);
    std::swap(ys, ye);
  }
  const int dx = static_cast<int>(xe - xs);
  const int s = ye > ys ? 1 : -1;
  const int a = std::abs(static_cast<int>(ye) - static_cast<int>(ys));
  int x = static_cast<int>(xs), y = static_cast<int>(ys);
  if (dx == a) {
    for (int i = 0; i <= dx; ++i) Set(xs + i, ys + s * i, color);
    return;
  }
  const bool horizontal = dx > a;
  const int major = horizontal ? dx : a, minor = horizontal ? a : dx;
  const int q = major / minor, r = major % minor;
  int e = minor / 2 - r;
  int run = q / 2 + 1;
  for (;;) {
    for (int k = 0; k < run; ++k) {
      Set(static_cast<unsigned>(x), static_cast<unsigned>(y), color);
      if (horizontal ? x == static_cast<int>(xe) : y == static_cast<int>(ye)) return;
      if (horizontal)
        ++x;
      else
        y += s;
    }
    if (horizontal)
      y += s;
    else
      ++x;
    run = q;
    e -= r;
    if (e < 0) {
      e += minor;
      run = q + 1;
    }
  }
}

void FillWin_(unsigned left, unsigned top, unsigned right, unsigned bottom, char color) {
  const unsigned x0 = std::min(left, right), x1 = std::max(left, right);
  for (unsigned y = std::min(top, bottom), last = std::max(top, bottom); y <= last; ++y)
    Span(x0, x1, y, color);
}
