#include "app/keys.h"

#include "app/app_state.h"

namespace {

// The BIOS buffer holds 15 keys; a key typed into a full buffer is lost.
constexpr int kQueueBytes = 32;
constexpr int kQueueKeys = 15;
uint8_t queue[kQueueBytes];
int head, count, keys;

void Push(uint8_t a, bool extended, uint8_t b = 0) {
  if (keys >= kQueueKeys) return;
  queue[(head + count++) % kQueueBytes] = a;
  if (extended) queue[(head + count++) % kQueueBytes] = b;
  ++keys;
}

int16_t* HeldFlag(Key k) {
  switch (k) {
    case Key::F1: return &Fn1;
    case Key::F2: return &Fn2;
    case Key::F3: return &Fn3;
    case Key::F4: return &Fn4;
    default: return nullptr;
  }
}

// Scan codes of the extended keys, plain and with Shift, Ctrl or Alt held
// (0 where that combination gives no key). Indexed by Key.
struct Scan {
  uint8_t plain, shift, ctrl, alt;
};
constexpr Scan kScan[] = {
    {0x3B, 0x54, 0x5E, 0x68}, {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A},
    {0x3E, 0x57, 0x61, 0x6B}, {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D},
    {0x41, 0x5A, 0x64, 0x6E}, {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70},
    {0x44, 0x5D, 0x67, 0x71}, {0x85, 0x87, 0x89, 0x8B}, {0x86, 0x88, 0x8A, 0x8C},
    {0x4B, 0x4B, 0x73, 0x9B}, {0x4D, 0x4D, 0x74, 0x9D}, {0x48, 0x48, 0x8D, 0x98},
    {0x50, 0x50, 0x91, 0xA0}, {0x47, 0x47, 0x77, 0x97}, {0x4F, 0x4F, 0x75, 0x9F},
    {0x49, 0x49, 0x84, 0x99}, {0x51, 0x51, 0x76, 0xA1}, {0x52, 0x52, 0x92, 0xA2},
    {0x53, 0x53, 0x93, 0xA3},
};

}  // namespace

void InitKbd() {
  head = count = keys = 0;
  Fn1 = Fn2 = Fn3 = Fn4 = 0;
}

void CloseKbd() { head = count = keys = 0; }

void KeyPressed(Key k, uint8_t mods) {
  if (int16_t* held = HeldFlag(k)) {
    *held = 1;  // a repeat keeps it held
    return;
  }
  switch (k) {
    case Key::Escape: return Push(27, false);
    case Key::Enter: return Push(13, false);
    case Key::Backspace: return Push(8, false);
    case Key::Tab: return Push(9, false);
    case Key::Other: return;  // its character comes through CharTyped
    default: break;
  }
  const auto i = static_cast<unsigned>(k);
  if (i >= sizeof kScan / sizeof kScan[0]) return;
  const Scan& s = kScan[i];
  uint8_t code = (mods & kModAlt) ? s.alt : (mods & kModCtrl) ? s.ctrl : (mods & kModShift) ? s.shift : s.plain;
  if (code) Push(0, true, code);
}

void KeyReleased(Key k) {
  if (int16_t* held = HeldFlag(k)) *held = 0;
}

void CharTyped(uint8_t code) {
  if (code != 0) Push(code, false);
}

void ReleaseHeldKeys() { Fn1 = Fn2 = Fn3 = Fn4 = 0; }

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
