// Tables of the group grinding screens: the step list (PrmTblB10A over
// DATA4, PrmListB10A) and those the value formatting also reads, the names
// of the programs a group step can run (PrmListB10B), the map from a step's
// program code to its name row (PrmTblB10B) and the two texts of the
// transmission speed (TxtB10).
#pragma once
#include "ui/format.h"

constexpr int kPrmTblB10ACount = 16;
constexpr int kPrmListB10ACount = 12;
constexpr int kPrmTblB10BCount = 16;
constexpr int kPrmListB10BCount = 13;

// Indexed by DATA3.PARAMETR: the ten steps (rows 0..9, DATA4.THRDL), the
// bypass (row 10, DATA4.B_POINT) and the transmission speed (row 11,
// DATA4.SPEED_HRDL, indices 11..15). No hand-wheel multipliers.
extern const prm PrmTblB10A[kPrmTblB10ACount];
// Rows 0..9 have no label (the step shows its program name there), then
// "TP=" and "SPE1=".
extern const char* const PrmListB10A[kPrmListB10ACount];

// Indexed by program code; only the row is used. Codes 11, 12 and 15 have
// no name (kNoRow).
extern const prm PrmTblB10B[kPrmTblB10BCount];
// "Pgm0".."Pgm9", "TP", "AB", "----".
extern const char* const PrmListB10B[kPrmListB10BCount];
// "adjustable" (0), "quickly" (otherwise).
extern const char* const TxtB10[2];
