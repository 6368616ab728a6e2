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

//-----------------------------------------------------------------------------
// Pointers: the mouse and each finger
//-----------------------------------------------------------------------------
// A pointer pressed on a key holds it until it lifts or slides off the key;
// one pressed on the knob turns it by one position for every kKnobStepPx
// screen pixels it moves sideways; one pressed anywhere else holds nothing.
// A press on a switch position moves the switch there at once.
enum class Grip : uint8_t { None, Key, Knob };
struct Pointer {
  bool down = false;
  Grip grip = Grip::None;
  uint8_t key = 0;       // Grip::Key: 0..3
  int16_t anchor_x = 0;  // Grip::Knob: where the last step was counted from
};
Pointer pointers[kPointerSources];

constexpr int kKnobStepPx = 16;

bool ValidSource(const InputEvent& e) { return e.source < kPointerSources; }

// The switch moves one position a key, through the key queue exactly as the
// Right and Left arrows do: one position a pass, each sent as a full state.
// Nothing is queued past either end.
void StepSwitch(int steps) {
  for (uint8_t p = SwitchAfterQueue(Prep); steps > 0 && p < 6; --steps, ++p)
    KeyPressed(Key::Right, 0);
  for (uint8_t p = SwitchAfterQueue(Prep); steps < 0 && p > 0; ++steps, --p)
    KeyPressed(Key::Left, 0);
}

void MoveSwitchTo(int position) { StepSwitch(position - SwitchAfterQueue(Prep)); }

// The held key a pointer's grip would let go of; -1 for none.
int KeyOfGrip(const Pointer& p) { return p.down && p.grip == Grip::Key ? p.key : -1; }

void LetGo(int source) {
  Pointer& p = pointers[source];
  if (KeyOfGrip(p) >= 0) LetGoKey(p.key, ByPointer(source));
  p = {};
}

void LetGoAllPointers() {
  for (int s = 0; s < kPointerSources; ++s) LetGo(s);
}

void PointerDown(const InputEvent& e) {
  LetGo(e.source);  // a press whose lift never came
  Pointer& p = pointers[e.source];
  p.down = true;
  switch (e.target.kind) {
    case PanelTargetKind::Key:
      p.grip = Grip::Key;
      p.key = e.target.index;
      HoldKey(p.key, ByPointer(e.source));
      break;
    case PanelTargetKind::Knob:
      p.grip = Grip::Knob;
      p.anchor_x = e.x;
      break;
    case PanelTargetKind::SwitchPosition: MoveSwitchTo(e.target.index); break;
    case PanelTargetKind::Display:
    case PanelTargetKind::Nothing: break;
  }
}

bool SlidOff(const Pointer& p, const InputEvent& e) {
  return KeyOfGrip(p) >= 0 && !(e.target.kind == PanelTargetKind::Key && e.target.index == p.key);
}

void PointerMove(const InputEvent& e) {
  Pointer& p = pointers[e.source];
  if (!p.down) return;
  if (SlidOff(p, e)) {
    LetGoKey(p.key, ByPointer(e.source));
    p.grip = Grip::None;  // held again only by a new press
    return;
  }
  if (p.grip != Grip::Knob) return;
  const int moved = e.x - p.anchor_x;
  const int steps = moved / kKnobStepPx;
  p.anchor_x = static_cast<int16_t>(p.anchor_x + steps * kKnobStepPx);
  StepSwitch(steps);
}

void Wheel(const InputEvent& e) {
  switch (e.target.kind) {
    case PanelTargetKind::Display: DemoWheel(e.detents); break;
    case PanelTargetKind::Knob: StepSwitch(e.detents); break;
    default: break;
  }
}

//-----------------------------------------------------------------------------
// What an event would change of the held keys
//-----------------------------------------------------------------------------
unsigned Bit(int k) { return k >= 0 ? 1u << k : 0u; }

unsigned HeldNow() { return (Fn1 ? 1u : 0u) | (Fn2 ? 2u : 0u) | (Fn3 ? 4u : 0u) | (Fn4 ? 8u : 0u); }

// The keys a pointer's letting go would release.
unsigned ReleasedBy(int source) {
  const int k = KeyOfGrip(pointers[source]);
  return k >= 0 && HoldChanges(k, ByPointer(source), false) ? Bit(k) : 0u;
}

// The held keys (bit k for F(k+1)) that the event would change.
unsigned HeldKeysChangedBy(const InputEvent& e) {
  switch (e.kind) {
    case InputKind::KeyDown:
    case InputKind::KeyUp: {
      if (!HeldFlag(e.key)) return 0;
      const int k = static_cast<int>(e.key);
      return HoldChanges(k, kByKeyboard, e.kind == InputKind::KeyDown) ? Bit(k) : 0u;
    }
    case InputKind::Quit:
    case InputKind::FocusLost: return HeldNow();
    case InputKind::PointerDown: {
      if (!ValidSource(e)) return 0;
      const bool on_key = e.target.kind == PanelTargetKind::Key;
      // Pressed again on the key it holds (its lift was lost): no change.
      if (on_key && KeyOfGrip(pointers[e.source]) == e.target.index) return 0;
      unsigned changed = ReleasedBy(e.source);
      if (on_key && HoldChanges(e.target.index, ByPointer(e.source), true))
        changed |= Bit(e.target.index);
      return changed;
    }
    case InputKind::PointerMove:
      return ValidSource(e) && SlidOff(pointers[e.source], e) ? ReleasedBy(e.source) : 0u;
    case InputKind::PointerUp: return ValidSource(e) ? ReleasedBy(e.source) : 0u;
    case InputKind::PointerCancel: {
      unsigned changed = 0;
      for (int s = 0; s < kPointerSources; ++s) changed |= ReleasedBy(s);
      return changed;
    }
    case InputKind::Text:
    case InputKind::Wheel: return 0;
  }
  return 0;
}

}  // namespace

void SendReleases() {
  ReleaseHeldKeys();
  // One message a pass: a full state and the four releases at most.
  for (int i = 0; i < 8 && SendPending(); ++i) SendSts();
}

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
        LetGoAllPointers();
        ReleaseHeldKeys();
        *closed = true;
        return i + 1;
      case InputKind::FocusLost:
        LetGoAllPointers();
        ReleaseHeldKeys();
        break;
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
      // A page of the monitor hides the panel: nothing on it is pressed
      // or turned unseen.
      case InputKind::Wheel:
        if (MonitorShown() == MonitorPage::None) Wheel(e);
        break;
      case InputKind::PointerDown:
        if (ValidSource(e) && MonitorShown() == MonitorPage::None) PointerDown(e);
        break;
      case InputKind::PointerMove:
        if (ValidSource(e)) PointerMove(e);
        break;
      case InputKind::PointerUp:
        if (ValidSource(e)) LetGo(e.source);
        break;
      case InputKind::PointerCancel: LetGoAllPointers(); break;
    }
  }
  return n;
}

void ResetPointers() {
  for (Pointer& p : pointers) p = {};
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
    case InputKind::PointerDown:
    case InputKind::PointerMove:
    case InputKind::PointerUp: {
      const char* what = e.kind == InputKind::PointerDown   ? "press"
                         : e.kind == InputKind::PointerMove ? "move"
                                                            : "lift";
      std::snprintf(buf, sizeof buf, "%s %u %d,%d", what, e.source, e.x, e.y);
      return buf;
    }
    case InputKind::PointerCancel: return "pointers-cancelled";
  }
  return "?";
}
