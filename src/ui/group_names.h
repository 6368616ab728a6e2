// The names a group grinding step shows, read by the value formatting (format
// codes 5 and 6) and by the group screen's choice list: the programs a step
// can run (PrmListB10B), the map from a step's program code to its name row
// (PrmTblB10B) and the two texts of the transmission speed (TxtB10).
#pragma once
#include "ui/format.h"

constexpr int kPrmTblB10BCount = 16;
constexpr int kPrmListB10BCount = 13;

// Indexed by program code; only the row is used. Codes 11, 12 and 15 have
// no name (kNoRow).
extern const prm PrmTblB10B[kPrmTblB10BCount];
// "Pgm0".."Pgm9", "TP", "AB", "----".
extern const char* const PrmListB10B[kPrmListB10BCount];
// "adjustable" (0), "quickly" (otherwise).
extern const char* const TxtB10[2];
