// The settings file "R94CLCD.CFG" in the working directory: one byte, the
// selector position, read at start-up and written at the orderly end.
#pragma once

extern const char* const kSettingsFile;

void LoadCfg();
void SaveCfg();
