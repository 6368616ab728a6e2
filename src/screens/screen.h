// The per-pass screen: picks the screen of the controller's mode code,
// draws the diagnostic overlay when it is on, and shows the frame.
#pragma once

void InitScr();
void Screen();
