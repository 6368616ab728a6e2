// The window's input events turned into what the keyboard would have done:
// keys into the key queue, F1..F4 into their held flags (app/keys.h). Every
// change of a held key reaches the controller: the changes of different keys
// in one batch are made together and go out in the transmitter's order (F1,
// F2, F3, F4, so F4 under a held F3 is the overlay toggle whichever event
// came first), while a key's second change, say the release of a press in
// the same batch, waits until every earlier change is sent.
#pragma once

#include "platform/display.h"

// Applies ev[0..n) in order and returns how many were applied; the rest wait
// for the next pass. *closed is set when the window was closed (every held
// key is then released, as when the focus is lost). Main thread.
int ApplyInput(const InputEvent* ev, int n, bool* closed);
