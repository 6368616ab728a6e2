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

// The held keys (bit k for F(k+1)) that the event would change.
unsigned HeldKeysChangedBy(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      const int16_t* held = HeldFlag(e.key);
      if (!held || *held == (e.kind == InputKind::KeyDown ? 1 : 0)) return 0;
      return held == &Fn1 ? 1u : held == &Fn2 ? 2u : held == &Fn3 ? 4u : 8u;
    }
    case InputKind::Quit:
    case InputKind::FocusLost:
      return (Fn1 ? 1u : 0u) | (Fn2 ? 2u : 0u) | (Fn3 ? 4u : 0u) | (Fn4 ? 8u : 0u);
    case InputKind::Text:
    case InputKind::Wheel: return 0;
  }
  return 0;
}

}  // namespace

int ApplyInput(const InputEvent* ev, int n, bool* closed) {
  // Changes of different keys in one batch are made together, as keys that
  // changed within one pass, and the transmitter reports them in its own
  // order. A second change of a key waits, with everything behind it, until
  // the whole batch is reported.
  const bool reporting = SendPending();
  unsigned changed = 0;
  for (int i = 0; i < n; ++i) {
    const InputEvent& e = ev[i];
    const unsigned keys = HeldKeysChangedBy(e);
    if (keys && (reporting || (keys & changed))) return i;
    changed |= keys;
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
