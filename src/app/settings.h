// The settings file "R94CLCD.CFG": one byte, the selector position, read at
// start-up and written at the orderly end. It lives, with the screen
// captures, in the terminal's folder: the working directory unless
// --workdir (or --state) names another. Anything but a regular file at that
// name counts as no file; a file this user may not write is left as it is
// (platform/files.h).
#pragma once
#include <string>

extern const char* const kSettingsFile;

void LoadCfg();
void SaveCfg();

// The folder of the settings file and the captures; empty (the default):
// the working directory.
void SetWorkFolder(const std::string& folder);
// `name` in that folder.
std::string InWorkFolder(const char* name);
// At start-up: the temporary file of a save that was cut short goes.
void RemoveCfgLeftover();
