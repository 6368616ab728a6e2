#include "app/input.h"

#include <cstddef>
#include <cstdio>

#include "app/demo_controller.h"
#include "app/keys.h"
#include "app/monitor.h"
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
      case InputKind::KeyDown:
        if (!e.repeat) MonitorKey(e.key);
        KeyPressed(e.key, ModsOf(e.mods));
        break;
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

std::string InputText(const InputEvent& e) {
  static const char* const kNames[] = {
      "F1",     "F2",     "F3",     "F4",     "F5",    "F6",    "F7",     "F8",   "F9",
      "F10",    "F11",    "F12",    "Left",   "Right", "Up",    "Down",   "Home", "End",
      "PageUp", "PageDn", "Insert", "Delete", "Esc",   "Enter", "Backsp", "Tab",  "other"};
  static_assert(sizeof kNames / sizeof kNames[0] == static_cast<size_t>(Key::Other) + 1);
  const char* key = kNames[static_cast<size_t>(e.key) <= static_cast<size_t>(Key::Other)
                               ? static_cast<size_t>(e.key)
                               : static_cast<size_t>(Key::Other)];
  char buf[32];
  switch (e.kind) {
    case InputKind::KeyDown: return std::string(e.repeat ? "repeat " : "down ") + key;
    case InputKind::KeyUp: return std::string("up ") + key;
    case InputKind::Text: std::snprintf(buf, sizeof buf, "char %02X", e.ch); return buf;
    case InputKind::FocusLost: return "focus-lost";
    case InputKind::Quit: return "close";
    case InputKind::Wheel: std::snprintf(buf, sizeof buf, "wheel %+d", e.detents); return buf;
  }
  return "?";
}
