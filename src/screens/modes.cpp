/*
 * Turns a mode code into the function that draws its screen with a single array read, without a
 * search. The sparse list of known modes is expanded at compile time into a table with one entry
 * per byte value. Both lookups read that table, while the listing hands out the sparse list
 * itself, so codes without a screen are absent from it.
 */
#include "screens/modes.h"

#include <array>

#include "screens/screens.h"

namespace {

// Lookups do not depend on the row order, but ModeScreens promises ascending codes, so a new row
// goes in at its place.
constexpr ModeScreen kModes[] = {
    {0, ScrA1, "ScrA1", "manual mode"},
    {1, ScrE1, "ScrE1", "wheel dressing"},
    {2, ScrD3, "ScrD3", "touch-in, plunge, running view"},
    {3, ScrC, "ScrC", "set-up menu and machine parameters"},
    {4, ScrB3, "ScrB3", "touch-in, plunge, parameter view"},
    {5, ScrJ3, "ScrJ3", "set-up with a time count"},
    {6, ScrD7, "ScrD7", "\"A\" program, running view"},
    {8, ScrJ1, "ScrJ1", "axis positions with a value being set"},
    {9, ScrD4, "ScrD4", "touch-in, longitudinal, running view"},
    {10, ScrB4, "ScrB4", "touch-in, longitudinal, parameter view"},
    {11, ScrJ4, "ScrJ4", "wheel diameter with a time count"},
    {12, ScrJ2, "ScrJ2", "logo with the power-on prompts"},
    {13, ScrKK, "ScrKK", "concave/convex program, running view"},
    {14, ScrB10, "ScrB10", "group grinding, parameter view"},
    {15, ScrKKP, "ScrKKP", "concave/convex program, parameter view"},
    {16, ScrD10, "ScrD10", "group grinding, running view"},
    {21, ScrD6, "ScrD6", "\"P\" program, running view"},
    {22, ScrJ6, "ScrJ6", "diagnostic mode"},
    {26, ScrB1, "ScrB1", "plunge program, parameter view"},
    {27, ScrD1, "ScrD1", "plunge program, running view"},
    {28, ScrB6, "ScrB6", "\"P\" program, parameter view"},
    {29, ScrJ5, "ScrJ5", "logo with a GO key"},
    {30, ScrLaser, "ScrLaser", "laser measurement"},
    {31, ScrB7, "ScrB7", "\"A\" program, parameter view"},
    {32, ScrD2, "ScrD2", "longitudinal program, running view"},
    {33, ScrB2, "ScrB2", "longitudinal program, parameter view"},
    // Wx picks the position program's view by the code itself.
    {34, Wx, "ScrD5", "position program, running view"},
    {35, Wx, "ScrB5", "position program, parameter view"},
    {38, ScrB11, "ScrB11", "dressing parameters"},
    {255, ScrJ7, "ScrJ7", "waiting for the controller"},
};

// Indexed by the whole byte, so no code from the wire falls outside it.
constexpr std::array<ModeScreen, 256> kByCode = [] {
  std::array<ModeScreen, 256> table{};
  // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. Code
  // 7, which has no row, keeps {7, ScrX}.
  for (int code = 0; code < 256; ++code)
    table[code] = {static_cast<uint8_t>(code), ScrX, "ScrX", "unknown mode"};
  // Must follow the defaults, which would otherwise overwrite the known rows; of two rows with one
  // code the later wins.
  for (const ModeScreen& m : kModes) table[m.rezim] = m;
  return table;
}();

}  // namespace

std::span<const ModeScreen> ModeScreens() { return kModes; }

// The reference points into a static table, so it stays valid for the whole run.
const ModeScreen& ModeScreenOf(uint8_t rezim) { return kByCode[rezim]; }

ScreenFn ScreenOf(uint8_t rezim) { return kByCode[rezim].screen; }
