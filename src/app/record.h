// --record FILE: the session written down as it happens, in the text format
// of link/rec_format.h (docs/recording.md): every byte in both directions,
// the ticks, the device coming and going, the operator's input and each
// pass of the main loop.
//
// The threads that see things (the link thread, the main loop) only format
// a line and hand it to a BackgroundFile (platform/background_file.h), whose
// own thread writes it at least every 250 ms. A
// write that fails (a full disk) ends the recording with one line on stderr
// and the terminal goes on; so does a buffer that a stalled disk let grow
// past 32 MiB. RecordStop writes the end entry, syncs and closes; it runs on
// every orderly way out, and once more at exit. It waits at most 3 s for a
// disk that takes nothing more, so the shutdown after it always comes.
#pragma once
#include <cstdint>
#include <string>

#include "link/rec_format.h"

// Main thread, before InitCOM. False with the reason when the file cannot
// be made, or `path` is no regular file.
bool RecordStart(const std::string& path, const std::string& device, std::string* error);
// Main thread, after CloseCOM (nothing comes after the end entry). Safe to
// call when no recording runs, and more than once.
void RecordStop();
bool RecordingOn();

// The session's clock: microseconds since it began, the recording's times.
// RecordStart starts it again.
void SetSessionStart(int64_t mono_us);
int64_t SessionTime(int64_t mono_us);

// The main loop's part: a pass (written when it differs from the last one)
// and the operator's input.
void RecordPass(const PassPoint& p, int64_t mono_us);
void RecordInput(const std::string& what, int64_t mono_us);

// The link's part, as the link thread's tap calls it (platform/link_thread.h).
void RecordReceived(const uint8_t* bytes, size_t n, int64_t mono_us);
void RecordTicks(uint64_t n, int64_t mono_us);
void RecordSent(const uint8_t* bytes, size_t n, int64_t mono_us);
void RecordOpened(int64_t mono_us);
void RecordLost(const char* why, int64_t mono_us);
