// Every screen function the dispatcher calls, by mode group. Each draws the
// whole display from the records and takes Btns cleared by Screen.
#pragma once
#include "screens/status.h"

// Set-up menu and machine parameters.
void ScrC();
// Plunge grinding: parameter and running view.
void ScrB1();
void ScrD1();
// Longitudinal grinding.
void ScrB2();
void ScrD2();
// Concave/convex grinding.
void ScrKKP();
void ScrKK();
// The single "P" and "A" programs.
void ScrB6();
void ScrD6();
void ScrB7();
void ScrD7();
// Group grinding.
void ScrB10();
void ScrD10();
// Wheel dressing and the dressing parameters.
void ScrE1();
void ScrB11();
// Touch-in with the plunge and the longitudinal pictogram.
void ScrB3();
void ScrB4();
void ScrD3();
void ScrD4();
// Position program: Wx draws ScrD5 (mode 34) or ScrB5 (mode 35).
void Wx();
void ScrB5();
void ScrD5();
// Laser measurement.
void ScrLaser();
