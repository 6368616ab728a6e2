// Tables of the group grinding screen's step list (PrmTblB10A over DATA4,
// PrmListB10A). The names a step shows, which the value formatting also
// reads, live with the formatting (ui/group_names.h).
#pragma once
#include "ui/format.h"
#include "ui/group_names.h"

constexpr int kPrmTblB10ACount = 16;
constexpr int kPrmListB10ACount = 12;

// Indexed by DATA3.PARAMETR: the ten steps (rows 0..9, DATA4.THRDL), the
// bypass (row 10, DATA4.B_POINT) and the transmission speed (row 11,
// DATA4.SPEED_HRDL, indices 11..15). No hand-wheel multipliers.
extern const prm PrmTblB10A[kPrmTblB10ACount];
// Rows 0..9 have no label (the step shows its program name there), then
// "TP=" and "SPE1=".
extern const char* const PrmListB10A[kPrmListB10ACount];
