// --shots DIR: the display saved as F5 saves it (app/capture.h) each time a
// pass shows another mode or another message line than the pass before, the
// first pass included, named by the session's time and the mode code:
// DIR/000012.345678_SCR_1A.BMP for 12.345678 s. The live terminal and a
// replay of its recording name the same moments alike. Main thread.
#pragma once
#include <cstdint>
#include <string>

void ShotsStart(const std::string& dir);
bool ShotsOn();
// After a pass has drawn; `session_us` names the file.
void ShotsAfterPass(int64_t session_us);
std::string ShotName(int64_t session_us, uint8_t rezim);
