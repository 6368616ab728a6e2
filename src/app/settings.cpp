#include "app/settings.h"

#include <cstdio>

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
  std::FILE* f = std::fopen(InWorkFolder(kSettingsFile).c_str(), "rb");
  if (!f) return;
  int c = std::fgetc(f);
  std::fclose(f);
  if (c == EOF) return;
  // A byte past the selector's range (a damaged or foreign file) starts at
  // the first position rather than at one the panel cannot show.
  Prep = c <= 6 ? static_cast<uint8_t>(c) : 0;
}

void SaveCfg() { WriteFileAtomic(InWorkFolder(kSettingsFile).c_str(), &Prep, 1); }
