/*
 * Ties each parameter number of the group screen to a list row, a value format and its place in
 * DATA4.
 */
#include "screens/group_tables.h"

#include "link/records.h"

const prm PrmTblB10A[kPrmTblB10ACount] = {
    {0, 5, 0, &DATA4.THRDL[0]},    {1, 5, 0, &DATA4.THRDL[1]},    {2, 5, 0, &DATA4.THRDL[2]},
    {3, 5, 0, &DATA4.THRDL[3]},    {4, 5, 0, &DATA4.THRDL[4]},    {5, 5, 0, &DATA4.THRDL[5]},
    {6, 5, 0, &DATA4.THRDL[6]},    {7, 5, 0, &DATA4.THRDL[7]},    {8, 5, 0, &DATA4.THRDL[8]},
    {9, 5, 0, &DATA4.THRDL[9]},    {10, 3, 0, DATA4.B_POINT},     {11, 6, 0, &DATA4.SPEED_HRDL},
    {11, 6, 0, &DATA4.SPEED_HRDL}, {11, 6, 0, &DATA4.SPEED_HRDL}, {11, 6, 0, &DATA4.SPEED_HRDL},
    {11, 6, 0, &DATA4.SPEED_HRDL},
};

// The nulls hold the places of the steps, so "TP=" sits at index 10, its row number in PrmTblB10A.
const char* const PrmListB10A[kPrmListB10ACount] = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, "TP=",   "SPE1=",
};
