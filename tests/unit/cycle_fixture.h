// Shared by the cycle screen tests: the soft-key labels a screen left in
// Btns, the regions of the frame's elements, and records with known values.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "link/com.h"
#include "messages/msg.h"
#include "screens_fixture.h"
#include "ui/widgets.h"

namespace cyc {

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

// The key column of a drawn frame against the labels want drawn by Buttons.
// Names of parameters live in s, which the screen reuses after Buttons, so
// only the drawn keys tell what the operator saw.
inline ::testing::AssertionResult KeysShow(const scr::Snapshot& got, const Keys& want) {
  const scr::Snapshot keys = scr::Drawn([&] {
    ScrBkgr();
    Buttons(want.data());
  });
  std::string names;
  for (const char* k : want) names += std::string(k ? k : "-") + " ";
  const auto r = scr::Same(got, keys, 268, 8, 316, 236);
  if (r) return r;
  return ::testing::AssertionFailure() << "keys " << names << ": " << r.message();
}

// Regions, inclusive.
struct Rect {
  int x0, y0, x1, y1;
};
constexpr Rect kBadge = {10, 10, 54, 54};  // with its shadow
constexpr Rect kMessage = {8, 203, 262, 230};
inline Rect ListBox(int rows) { return {165, 15, 256, 15 + 13 * rows + 3}; }
inline Rect WheelAt(int entry) {
  return {HWPos[entry].x, HWPos[entry].y, HWPos[entry].x + 14, HWPos[entry].y + 21};
}

inline ::testing::AssertionResult SameIn(const scr::Snapshot& got, const scr::Snapshot& want,
                                         Rect r) {
  return scr::Same(got, want, r.x0, r.y0, r.x1, r.y1);
}

// The message line as a screen leaves it, on the screen's face.
inline void MsgOnFace(uint8_t mode, uint8_t row) {
  ScrBkgr();
  Msg(mode, row);
}

// Bytes into the frame receiver as the link thread would feed them.
inline void Feed(const std::vector<uint8_t>& bytes) {
  std::lock_guard<std::mutex> hold(LinkLock);
  for (const uint8_t b : bytes) Com(b);
}

}  // namespace cyc
