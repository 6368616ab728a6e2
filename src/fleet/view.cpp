/*
 * Derives two things for the state document: the message line of a snapshot, and the name and
 * description of the screen for a mode code. The second is a plain lookup in kInfo, a table filled
 * at compile time from the short list kNamed.
 */
#include "fleet/view.h"

#include <array>

MsgLine LineOf(const MachineView& v) {
  return MsgLineOf(v.com_err != 0, v.status.BITY, v.status.ERROD);
}

namespace {

// One row of kNamed: a mode code and its screen. Add a new mode there, not in kInfo.
struct Named {
  uint8_t rezim;
  ScreenInfo info;
};

// Every mode code with a screen of its own; the others show ScrX.
constexpr Named kNamed[] = {
    {0, {"ScrA1", "manual mode"}},
    {1, {"ScrE1", "wheel dressing"}},
    {2, {"ScrD3", "touch-in, plunge, running view"}},
    {3, {"ScrC", "set-up menu and machine parameters"}},
    {4, {"ScrB3", "touch-in, plunge, parameter view"}},
    {5, {"ScrJ3", "set-up with a time count"}},
    {6, {"ScrD7", "\"A\" program, running view"}},
    {8, {"ScrJ1", "axis positions with a value being set"}},
    {9, {"ScrD4", "touch-in, longitudinal, running view"}},
    {10, {"ScrB4", "touch-in, longitudinal, parameter view"}},
    {11, {"ScrJ4", "wheel diameter with a time count"}},
    {12, {"ScrJ2", "logo with the power-on prompts"}},
    {13, {"ScrKK", "concave/convex program, running view"}},
    {14, {"ScrB10", "group grinding, parameter view"}},
    {15, {"ScrKKP", "concave/convex program, parameter view"}},
    {16, {"ScrD10", "group grinding, running view"}},
    {21, {"ScrD6", "\"P\" program, running view"}},
    {22, {"ScrJ6", "diagnostic mode"}},
    {26, {"ScrB1", "plunge program, parameter view"}},
    {27, {"ScrD1", "plunge program, running view"}},
    {28, {"ScrB6", "\"P\" program, parameter view"}},
    {29, {"ScrJ5", "logo with a GO key"}},
    {30, {"ScrLaser", "laser measurement"}},
    {31, {"ScrB7", "\"A\" program, parameter view"}},
    {32, {"ScrD2", "longitudinal program, running view"}},
    {33, {"ScrB2", "longitudinal program, parameter view"}},
    {34, {"ScrD5", "position program, running view"}},
    {35, {"ScrB5", "position program, parameter view"}},
    {38, {"ScrB11", "dressing parameters"}},
    {255, {"ScrJ7", "waiting for the controller"}},
};

// One entry for each uint8_t value, so ScreenInfoOf needs no range check. The default goes in
// first and the named rows overwrite it: code 7 has no row and stays ScrX. Were a code listed
// twice, the later row would win.
constexpr std::array<ScreenInfo, 256> kInfo = [] {
  std::array<ScreenInfo, 256> t{};
  t.fill({"ScrX", "unknown mode"});
  for (const Named& n : kNamed) t[n.rezim] = n.info;
  return t;
}();

}  // namespace

ScreenInfo ScreenInfoOf(uint8_t rezim) { return kInfo[rezim]; }
