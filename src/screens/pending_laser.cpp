// Stand-in for the laser measurement screen. Its LCD takes the place of the
// message line, as on the finished screen.
#include "app/app_state.h"
#include "screens/pending.h"
#include "screens/screens.h"
#include "ui/widgets.h"

void ScrLaser() {
  PendingScreen("ScrLaser", 30, kNoMsgLine);
  if (!LCDOn) OldLCD(3, 213);
}
