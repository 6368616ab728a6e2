// Shared by the cycle screen tests: the drawn soft keys, the regions of the
// frame's elements, the message line and the frame receiver's input.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "link/com.h"
#include "messages/msg.h"
#include "screens_fixture.h"
#include "ui/widgets.h"

namespace cyc {

// The key column of a drawn frame against the labels want drawn by Buttons.
// Names of parameters live in s, which the screen reuses after Buttons, so
// only the drawn keys tell what the operator saw.
inline ::testing::AssertionResult KeysShow(const scr::Snapshot& got, const scr::Keys& want) {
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
constexpr scr::Rect kBadge = {10, 10, 54, 54};  // with its shadow
inline scr::Rect ListBox(int rows) { return {165, 15, 256, 15 + 13 * rows + 3}; }
inline scr::Rect WheelAt(int entry) {
  return {HWPos[entry].x, HWPos[entry].y, HWPos[entry].x + 14, HWPos[entry].y + 21};
}

// The wheel at HWPos entry `entry` with multiplier `mode` on the screen's
// face, or none there for mode < 0.
inline ::testing::AssertionResult WheelIs(const scr::Snapshot& got, int entry, int mode) {
  const scr::Snapshot want = scr::Drawn([&] {
    ScrBkgr();
    if (mode >= 0) HandWheel(HWPos[entry].x, HWPos[entry].y, static_cast<uint8_t>(mode));
  });
  return scr::SameIn(got, want, WheelAt(entry));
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
