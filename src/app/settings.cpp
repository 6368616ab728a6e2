#include "app/settings.h"

#include "link/panel_state.h"
#include "platform/files.h"

const char* const kSettingsFile = "R94CLCD.CFG";

void LoadCfg() {
  uint8_t c = 0;
  if (ReadFileStart(kSettingsFile, &c, 1) != 1) return;
  // A byte past the selector's range (a damaged or foreign file) starts at
  // the first position rather than at one the panel cannot show.
  Prep = c <= 6 ? c : 0;
}

void SaveCfg() { WriteByteFile(kSettingsFile, Prep); }

void RemoveCfgLeftover() { RemoveLeftoverOf(kSettingsFile); }
