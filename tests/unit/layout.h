// Where the layout puts a screen's elements, checked on the drawn frame with
// the numbers written here rather than the ones the screens and widgets use:
// a field or a box is probed on its edges by its pattern of colours, a hand
// wheel or a pictogram is compared with its glyphs drawn at the given place.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "frame.h"
#include "graphics/text.h"
#include "screens_fixture.h"
#include "ui/widgets.h"

namespace lay {

enum class Look : uint8_t {
  Sunken,  // a sunken field or list box
  Zone,    // a raised zone of colour c
  Badge,   // a raised zone of colour c with its drop shadow
  Etched,  // the etched frame of the message line
  Lcd,     // the old LCD: a double black frame round its green face
  Wheel,   // a hand wheel at (x0, y0) with multiplier c
  Symbols  // symbol-font codes in black at (x0, y0)
};

// One element; the rectangle is inclusive.
struct Place {
  const char* what;
  Look look;
  int x0, y0, x1, y1;
  int c = 0;
  const char* codes = nullptr;
};

constexpr int kFace = 14;

// A sunken field from (x, y) to (x + w, y + h).
inline Place Field(const char* what, int x, int y, int w, int h) {
  return {what, Look::Sunken, x, y, x + w, y + h};
}
// A list box at (x, y), w wide, with `rows` visible rows of 13 pixels.
inline Place ListBox(const char* what, int x, int y, int w, int rows) {
  return Field(what, x, y, w, 13 * rows + 3);
}
inline Place Zone(const char* what, int x0, int y0, int x1, int y1, int colour) {
  return {what, Look::Zone, x0, y0, x1, y1, colour};
}
inline Place Badge(const char* what, int x0, int y0, int x1, int y1, int colour) {
  return {what, Look::Badge, x0, y0, x1, y1, colour};
}
inline Place MessageBox() { return {"message box", Look::Etched, 8, 203, 261, 229}; }
inline Place Lcd(int x, int y) { return {"old LCD", Look::Lcd, x, y, x + 102, y + 23}; }
// A wheel at the spot (x, y): its multiplier's 15 x 6 cell at the top, the
// 15 x 15 wheel from y + 7.
inline Place Wheel(const char* what, int x, int y, int mode) {
  return {what, Look::Wheel, x, y, x + 14, y + 21, mode};
}
// Tiles 24 rows high, 16 wide but for the 12 of 0x22; the spacer 0x15 is 5.
inline Place Symbols(const char* what, int x, int y, const char* codes) {
  int w = 0;
  for (const char* c = codes; *c; ++c) w += *c == 0x15 ? 5 : *c == 0x22 ? 12 : 16;
  return {what, Look::Symbols, x, y, x + w - 1, y + 23, 0, codes};
}

// The colour a pixel of the element must have, or -1 where its content may
// be anything. The rule covers the rectangle and, where the look has one, a
// ring of face round it.
inline int Want(const Place& p, int x, int y) {
  const int x0 = p.x0, y0 = p.y0, x1 = p.x1, y1 = p.y1;
  switch (p.look) {
    case Look::Sunken:
      if (y == y0 || x == x0) return 1;          // outer top and left
      if (y == y1 || x == x1) return 15;         // bottom and right stay white
      if (y == y0 + 1 || x == x0 + 1) return 0;  // inner top and left
      return -1;                                 // text may reach the inner bottom row
    case Look::Zone:
    case Look::Badge:
      if (x <= x1 && y <= y1) {
        if (y == y0 || x == x0) return 15;
        // A grey zone is shaded dark grey, a badge always one colour down.
        if (y == y1 || x == x1) return p.look == Look::Zone && p.c == kFace ? 1 : p.c - 1;
        return y == y0 + 1 ? p.c : -1;
      }
      return x >= x0 + 4 && y >= y0 + 4 ? 1 : kFace;  // shadow 4 right and down
    case Look::Etched: {
      auto on = [](int v, int lo, int hi) { return lo <= v && v <= hi; };
      if (((y == y0 + 1 || y == y1 + 1) && on(x, x0 + 1, x1 + 1)) ||
          ((x == x0 + 1 || x == x1 + 1) && on(y, y0 + 1, y1 + 1)))
        return 15;
      if (((y == y0 || y == y1) && on(x, x0, x1)) || ((x == x0 || x == x1) && on(y, y0, y1)))
        return 1;
      return x == x1 + 1 || y == y1 + 1 ? kFace : -1;
    }
    case Look::Lcd:
      if (x <= x0 + 1 || x >= x1 - 1 || y <= y0 + 1 || y >= y1 - 1) return 0;
      if (x == x0 + 2 || x == x1 - 2 || y == y0 + 2 || y == y1 - 2) return 5;
      return -1;
    case Look::Wheel:
    case Look::Symbols: return -1;  // compared with the glyphs instead
  }
  return -1;
}

// Whether the element stands in the frame got where p puts it.
inline ::testing::AssertionResult Stands(const scr::Snapshot& got, const Place& p) {
  if (p.look == Look::Wheel || p.look == Look::Symbols) {
    const scr::Snapshot want = scr::Drawn([&] {
      ScrBkgr();
      const auto x = static_cast<unsigned>(p.x0);
      const auto y = static_cast<uint8_t>(p.y0);
      if (p.look == Look::Wheel)
        HandWheel(x, y, static_cast<uint8_t>(p.c));
      else
        Text(x, y, p.codes, 3, 0);
    });
    return scr::SameIn(got, want, {p.x0 - 1, p.y0 - 1, p.x1 + 1, p.y1 + 1});
  }
  const int grow = p.look == Look::Badge ? 4 : p.look == Look::Etched ? 1 : 0;
  std::string bad;
  int n = 0;
  for (int y = p.y0; y <= p.y1 + grow; ++y)
    for (int x = p.x0; x <= p.x1 + grow; ++x) {
      const int w = Want(p, x, y), g = got[y * kFrameW + x];
      if (w >= 0 && g != w && n++ < 6)
        bad += " (" + std::to_string(x) + "," + std::to_string(y) + ")=" + std::to_string(g) +
               " want " + std::to_string(w);
    }
  if (n == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << n << " pixels differ:" << bad;
}

// Every element of a table in the frame got.
inline void ExpectPlaces(const scr::Snapshot& got, std::initializer_list<Place> places) {
  for (const Place& p : places) EXPECT_TRUE(Stands(got, p)) << p.what;
}

}  // namespace lay
