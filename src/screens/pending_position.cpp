// The position program's entry, which picks its view by the mode code, and
// stand-ins for the two views.
#include "link/records.h"
#include "screens/pending.h"
#include "screens/screens.h"
#include "ui/widgets.h"

void Wx() {
  for (auto& b : Btns) b = nullptr;
  if (DATA3.REZIM == 34) ScrD5();
  if (DATA3.REZIM == 35) ScrB5();
}

void ScrB5() { PendingScreen("ScrB5", 35, 35); }
void ScrD5() { PendingScreen("ScrD5", 34, kNoMsgLine); }
