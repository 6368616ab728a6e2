// Stand-in for the set-up menu and machine parameter screen.
#include "screens/pending.h"
#include "screens/screens.h"

void ScrC() { PendingScreen("ScrC", 3, 32); }
