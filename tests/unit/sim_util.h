// Helpers shared by the simulator's tests: a controller past its power-on
// prompts, the panel's messages, and frames split out of a byte stream.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/controller.h"
#include "sim/panel_msg.h"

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

struct Frame {
  uint8_t type;
  std::vector<uint8_t> data;
};

// Every well-formed frame of a stream, in order (the sum of a frame's bytes
// is 0 modulo 256).
inline std::vector<Frame> SplitFrames(const std::vector<uint8_t>& b) {
  std::vector<Frame> out;
  size_t i = 0;
  while (i + 4 <= b.size()) {
    const size_t n = b[i + 2];
    if (b[i] != 0xAA || i + 4 + n > b.size()) {
      ++i;
      continue;
    }
    uint8_t sum = 0;
    for (size_t k = 0; k < n + 4; ++k) sum = static_cast<uint8_t>(sum + b[i + k]);
    if (sum != 0) {
      ++i;
      continue;
    }
    out.push_back({b[i + 1], std::vector<uint8_t>(b.begin() + i + 3, b.begin() + i + 3 + n)});
    i += n + 4;
  }
  return out;
}
