// The screens of the controller modes that belong to no grinding program:
// manual mode, value setting, the logo screens with the power-on and start
// prompts and the wait for the first record, the two time counts, the
// diagnostic mode and the fallback for mode codes without a screen.
#pragma once

void ScrA1();  // manual mode
void ScrJ1();  // value setting with the position read-outs
void ScrJ2();  // logo with the power-on prompts
void ScrJ3();  // set-up, with a time count
void ScrJ4();  // setting of the dressing position, with a time count
void ScrJ5();  // logo with a GO key
void ScrJ6();  // diagnostic mode
void ScrJ7();  // logo while no status record has arrived
void ScrX();   // unknown mode
