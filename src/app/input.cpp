#include "app/input.h"

#include "app/demo_controller.h"
#include "app/keys.h"
#include "link/com.h"
#include "link/panel_state.h"

namespace {

// Either Alt counts as Alt for the keys that have codes of their own.
uint8_t ModsOf(uint8_t m) {
  uint8_t mods = 0;
  if (m & kInputShift) mods |= kModShift;
  if (m & kInputCtrl) mods |= kModCtrl;
  if (m & (kInputAlt | kInputAltGr)) mods |= kModAlt;
  return mods;
}

bool ChangesHeldKeys(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const int16_t* held = HeldFlag(e.key);
      return held && *held != (e.kind == InputKind::KeyDown ? 1 : 0);
    }
    case InputKind::Quit:
    case InputKind::FocusLost: return (Fn1 | Fn2 | Fn3 | Fn4) != 0;
    case InputKind::Text:
    case InputKind::Wheel: return false;
  }
  return false;
}

}  // namespace

int ApplyInput(const InputEvent* ev, int n, bool* closed) {
  for (int i = 0; i < n; ++i) {
    const InputEvent& e = ev[i];
    if (SendPending() && ChangesHeldKeys(e)) return i;
    switch (e.kind) {
      case InputKind::Quit:
        ReleaseHeldKeys();
        *closed = true;
        return i + 1;
      case InputKind::FocusLost: ReleaseHeldKeys(); break;
      case InputKind::KeyDown: KeyPressed(e.key, ModsOf(e.mods)); break;
      case InputKind::KeyUp: KeyReleased(e.key); break;
      case InputKind::Text:
        // With Ctrl or Alt held the PC keyboard gives a control code or an
        // Alt scan code for a character key, not the character: Alt+Shift+M
        // must not move the switch. Those codes are not made up here (only
        // Ctrl+[, 27, would mean anything to the loop), and the right Alt
        // that picks a layout's third characters still types them.
        if (!(e.mods & (kInputCtrl | kInputAlt))) CharTyped(e.ch);
        break;
      case InputKind::Wheel: DemoWheel(e.detents); break;
    }
  }
  return n;
}
