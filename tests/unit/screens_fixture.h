// Shared by the screen tests: clean records and presentation state, frame
// snapshots, comparisons of a drawn frame with the frame that the expected
// widget calls draw, the soft-key labels a screen left in Btns, and records
// with known values.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "frame.h"
#include "link/com.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "screens/axes.h"
#include "screens/screen.h"
#include "ui/widgets.h"

namespace scr {

constexpr int kBg = 4;  // a colour no screen uses, so every drawn pixel shows

using Snapshot = std::vector<uint8_t>;

inline Snapshot Snap() {
  Snapshot v(kFrameW * kFrameH);
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x) v[y * kFrameW + x] = static_cast<uint8_t>(frame::Px(x, y));
  return v;
}

// The frame that draw() leaves on a background of kBg.
inline Snapshot Drawn(const std::function<void()>& draw) {
  frame::Fill(kBg);
  draw();
  return Snap();
}

// Same pixels in (x0, y0)..(x1, y1); reports the first few that differ.
inline ::testing::AssertionResult Same(const Snapshot& got, const Snapshot& want, int x0 = 0,
                                       int y0 = 0, int x1 = kFrameW - 1, int y1 = kFrameH - 1) {
  std::string bad;
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const int g = got[y * kFrameW + x], w = want[y * kFrameW + x];
      if (g != w && n++ < 6)
        bad += " (" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(g) +
               " want " + std::to_string(w);
    }
  if (n == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << n << " pixels differ:" << bad;
}

// ASCII text in the fonts' upper set (each code + 0x80), as the read-outs use.
inline std::string U(const char* ascii) {
  std::string out;
  for (; *ascii; ++ascii) out += static_cast<char>(static_cast<uint8_t>(*ascii) + 0x80);
  return out;
}

inline void Put3(uint8_t* f, int32_t v) {
  f[0] = static_cast<uint8_t>(v >> 16);
  f[1] = static_cast<uint8_t>(v >> 8);
  f[2] = static_cast<uint8_t>(v);
}

// Regions, inclusive.
struct Rect {
  int x0, y0, x1, y1;
};
constexpr Rect kMessage = {8, 203, 262, 230};

inline ::testing::AssertionResult SameIn(const Snapshot& got, const Snapshot& want, Rect r) {
  return Same(got, want, r.x0, r.y0, r.x1, r.y1);
}

// The records the axis read-outs show: X as measured, its reference and the
// absolute X, and Z.
inline void SetAxes(int32_t xosa, int32_t xosx, int32_t xabs, int32_t zosa) {
  Put3(DATA3.XOSA, xosa);
  Put3(DATA3.XOSX, xosx);
  Put3(DATA3.XABS, xabs);
  Put3(DATA3.ZOSA, zosa);
}

// The records the bar graph shows: the table's travel, Z and the grinding
// reversal points.
inline void SetBar(int32_t lkon, int32_t zosx, int32_t lustul, int32_t pustul) {
  Put3(DATA3.LKON, lkon);
  Put3(DATA3.ZOSX, zosx);
  Put3(DATA3.LUSTUL, lustul);
  Put3(DATA3.PUSTUL, pustul);
}

// The old LCD's two lines, 16 characters each.
inline void SetLcd(const char* line1, const char* line2) {
  std::memcpy(DATA3.LCD1, line1, 16);
  std::memcpy(DATA3.LCD2, line2, 16);
}

inline void ClearBtns() {
  for (auto& b : Btns) b = nullptr;
}

using Keys = std::array<const char*, 8>;

inline const char kGoTo[] = "GO\x03TO";

// The labels in Btns as strings, so a wrong pointer to equal text still
// passes and a missing label shows by key and line.
inline ::testing::AssertionResult LabelsAre(const Keys& want) {
  std::string bad;
  for (int i = 0; i < 8; ++i) {
    const std::string g = Btns[i] ? Btns[i] : "(none)", w = want[i] ? want[i] : "(none)";
    if (g != w)
      bad += " F" + std::to_string(i / 2 + 1) + " line " + std::to_string(i % 2 + 1) + ": " + g +
             " want " + w + ";";
  }
  if (bad.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << bad;
}

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRecords();
    ComInitState();
    bflag = 0xFF;
    LCDOn = 0;
    X = 0;
    ClearBtns();
    frame::Fill(kBg);
  }
  // A screen as the dispatcher calls it: the last screen's labels cleared.
  static void Run(ScreenFn screen) {
    ClearBtns();
    screen();
  }
  // The frame that Run(screen) leaves.
  static Snapshot Shot(ScreenFn screen) {
    return Drawn([screen] { Run(screen); });
  }
};

}  // namespace scr
