// r94panel --replay FILE [--shots DIR]: a recording (app/record.h) played
// back through the real receiver, intake and screens, with no device and no
// window: every pass of the recorded session runs again on the link state
// it took then (the same frames accepted, the same ticks run) and the panel
// state it drew with, so the display comes out as it did. With --shots the
// display is saved at the same moments the live terminal's --shots saved it.
// The changes of the message line go to stderr with their time.
//
// The file is read a piece at a time, never held whole. A recording that is
// corrupt or of a newer format is refused with one line naming the offset,
// before anything is written; one cut off (a full disk, a crash) is played
// up to its last whole part, and one line says where that ends.
#pragma once
#include <cstdint>
#include <string>

#include "link/rec_format.h"

// The whole program run for --replay: 0 played, 1 refused or failed, 2 no
// regular file to read (a FIFO, a device, nothing).
int RunReplay(const std::string& file, const std::string& shots_dir);

// Plays `rec` from the start state; `draw` false only runs the link (the
// check before the real play). False with "offset N: why" when a pass names
// a link state the recorded bytes and ticks never reach, or pass by. A
// recording cut off plays up to where its link entries end; *cut_at is
// that offset (UINT64_MAX for a recording played to its end entry).
bool PlayRecording(const Recording& rec, bool draw, std::string* error, uint64_t* cut_at = nullptr);
