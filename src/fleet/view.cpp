/*
 * Derives the message line and the screen's names from the snapshot's raw status bytes.
 */
#include "fleet/view.h"

#include "screens/modes.h"

MsgLine LineOf(const MachineView& v) {
  return MsgLineOf(v.com_err != 0, v.status.BITY, v.status.ERROD);
}

ScreenInfo ScreenInfoOf(uint8_t rezim) {
  const ModeScreen& m = ModeScreenOf(rezim);
  return {m.name, m.text};
}
