/*
 * Constant tables behind a group step's texts: a program code selects a row, and the row a name.
 */
#include "ui/group_names.h"

// Rows close up over unnamed codes, so code 13 gives row 11, "AB".
const prm PrmTblB10B[kPrmTblB10BCount] = {
    {0, 0, 0, nullptr},      {1, 0, 0, nullptr},  {2, 0, 0, nullptr},  {3, 0, 0, nullptr},
    {4, 0, 0, nullptr},      {5, 0, 0, nullptr},  {6, 0, 0, nullptr},  {7, 0, 0, nullptr},
    {8, 0, 0, nullptr},      {9, 0, 0, nullptr},  {10, 0, 0, nullptr}, {kNoRow, 0, 0, nullptr},
    {kNoRow, 0, 0, nullptr}, {11, 0, 0, nullptr}, {12, 0, 0, nullptr}, {kNoRow, 0, 0, nullptr},
};

const char* const PrmListB10B[kPrmListB10BCount] = {
    "Pgm0", "Pgm1", "Pgm2", "Pgm3", "Pgm4", "Pgm5", "Pgm6",
    "Pgm7", "Pgm8", "Pgm9", "TP",   "AB",   "----",
};

const char* const TxtB10[2] = {"adjustable", "quickly"};
