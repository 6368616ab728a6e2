// Laser measurement, ScrLaser: the raw X and Z positions, the keys, a title
// and the controller's own two LCD lines where other screens have the
// message line, so an error code is not shown here.
#include "graphics/text.h"
#include "link/panel_state.h"
#include "link/records.h"
#include "screens/axes.h"
#include "screens/screens.h"
#include "ui/format.h"
#include "ui/scratch.h"
#include "ui/widgets.h"

namespace {

constexpr uint8_t kUpperSet = 0x80;     // the large font's second set of digits
constexpr char kLabelX[] = "\xD8\xBD";  // X= in that set
constexpr char kLabelZ[] = "\xDA\xBD";  // Z=

}  // namespace

void ScrLaser() {
  ScrBkgr();
  Label("LAS");
  f2s(s, DATA3.XOSA, kUpperSet, 3);
  WinL(8, 62, kLabelX, s);
  f2s(s, DATA3.ZOSA, kUpperSet, 3);
  WinL(8, 152, kLabelZ, s);

  Btns[0] = "WSP";
  Btns[2] = "RES";
  Btns[4] = "SET";
  DispTlacT();
  Buttons(Btns);

  CText(185, 10, "Mereni laserem", SYSTEM, ColInk);
  // With LCDOn the dispatcher's overlay draws the same LCD at the same place.
  if (!LCDOn) OldLCD(3, 213);
}
