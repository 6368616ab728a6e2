// The window's input events turned into what the keyboard would have done:
// keys into the key queue, F1..F4 into their held flags (app/keys.h). Every
// change of a held key reaches the controller: the changes of different keys
// in one batch are made together and go out in the transmitter's order (F1,
// F2, F3, F4, so F4 under a held F3 is the overlay toggle whichever event
// came first), while a key's second change, say the release of a press in
// the same batch, waits until every earlier change is sent.
//
// The mouse and the fingers work the panel's picture. A press on the image
// of F1..F4 holds that key until the pointer lifts or slides off the key
// (sliding back does not press it again); several pointers hold several
// keys, and a key held by the keyboard and by pointers is released when the
// last of them lets go. A press on a switch position's mark or label moves
// the switch there, and a pointer pressed on the knob turns it one position
// for every 16 screen pixels it moves sideways; the wheel over the knob turns
// it one position a notch, and over the display turns the demo's hand wheel.
// The switch always moves through the key queue as the Right and Left arrows
// do, one position a pass. Focus lost, the window closed, and a picture that
// moved under the pointers (PointerCancel) let go of what they held.
#pragma once
#include <string>

#include "platform/display.h"

// Applies ev[0..n) in order and returns how many were applied; the rest wait
// for the next pass. *closed is set when the window was closed (every held
// key is then released, as when the focus is lost). Main thread.
int ApplyInput(const InputEvent* ev, int n, bool* closed);

// On the way out: every held key released and the releases sent, so the
// controller is never left believing a key is held (a few passes of the
// transmitter, a full state that is due included). Main thread.
void SendReleases();

// Every pointer lifted, holding nothing (start-up, tests).
void ResetPointers();

// One event in words, for a recording: "down F1", "repeat Right", "up F1",
// "char 4D", "focus-lost", "close", "wheel +1", "press 0 350,150" (the
// pointer's source and screen pixel), "move ...", "lift ...",
// "pointers-cancelled".
std::string InputText(const InputEvent& e);
