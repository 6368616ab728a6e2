#include "graphics/hit.h"

#include "graphics/geometry.h"

PanelTarget PanelTargetAt(int x, int y) {
  for (int k = 0; k < 4; ++k)
    if (KeyArea(k).Contains(x, y)) return {PanelTargetKind::Key, static_cast<uint8_t>(k)};
  for (int p = 0; p < kSwitchPositions; ++p)
    if (kSwitchPositionArea[p].Contains(x, y))
      return {PanelTargetKind::SwitchPosition, static_cast<uint8_t>(p)};
  // The disc test squares its offsets: only points of the plate reach it.
  if (kPlateArea.Contains(x, y) && KnobContains(x, y)) return {PanelTargetKind::Knob, 0};
  if (kDisplayArea.Contains(x, y)) return {PanelTargetKind::Display, 0};
  return {};
}
