// The settings file "R94CLCD.CFG" in the working directory: one byte, the
// selector position, read at start-up and written at the orderly end.
// Anything but a regular file at that name counts as no file; a file this
// user may not write is left as it is (platform/files.h).
#pragma once

extern const char* const kSettingsFile;

void LoadCfg();
void SaveCfg();
// At start-up: the temporary file of a save that was cut short goes.
void RemoveCfgLeftover();
