#include "screens/screen.h"

#include "app/app_state.h"
#include "graphics/draw.h"
#include "graphics/panel.h"
#include "link/com.h"
#include "link/records.h"

void InitScr() {
  LCDOn = 0;
  ComErr = 0;
  DATA3.REZIM = 0xFF;
  DATA3.ERROD = 0;
  DATA3.BITY = 0;
}

void Screen() {
  ClrScr(14);
  Refresh();
}
