/*
 * Storage for the shared panel variables, all zero at program start.
 */
#include "link/panel_state.h"

int16_t Fn1, Fn2, Fn3, Fn4;
uint8_t Prep;
uint8_t LCDOn;
