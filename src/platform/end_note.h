// Telling the program that started this one (the kiosk start's supervisor
// on Windows) that the terminal ends by itself, and with which status: an
// end it was not told of is a crash or a kill, whatever status that left.
// Plain header.
#pragma once

void NoteOwnEnd(int status);
