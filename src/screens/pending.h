// Stand-in for the screens that are not drawn yet: each shows its name and
// mode code, so that a mode is recognisable on the terminal, and the message
// line where the screen will have one. A pending_*.cpp file goes away when
// the screens it stands for arrive.
#pragma once
#include <cstdint>

constexpr int kNoMsgLine = -1;

// Background, soft-key zones with the labels in Btns, the caption
// "<name> <rezim>" and, unless msg_mode is kNoMsgLine, Msg(msg_mode, no row).
void PendingScreen(const char* name, uint8_t rezim, int msg_mode);
