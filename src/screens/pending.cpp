/*
 * Composes a placeholder screen's caption in the shared buffers s and t.
 */
#include "screens/pending.h"

#include "graphics/text.h"
#include "messages/msg.h"
#include "ui/format.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

void PendingScreen(const char* name, uint8_t rezim, int msg_mode) {
  ScrBkgr();
  Buttons(Btns);
  strcpy_(s, name);
  strcat_(s, " ");
  b2s(t, &rezim, 0);
  strcat_(s, t);
  CText(135, 95, s, LARGE, ColInk);
  // Tested before the cast, which would turn -1 into 255, ScrKK's mode.
  if (msg_mode != kNoMsgLine) Msg(static_cast<uint8_t>(msg_mode), kNoRow);
}
