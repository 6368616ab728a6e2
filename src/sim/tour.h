// The built-in tour: a scenario that walks through every mode code the
// terminal has a screen for, and an unknown one, in typical states, with
// warnings and errors, in under two minutes. Its text is src/sim/tour.scn,
// compiled in.
#pragma once

extern const char kTourScenario[];
