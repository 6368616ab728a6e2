// The window's input events turned into what the keyboard would have done:
// keys into the key queue, F1..F4 into their held flags (app/keys.h). Every
// change of a held key reaches the controller: an event that would change a
// held flag waits while an earlier change is still unsent, so a press and
// its release that come in one batch are both reported.
#pragma once

#include "platform/display.h"

// Applies ev[0..n) in order and returns how many were applied; the rest wait
// for the next pass. *closed is set when the window was closed (every held
// key is then released, as when the focus is lost). Main thread.
int ApplyInput(const InputEvent* ev, int n, bool* closed);

// On the way out: every held key released and the releases sent, so the
// controller is never left believing a key is held (a few passes of the
// transmitter, a full state that is due included). Main thread.
void SendReleases();
