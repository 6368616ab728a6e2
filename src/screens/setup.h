// The tables of the set-up screen ScrC: the set-up menu (PgmListC), the
// summary texts of the picked entry (TxtC) and the machine parameters P1 to
// P59 read from DATA2.EEPROM (descriptors PrmTblP, labels PrmListP; their
// help texts are HelpP of the message line).
#pragma once
#include <cstdint>

#include "ui/format.h"

constexpr uint8_t kPgmListCCount = 22;
constexpr uint8_t kTxtCCount = 5;
constexpr uint8_t kPrmTblPCount = 64;
constexpr uint8_t kPrmListPCount = 59;

// "Pgm 0".."Pgm 9", "A", "P", "K/K", then the machine functions.
extern const char* const PgmListC[kPgmListCCount];
// 0 plunge, 1 longitudinal, 2 password prompt, 3 successive, 4 concave/convex.
extern const char* const TxtC[kTxtCCount];
// Indexed by DATA3.PARAMETR: record i is Pi; records 0 and 60..63 have no row.
extern const prm PrmTblP[kPrmTblPCount];
// "P1=".."P59=", by row.
extern const char* const PrmListP[kPrmListPCount];
