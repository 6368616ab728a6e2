// Helpers shared by the simulator's tests: a controller past its power-on
// prompts, the panel's messages, and frames split out of a byte stream.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/controller.h"
#include "sim/panel_msg.h"
#include "wire.h"

inline void Key(SimController* c, uint8_t key) {
  ControllerPanel(c, {PanelKind::KeyDown, key});
  ControllerPanel(c, {PanelKind::KeyUp, key});
}

inline void Switch(SimController* c, uint8_t position) {
  ControllerPanel(c, {PanelKind::State, static_cast<uint8_t>(position + 1)});
}

inline void Advance(SimController* c, uint32_t ms) {
  for (; ms >= 10; ms -= 10) ControllerStep(c, 10);
  if (ms) ControllerStep(c, ms);
}

// Switched on, prompts answered ("GO", then "ANO"), switch at `position`.
inline void ReadyController(SimController* c, uint8_t position = 0) {
  ControllerInit(c);
  Switch(c, position);
  Key(c, kKeyF2);
  Key(c, kKeyF1);
}

// A frame of a stream, and every well-formed frame of a stream in order.
using Frame = wire::Parsed;
inline std::vector<Frame> SplitFrames(const std::vector<uint8_t>& b) { return wire::Split(b); }
