// The operator's keyboard as the main loop sees it. F1..F4 are the panel's
// function keys: their presses and releases set and clear Fn1..Fn4 and never
// reach the key queue. Every other key goes into a BIOS-style queue of
// codes: extended keys as 0 followed by the scan code, characters as their
// code, Esc as 27; auto-repeat repeats a code as the BIOS would.
#pragma once
#include <cstdint>

#include "platform/key.h"

enum KeyMods : uint8_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

void InitKbd();  // empty queue, all function keys released
void CloseKbd();

void KeyPressed(Key k, uint8_t mods);  // press or auto-repeat
void KeyReleased(Key k);
// The held flag of F1..F4 (link/panel_state.h); null for every other key.
int16_t* HeldFlag(Key k);
void CharTyped(uint8_t code);  // a character, as its code
void ReleaseHeldKeys();        // focus lost, window hidden or closed: by everyone

// A function key is held while anyone holds it: the keyboard, the mouse, or
// any finger on its image; it is released when the last of them lets go.
// Holders are bits: kByKeyboard, or ByPointer(source) for pointer `source`
// (platform/display.h). k is 0..3 for F1..F4; any other k is ignored.
constexpr uint16_t kByKeyboard = 1;
constexpr uint16_t ByPointer(int source) { return static_cast<uint16_t>(2u << source); }
void HoldKey(int k, uint16_t by);
void LetGoKey(int k, uint16_t by);
// Whether HoldKey (hold) or LetGoKey (!hold) would change the key's flag.
bool HoldChanges(int k, uint16_t by, bool hold);

// The switch position after the switch keys waiting in the queue (Right and
// Left, and the characters with their codes) have moved it from `prep`.
uint8_t SwitchAfterQueue(uint8_t prep);

bool KeyWaiting();
// The next code of the queue (0 starts an extended key); 0xFFFF when empty.
uint16_t ReadKeyCode();

// What the main loop does with one key: the code compared after an optional
// leading 0.
enum class KeyAction { None, SwitchRight, SwitchLeft, Capture, Quit };
KeyAction ActionOf(uint8_t code);
// Reads one key from the queue (both codes of an extended key) and returns
// its action; None when the queue is empty.
KeyAction TakeKey();
// The main loop's move of the switch for SwitchRight and SwitchLeft: one
// position, within 0..6. Any other action leaves it.
void MoveSwitch(KeyAction a);
