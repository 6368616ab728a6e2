// The Linux kiosk session tells a signal from an exit by the status alone.
#include "platform/end_note.h"

void NoteOwnEnd(int) {}
