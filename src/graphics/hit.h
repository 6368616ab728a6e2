// What lies under a point of the screen for the operator's pointer or
// finger: a function key, a position of the selector switch, the knob, the
// display window, or nothing. Pure: the areas of graphics/geometry.h, as the
// panel draws them.
#pragma once
#include <cstdint>

enum class PanelTargetKind : uint8_t { Nothing, Key, SwitchPosition, Knob, Display };
struct PanelTarget {
  PanelTargetKind kind = PanelTargetKind::Nothing;
  uint8_t index = 0;  // Key: 0..3 for F1..F4; SwitchPosition: 0..6
  friend bool operator==(const PanelTarget&, const PanelTarget&) = default;
};

// The target at screen pixel (x, y); any value is allowed, a point off the
// screen is Nothing (X11 takes the name None).
PanelTarget PanelTargetAt(int x, int y);
