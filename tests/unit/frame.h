// Test helpers over the off-screen frame: pixel reads, region checks and the
// golden-frame dump (320 x 240, one hex digit a pixel, one line a row).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "graphics/vram.h"

namespace frame {

inline int Px(int x, int y) { return VRAM[FramePix(static_cast<int16_t>(x), y)]; }

// Every frame pixel of colour c.
inline int Count(int c) {
  int n = 0;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) n += Px(x, y) == c;
  return n;
}

// Whole frame (and the unshown pixels right of and below it) to colour c.
inline void Fill(int c) {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 640; ++x)
      VRAM[FramePix(static_cast<int16_t>(x), y)] = static_cast<uint8_t>(c);
}

// Compares the rectangle (x0, y0)..(x1, y1) with a colour rule; reports the
// first few differing pixels.
inline ::testing::AssertionResult Matches(int x0, int y0, int x1, int y1,
                                          const std::function<int(int, int)>& want) {
  std::ostringstream bad;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int w = want(x, y);
      if (w >= 0 && Px(x, y) != w && n++ < 8)
        bad << " (" << x << "," << y << ")=" << Px(x, y) << " want " << w;
    }
  if (n == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << n << " pixels differ:" << bad.str();
}

// The sunken-field pattern as a rule over (x0, y0)..(x0+w, y0+h) for
// Matches: dark outer top and left, black inner top and left, light grey
// inner bottom and right, white elsewhere (the outermost bottom row and
// right column included); `outside` beyond it.
inline int Sunken(int x0, int y0, int w, int h, int x, int y, int outside) {
  if (x < x0 || y < y0 || x > x0 + w || y > y0 + h) return outside;
  if (y == y0 || x == x0) return 1;
  const bool inner = x < x0 + w && y < y0 + h;
  if (inner && (y == y0 + 1 || x == x0 + 1)) return 0;
  if (inner && (y == y0 + h - 1 || x == x0 + w - 1)) return 14;
  return 15;
}

inline std::string Dump() {
  std::string out;
  out.reserve(kFrameH * (kFrameW + 1));
  for (int y = 0; y < kFrameH; ++y) {
    for (int x = 0; x < kFrameW; ++x) out += "0123456789ABCDEF"[Px(x, y) & 15];
    out += '\n';
  }
  return out;
}

// Where a failed comparison leaves the frame it got, for review beside the
// expected one.
inline std::filesystem::path ActualPath(const std::string& name) {
#ifdef R94_GOLDEN_ACTUAL_DIR
  const std::filesystem::path dir = R94_GOLDEN_ACTUAL_DIR;
#else
  const std::filesystem::path dir = std::filesystem::current_path() / "golden-actual";
#endif
  return dir / (name + ".actual.txt");
}

// Compares the frame with tests/unit/golden/<name>.txt. With
// R94_UPDATE_GOLDEN=1 in the environment the file is written instead. A
// frame that differs (or has no golden file yet) is written to ActualPath,
// and that file goes again once the frame matches.
inline ::testing::AssertionResult Golden(const std::string& name) {
  const auto path = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".txt");
  const std::string got = Dump();
  if (const char* u = std::getenv("R94_UPDATE_GOLDEN"); u && *u == '1') {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << got;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream want;
  if (in) want << in.rdbuf();
  const auto actual = ActualPath(name);
  if (in && want.str() == got) {
    std::filesystem::remove(actual);  // from an earlier failure
    return ::testing::AssertionSuccess();
  }
  std::filesystem::create_directories(actual.parent_path());
  std::ofstream(actual, std::ios::binary) << got;
  if (!in)
    return ::testing::AssertionFailure()
           << "no golden file " << path.string() << "; got " << actual.string();
  const std::string w = want.str();
  size_t i = 0;
  while (i < w.size() && i < got.size() && w[i] == got[i]) ++i;
  return ::testing::AssertionFailure()
         << name << " differs first at row " << i / (kFrameW + 1) << ", x " << i % (kFrameW + 1)
         << "; got " << actual.string() << ", want " << path.string()
         << " (set R94_UPDATE_GOLDEN=1 to rewrite after checking the change)";
}

}  // namespace frame
