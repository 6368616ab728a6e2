// r94sim --replay: the controller's side of a recording (link/rec_format.h)
// played into a terminal with its recorded timing, `speed` times as fast.
// The clock starts when the terminal is first heard from (its start-up
// state), which stands for the recording's first opening of the device; the
// terminal's own bytes are only read. After the last byte the line is held
// a second more. Nothing here touches a device.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "link/rec_format.h"
#include "sim/serve.h"

// Makes a reader of the recording's entries from its start; SimReplay reads
// it twice, never holding more than a line of it.
using OpenRecording = std::function<std::unique_ptr<RecordingEntries>()>;

// Passed when every recorded byte went out (up to a cut, for a recording
// cut off), Stopped on a stop request.
ServeResult SimReplay(const SimIo& io, const OpenRecording& open, double speed);
