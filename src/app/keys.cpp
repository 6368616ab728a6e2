#include "app/keys.h"

#include <cstddef>

#include "link/panel_state.h"

namespace {

// The BIOS buffer holds 15 keys; a key typed into a full buffer is lost.
constexpr int kQueueBytes = 32;
constexpr int kQueueKeys = 15;
uint8_t queue[kQueueBytes];
int head, count, keys;

// Who holds F1..F4 (bits of kByKeyboard and ByPointer).
uint16_t holders[4];

int16_t* FlagOf(int k) {
  int16_t* const flags[4] = {&Fn1, &Fn2, &Fn3, &Fn4};
  return flags[k];
}

void Push(uint8_t a, bool extended, uint8_t b = 0) {
  if (keys >= kQueueKeys) return;
  queue[(head + count++) % kQueueBytes] = a;
  if (extended) queue[(head + count++) % kQueueBytes] = b;
  ++keys;
}

// What the BIOS puts into its buffer for each key, plain and with Shift,
// Ctrl or Alt held (Alt counts first, then Ctrl, then Shift): the scan code
// in the high byte, the character in the low byte; 0 where that combination
// gives no key. Indexed by Key. A key with a character reads as that code
// alone, one without as 0 followed by the scan code.
struct BiosKey {
  uint16_t plain, shift, ctrl, alt;
};
constexpr BiosKey kBios[] = {
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // F10
    {0x8500, 0x8700, 0x8900, 0x8B00},  // F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // F12
    {0x4B00, 0x4B00, 0x7300, 0x9B00},  // Left
    {0x4D00, 0x4D00, 0x7400, 0x9D00},  // Right
    {0x4800, 0x4800, 0x8D00, 0x9800},  // Up
    {0x5000, 0x5000, 0x9100, 0xA000},  // Down
    {0x4700, 0x4700, 0x7700, 0x9700},  // Home
    {0x4F00, 0x4F00, 0x7500, 0x9F00},  // End
    {0x4900, 0x4900, 0x8400, 0x9900},  // PageUp
    {0x5100, 0x5100, 0x7600, 0xA100},  // PageDown
    {0x5200, 0x5200, 0x9200, 0xA200},  // Insert
    {0x5300, 0x5300, 0x9300, 0xA300},  // Delete
    {0x011B, 0x011B, 0x011B, 0x0100},  // Escape: Alt+Esc is no Esc
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},  // Enter
    {0x0E08, 0x0E08, 0x0E7F, 0x0E00},  // Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // Tab
};
static_assert(sizeof kBios / sizeof kBios[0] == static_cast<size_t>(Key::Other),
              "one entry per key");

}  // namespace

int16_t* HeldFlag(Key k) {
  switch (k) {
    case Key::F1: return &Fn1;
    case Key::F2: return &Fn2;
    case Key::F3: return &Fn3;
    case Key::F4: return &Fn4;
    default: return nullptr;
  }
}

void InitKbd() {
  head = count = keys = 0;
  ReleaseHeldKeys();
}

void CloseKbd() { head = count = keys = 0; }

void KeyPressed(Key k, uint8_t mods) {
  if (HeldFlag(k)) {
    HoldKey(static_cast<int>(k), kByKeyboard);  // with any modifier; a repeat keeps it held
    return;
  }
  const auto i = static_cast<size_t>(k);
  if (i >= sizeof kBios / sizeof kBios[0]) return;  // a character: CharTyped
  const BiosKey& b = kBios[i];
  const uint16_t w = (mods & kModAlt)     ? b.alt
                     : (mods & kModCtrl)  ? b.ctrl
                     : (mods & kModShift) ? b.shift
                                          : b.plain;
  const uint8_t ch = static_cast<uint8_t>(w), scan = static_cast<uint8_t>(w >> 8);
  if (ch != 0)
    Push(ch, false);
  else if (scan != 0)
    Push(0, true, scan);
}

void KeyReleased(Key k) {
  if (HeldFlag(k)) LetGoKey(static_cast<int>(k), kByKeyboard);
}

void CharTyped(uint8_t code) {
  if (code != 0) Push(code, false);
}

void ReleaseHeldKeys() {
  for (uint16_t& h : holders) h = 0;
  Fn1 = Fn2 = Fn3 = Fn4 = 0;
}

void HoldKey(int k, uint16_t by) {
  if (k < 0 || k >= 4) return;
  holders[k] |= by;
  *FlagOf(k) = 1;
}

void LetGoKey(int k, uint16_t by) {
  if (k < 0 || k >= 4) return;
  holders[k] &= static_cast<uint16_t>(~by);
  *FlagOf(k) = holders[k] != 0 ? 1 : 0;
}

bool HoldChanges(int k, uint16_t by, bool hold) {
  if (k < 0 || k >= 4) return false;
  const int16_t now = *FlagOf(k);
  if (hold) return now != 1;
  return now != 0 && (holders[k] & ~by) == 0;
}

uint8_t SwitchAfterQueue(uint8_t prep) {
  int p = prep;
  for (int i = 0; i < count; ++i) {
    uint8_t c = queue[(head + i) % kQueueBytes];
    // An extended key acts by its scan code, like TakeKey.
    if (c == 0 && i + 1 < count) c = queue[(head + ++i) % kQueueBytes];
    switch (ActionOf(c)) {
      case KeyAction::SwitchRight: p = p < 6 ? p + 1 : p; break;
      case KeyAction::SwitchLeft: p = p > 0 ? p - 1 : p; break;
      default: break;
    }
  }
  return static_cast<uint8_t>(p);
}

bool KeyWaiting() { return count > 0; }

uint16_t ReadKeyCode() {
  if (count == 0) return 0xFFFF;
  const uint8_t c = queue[head];
  head = (head + 1) % kQueueBytes;
  --count;
  // A key ends with its last code: a lone code, or the scan code after 0.
  if (c != 0 || count == 0) --keys;
  return c;
}

KeyAction ActionOf(uint8_t code) {
  switch (code) {
    case 0x4D: return KeyAction::SwitchRight;
    case 0x4B: return KeyAction::SwitchLeft;
    case 0x3F: return KeyAction::Capture;
    case 0x1B: return KeyAction::Quit;
    default: return KeyAction::None;  // F6..F10 (0x40..0x44) and all others
  }
}

KeyAction TakeKey() {
  if (!KeyWaiting()) return KeyAction::None;
  uint16_t c = ReadKeyCode();
  if (c == 0) c = ReadKeyCode();
  if (c == 0xFFFF) return KeyAction::None;
  return ActionOf(static_cast<uint8_t>(c));
}

void MoveSwitch(KeyAction a) {
  if (a == KeyAction::SwitchRight && Prep < 6) ++Prep;
  if (a == KeyAction::SwitchLeft && Prep > 0) --Prep;
}
