#include "app/settings.h"

#include <cstdio>

#include "link/panel_state.h"
#include "platform/files.h"

const char* const kSettingsFile = "R94CLCD.CFG";

void LoadCfg() {
  std::FILE* f = std::fopen(kSettingsFile, "rb");
  if (!f) return;
  int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return;
  // A byte past the selector's range (a damaged or foreign file) starts at
  // the first position rather than at one the panel cannot show.
  Prep = c <= 6 ? static_cast<uint8_t>(c) : 0;
}

void SaveCfg() { WriteFileAtomic(kSettingsFile, &Prep, 1); }
