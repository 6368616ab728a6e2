#include "app/settings.h"

#include "link/panel_state.h"
#include "platform/files.h"

const char* const kSettingsFile = "R94CLCD.CFG";

namespace {
std::string work_folder;
}

void SetWorkFolder(const std::string& folder) { work_folder = folder; }

std::string InWorkFolder(const char* name) {
  if (work_folder.empty()) return name;
  return work_folder + (work_folder.back() == '/' ? "" : "/") + name;
}

void LoadCfg() {
  uint8_t c = 0;
  if (ReadFileStart(InWorkFolder(kSettingsFile).c_str(), &c, 1) != 1) return;
  // A byte past the selector's range (a damaged or foreign file) starts at
  // the first position rather than at one the panel cannot show.
  Prep = c <= 6 ? c : 0;
}

void SaveCfg() { WriteByteFile(InWorkFolder(kSettingsFile).c_str(), Prep); }

void RemoveCfgLeftover() { RemoveLeftoverOf(InWorkFolder(kSettingsFile).c_str()); }
