// The link monitor in the window, beside the display and never in it: the
// window is shown a composition of the screen and the monitor, made in a
// picture of its own, while the screen itself (what the display and F5 show)
// stays as the terminal drew it.
//
//   the band   two lines in the black band below the panel picture (screen
//              rows 376..479, which the panel never draws): the port and the
//              link's state, the frames a second and the rejected frames.
//              Off unless --monitor: the operator's picture stays the
//              original one, and a line that changes every second is no
//              part of it. Until the link first comes up, though, its first
//              line is there all the same: the display only says that it is
//              not refreshed, and the band says why (not found, permission
//              denied, in use, no frames).
//   F12        a page of its own in place of the picture: every counter and
//              the last frame of each type in hex; F12 again, back.
//   F11        a page with the last entries of the alarm journal.
//
// F11 and F12 still go into the key queue as the keyboard gives them; the
// original program and the controller make nothing of them. Main thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/key.h"

enum class MonitorPage : uint8_t { None, Link, Journal };
// What the band holds: nothing, the port and the link's state alone, or
// both lines.
enum class MonitorBand : uint8_t { Off, State, Full };

void MonitorConfigure(bool band, const std::string& recording);
// A key pressed (not a repeat): F11 and F12 switch the pages.
void MonitorKey(Key k);
MonitorPage MonitorShown();
// The band as of the last diagnosis pass.
MonitorBand BandShown();

// The window's present (graphics/screen_out.h): the composition goes to the
// window. Costs nothing while the band is off and no page is shown.
void MonitorPresent(const uint8_t* screen);
// A pass that left the screen as it was: the window is given the screen
// last presented again only if the band's or the page's text, or which of
// them shows, changed since.
void MonitorFollow();

// ---- The device-free parts, for the tests ----------------------------------

constexpr int kBandTop = 376;  // the first screen row below the panel picture
constexpr int kBandX = 12;     // the display's left edge
constexpr int kBandLine1Y = 384, kBandLine2Y = 400;
constexpr uint8_t kMonitorInk = 14, kMonitorGood = 5, kMonitorBad = 13;

// The band's two lines as of the last diagnosis pass; the first begins
// "<port>: <state>".
std::vector<std::string> BandLines();
// The pages' lines.
std::vector<std::string> LinkPageLines();
std::vector<std::string> JournalPageLines();
// `screen` (kScreenW x kScreenH) with the band, or the page, into `out`.
void ComposeMonitor(const uint8_t* screen, MonitorBand band, MonitorPage page, uint8_t* out);
